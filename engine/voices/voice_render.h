#pragma once

#include "engine/filters/filter_slot.h"
#include "engine/stereo_block.h"
#include "engine/voices/voice_shared.h"

// The parts of a voice's sub-block that polyphonic lanes and the mono voice's
// unison lanes share: one oscillator's A/B pair with its cross-modulation, and
// the stage from the oscillator buses through the filters, balance, amplitude
// and pan into the output.
namespace Morvane {

struct OscillatorLanes {
    OscState* a;
    OscState* b;
    NoiseState* noise_a;
    NoiseState* noise_b;
    F4* xmod_ramp;   // value reached at the end of the previous sub-block
};

// One oscillator for four lanes: waveform B, then A combined with B by the
// oscillator's XMod mode, the amount ramped per sample towards x_target.
void render_oscillator(const VoiceShared& shared, int osc, const OscillatorLanes& lanes, F4 pitch_a,
                       F4 pitch_b, F4 phase_a, F4 phase_b, F4 x_target, F4 out[kSubBlockFrames]);

// Per-lane values of the filter and output stage for one sub-block.
struct VoiceStageInputs {
    F4 cutoff1, cutoff2;   // exponents, before pitch_base
    F4 reso1, reso2;
    F4 balance;
    F4 envelope;   // modulator 1 output
    F4 pan;
};

// The stage's values for a voice whose destination values `value` (a
// ModDestination -> F4 function) evaluates; a linked filter 2 sits the offset
// above filter 1's cutoff and filter 1 as far below it.
template <class Value>
VoiceStageInputs stage_inputs(const VoiceShared& shared, Value value, F4 envelope) {
    VoiceStageInputs in;
    const F4 cutoff1 = value(ModDestination::Filter1Cutoff);
    if (shared.filter_link) {
        const F4 offset = value(ModDestination::FilterOffset);
        in.cutoff1 = cutoff1 - offset;
        in.cutoff2 = cutoff1 + offset;
    } else {
        in.cutoff1 = cutoff1;
        in.cutoff2 = value(ModDestination::Filter2Cutoff);
    }
    in.reso1 = value(ModDestination::Filter1Reso);
    in.reso2 = value(ModDestination::Filter2Reso);
    in.balance = value(ModDestination::FilterBalance);
    in.envelope = envelope;
    in.pan = value(ModDestination::VoicePan);
    return in;
}

// Routing, filters, balance, amplitude and pan; adds the lanes' sum into
// out (16 interleaved stereo frames). bus[0], bus[1] hold the oscillators that
// go through the filters, dry those that bypass them. pan_gains holds the four
// pan gains reached at the end of the previous sub-block.
void finish_voice(const VoiceShared& shared, StereoBlock4 (&bus)[2], StereoBlock4& dry, FilterSlot (&filters)[2],
                  const VoiceStageInputs& in, F4 (&pan_gains)[4], float* out);

// Cutoff value g of a filter: min(2^(pitch_base + exponent), pi).
F4 filter_g(float pitch_base, F4 exponent);

} // namespace Morvane
