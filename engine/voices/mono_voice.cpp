/*
 * Plays a single voice whose unison layers fill the lanes of one or two vectors. Note events and
 * evaluate_modulators() write into a source array owned by the caller, and render() reads pitch,
 * gain and modulation from it, so the modulators have to run before the block that should hear
 * them. render() shapes each enabled oscillator pair, folds its layers into lane 0 and leaves
 * filtering, panning and output to finish_voice(). Gains ramp from the value kept by the last
 * rendered block.
 */
#include "engine/voices/mono_voice.h"

#include <cstring>
#include "engine/voices/voice_render.h"

namespace Morvane {

namespace {

constexpr float kStep = 1.0f / kSubBlockFrames;

} // namespace

MonoVoice::MonoVoice(const VoiceShared& shared, float* global_sources, GlobalModulators& global)
    : shared_(shared), sources_(global_sources), global_(global) {
    // The states keep pointers into shared, so shared has to outlive this voice.
    for (auto& vector : osc_)
        for (int s = 0; s < kWavetableSlots; ++s) vector[s].slot = &shared.slots[s];
    for (auto& vector : noise_)
        for (int s = 0; s < kWavetableSlots; ++s) {
            // Slots come in pairs: 0 and 1 use the noise settings of oscillator 0, 2 and 3 those
            // of oscillator 1.
            vector[s].settings = &shared.oscillators[s / 2].noise;
            vector[s].reset(*shared.random);
        }
}

float MonoVoice::detune() { return shared_.random->note_detune(); }
float MonoVoice::draw_random() { return shared_.random->voice_value(); }

bool MonoVoice::silent() const { return modulators.lane_silent(shared_, 0); }

void MonoVoice::note_on(std::uint8_t velocity, float random, float alternate) {
    sources_[static_cast<int>(ModSlot::Velocity)] = velocity * (1.0f / 127.0f);
    sources_[static_cast<int>(ModSlot::Random)] = random;
    sources_[static_cast<int>(ModSlot::Alternate)] = alternate;
    // Read before start_lane(), which can change the answer. A voice that still sounds keeps its
    // oscillator phases, so its waveform runs on through the new note.
    const bool was_silent = silent();
    modulators.start_lane(shared_, 0, true);
    for (int m = 0; m < 4; ++m) {
        const LfoSettings& lfo = shared_.lfo[m];
        const bool looping = shared_.mod_types[m] == ModType::Lfo || shared_.mod_types[m] == ModType::Xlfo;
        // Retriggering LFOs are placed at their start phase by the note; those marked global are
        // left running.
        if (looping && lfo.retrigger && !lfo.global) global_.place(shared_, m, lfo.start_phase);
    }
    if (was_silent) {
        for (int s = 0; s < kWavetableSlots; ++s) {
            if (!shared_.slots[s].reset_phase) continue;
            // The whole vector is set, because its four lanes hold layers of this one voice.
            for (auto& vector : osc_) vector[s].phase = F4(shared_.slots[s].start_phase);
        }
    }
}

void MonoVoice::release() {
    modulators.release_lane(0);
    sources_[static_cast<int>(ModSlot::Pressure)] = 0.0f;
}

// The voice's modulators run on vectors like a voice group's, with the global
// array in every lane; lane 0 goes back into the array. Values read only the
// 17 modulation sources.
void MonoVoice::evaluate_modulators() {
    F4 lanes[kSourceArraySize];
    for (int i = 0; i < kModSourceCount; ++i) lanes[i] = F4(sources_[i]);
    modulators.evaluate(shared_, lanes, &global_, sources_);
    for (int i = 0; i < modulators.item_count(); ++i) {
        const int unit = modulators.items()[i].unit;
        sources_[unit] = lanes[unit][0];
        // Units 0 to 3 also have a raw output, held from kRawModOutput on, which has to be copied
        // back as well.
        if (unit < 4) sources_[kRawModOutput + unit] = lanes[kRawModOutput + unit][0];
    }
}

void MonoVoice::render(float* out) {
    // finish_voice() adds to out, so the block has to start from zero; a silent voice returns with
    // just that.
    std::memset(out, 0, sizeof(float) * 2 * kSubBlockFrames);
    if (silent()) return;

    auto value = [&](ModDestination d) { return shared_.values[static_cast<int>(d)].evaluate(sources_); };
    const float bend = shared_.pitch_bend * shared_.bend_range;
    // A fixed pitch replaces only the note; base, bend and Tune still apply.
    const float note = shared_.fixed_pitch ? shared_.fixed_note : sources_[kCurrentPitch];
    const float pitch = note + shared_.pitch_base + bend + value(ModDestination::Tune);
    const float osc_pitch = value(ModDestination::OscPitch);
    const float osc_phase = value(ModDestination::OscPhase);

    StereoBlock4 bus[2]{};
    StereoBlock4 dry{};
    for (int o = 0; o < 2; ++o) {
        const OscillatorSettings& s = shared_.oscillators[o];
        if (!s.enabled) continue;
        const WavetableSlot& slot_a = shared_.slots[2 * o];
        const WavetableSlot& slot_b = shared_.slots[2 * o + 1];
        // Adding o relies on the enumerators of the two oscillators being adjacent, here and for
        // Osc1Amp below.
        const float x = shared_.values[static_cast<int>(ModDestination::Osc1XMod) + o].evaluate(sources_);
        const F4 phase_a((slot_a.follows_osc_phase ? osc_phase : -0.0f) + slot_a.start_phase);
        const F4 phase_b(slot_b.start_phase + (slot_b.follows_osc_phase ? osc_phase : 0.0f));
        const float pitch_a = pitch + (slot_a.follows_osc_pitch ? osc_pitch : 0.0f);
        const float pitch_b = pitch + (slot_b.follows_osc_pitch ? osc_pitch : 0.0f);
        const int count = s.unison.count;
        const int vectors = count > 4 ? 2 : 1;

        // Layers sit in lanes; each lane has its own offset and stereo gains.
        F4 sum_left[kSubBlockFrames]{};
        F4 sum_right[kSubBlockFrames]{};
        for (int v = 0; v < vectors; ++v) {
            float offsets[4] = {}, left[4] = {}, right[4] = {};
            for (int lane = 0; lane < 4; ++lane) {
                const int j = 4 * v + lane;
                // With 5 layers the second vector holds only layer 4, in lane 0. Lanes 1 to 3 keep
                // zero gains, so what they render is not heard.
                if (j >= count) break;
                offsets[lane] = s.unison.offsets[j];
                const LayerGains g = layer_gains(unison_bus(j, count), shared_.unison_weights);
                left[lane] = g.left;
                right[lane] = g.right;
            }
            const F4 offset = F4::load(offsets);
            const F4 gl = F4::load(left), gr = F4::load(right);
            F4 layer[kSubBlockFrames];
            const OscillatorLanes lanes{&osc_[v][2 * o], &osc_[v][2 * o + 1], &noise_[v][2 * o],
                                        &noise_[v][2 * o + 1], &xmod_ramp_[o][v]};
            render_oscillator(shared_, o, lanes, F4(pitch_a) + offset, F4(pitch_b) + offset, phase_a, phase_b, F4(x),
                              layer);
            for (int n = 0; n < kSubBlockFrames; ++n) {
                sum_left[n] += gl * layer[n];
                sum_right[n] += gr * layer[n];
            }
        }

        const float gain = s.unison.level * shared_.values[static_cast<int>(ModDestination::Osc1Amp) + o].evaluate(sources_);
        const F4 g0 = gain_ramp_[o];
        // Going from 0 to 0.8 over 16 frames gives a step of 0.05: the first frame uses 0.05 and
        // the last one reaches 0.8.
        const F4 step = (F4(gain) - g0) * F4(kStep);
        gain_ramp_[o] = F4(gain);
        StereoBlock4& to = s.bypass_filters ? dry : bus[o];
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const F4 g = g0 + step * F4(static_cast<float>(n + 1));
            // The layers fold into lane 0, the voice's single signal.
            to.left[n] += F4(horizontal_sum(sum_left[n] * g), 0.0f, 0.0f, 0.0f);
            // Lanes 1 to 3 stay zero, so the lane sum in finish_voice() counts the voice once.
            to.right[n] += F4(horizontal_sum(sum_right[n] * g), 0.0f, 0.0f, 0.0f);
        }
    }

    const VoiceStageInputs in = stage_inputs(
        shared_, [&](ModDestination d) { return F4(value(d)); }, F4(sources_[static_cast<int>(ModSlot::Mod1)]));
    finish_voice(shared_, bus, dry, filters, in, pan_gains_, out);
}

void MonoVoice::reset() {
    modulators.reset(shared_);
    // The filters start from the base cutoff alone, without modulation.
    filters[0].reset(filter_g(shared_.pitch_base, F4(shared_.values[static_cast<int>(ModDestination::Filter1Cutoff)].base)));
    filters[1].reset(filter_g(shared_.pitch_base, F4(shared_.values[static_cast<int>(ModDestination::Filter2Cutoff)].base)));
    for (auto& vector : noise_)
        for (auto& n : vector) n.reset(*shared_.random);
    // Slots after ModWheel are left as they are, and so are the oscillator phases, which note_on()
    // handles.
    for (int s = 0; s <= static_cast<int>(ModSlot::ModWheel); ++s) sources_[s] = 0.0f;
    for (auto& osc : xmod_ramp_) osc.fill(F4(0.0f));
    gain_ramp_.fill(F4(0.0f));
    for (auto& g : pan_gains_) g = F4(0.0f);
}

} // namespace Morvane
