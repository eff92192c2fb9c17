/*
 * Holds the signal path that the mono voice and the voice groups share. render_oscillator()
 * combines slots A and B of one oscillator into a block of lane signals; finish_voice() then
 * filters the two buses, blends them with the dry signal, applies envelope and pan, and adds the
 * lanes to the output. Both ramp from a value kept by the previous block to a new target and store
 * that target, so the ramp state passed in has to stay with the same voices from block to block.
 */
#include "engine/voices/voice_render.h"

#include "engine/filters/filter_controls.h"

namespace Morvane {

namespace {

constexpr float kStep = 1.0f / kSubBlockFrames;

bool modulates_phase(std::uint32_t mode) {
    return mode == static_cast<std::uint32_t>(XModMode::PM) || mode == static_cast<std::uint32_t>(XModMode::FM);
}

} // namespace

void render_oscillator(const VoiceShared& shared, int osc, const OscillatorLanes& lanes, F4 pitch_a, F4 pitch_b,
                       F4 phase_a, F4 phase_b, F4 x_target, F4 out[kSubBlockFrames]) {
    const OscillatorSettings& s = shared.oscillators[osc];
    const WavetableSlot& slot_a = shared.slots[2 * osc];
    const WavetableSlot& slot_b = shared.slots[2 * osc + 1];

    const bool phase_mod = modulates_phase(s.xmod_mode);
    // The phase modes use twice the amount, so 0.5 becomes 1. The stored ramp value is the doubled
    // one.
    if (phase_mod) x_target = x_target * F4(2.0f);
    const F4 x0 = *lanes.xmod_ramp;
    const F4 step = (x_target - x0) * F4(kStep);
    *lanes.xmod_ramp = x_target;

    // "Mix" and "Ring" at amount 0 all through the block give A alone: B's
    // plain core then only needs its phase moved on.
    const bool b_unheard = !phase_mod && !slot_b.is_noise && !s.b_window_sync &&
                           !any((x0 != F4(0.0f)) | (x_target != F4(0.0f)));
    // Both ends of the ramp are tested, since a fade from 0.5 to 0 still lets B through. One lane
    // with a nonzero amount sends all four down the full path.
    if (b_unheard) {
        advance_plain(*lanes.b, pitch_b, phase_b);
        if (slot_a.is_noise)
            read_noise(*lanes.noise_a, *shared.random, out);
        else
            read_plain(*lanes.a, pitch_a, phase_a, out);
        return;
    }

    // B first: the window-synced core reads A's phase before A advances it.
    F4 b[kSubBlockFrames];
    // Noise takes precedence over window sync. The synced core follows A's pitch and phase and
    // gets B's pitch only as a difference from A's.
    if (slot_b.is_noise)
        read_noise(*lanes.noise_b, *shared.random, b);
    else if (s.b_window_sync)
        read_window_synced(*lanes.b, pitch_a, phase_a, pitch_b - pitch_a + F4(shared.window_sync_ratio_offset),
                           *lanes.a, b);
    else
        read_plain(*lanes.b, pitch_b, phase_b, b);

    if (phase_mod) {
        // Noise has no phase to modulate, so it goes out alone and B's block is dropped, though
        // B's state has moved on.
        if (slot_a.is_noise) {
            read_noise(*lanes.noise_a, *shared.random, out);
            return;
        }
        F4 m[kSubBlockFrames];
        for (int n = 0; n < kSubBlockFrames; ++n) m[n] = b[n] * (x0 + step * F4(static_cast<float>(n + 1)));
        read_phase_modulated(*lanes.a, pitch_a, phase_a, m, out);
        return;
    }

    if (slot_a.is_noise)
        read_noise(*lanes.noise_a, *shared.random, out);
    else
        read_plain(*lanes.a, pitch_a, phase_a, out);
    if (s.xmod_mode == static_cast<std::uint32_t>(XModMode::Ring)) {
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const F4 x = x0 + step * F4(static_cast<float>(n + 1));
            // Amount 0 leaves A and amount 1 gives A times B. With A 0.8, B 0.5 and amount 0.5 the
            // result is 0.8 * 0.75 = 0.6.
            out[n] = out[n] * (F4(1.0f) + (b[n] - F4(1.0f)) * x);
        }
    } else {
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const F4 x = x0 + step * F4(static_cast<float>(n + 1));
            // A crossfade from A to B, used for every mode value not handled above. The same
            // inputs as for the ring give 0.65.
            out[n] = out[n] + (b[n] - out[n]) * x;
        }
    }
}

F4 filter_g(float pitch_base, F4 exponent) { return filter_cutoff_g(F4(pitch_base) + exponent); }

void finish_voice(const VoiceShared& shared, StereoBlock4 (&bus)[2], StereoBlock4& dry, FilterSlot (&filters)[2],
                  const VoiceStageInputs& in, F4 (&pan_gains)[4], float* out) {
    const F4 g1 = filter_g(shared.pitch_base, in.cutoff1);
    const F4 g2 = filter_g(shared.pitch_base, in.cutoff2);
    const F4 r1 = clamp(in.reso1, F4(0.0f), F4(1.0f));
    const F4 r2 = clamp(in.reso2, F4(0.0f), F4(1.0f));
    auto add_into = [](StereoBlock4& to, const StereoBlock4& from) {
        for (int n = 0; n < kSubBlockFrames; ++n) {
            to.left[n] += from.left[n];
            to.right[n] += from.right[n];
        }
    };
    switch (static_cast<FilterRouting>(shared.filter_routing)) {
    case FilterRouting::Serial:
        // Filter 2 is fed by filter 1, whose own output stays in bus 0. The balance therefore
        // blends the signal after one filter with the signal after both.
        add_into(bus[0], bus[1]);
        filters[0].process(bus[0], g1, r1);
        bus[1] = bus[0];
        filters[1].process(bus[1], g2, r2);
        break;
    case FilterRouting::Parallel:
        add_into(bus[0], bus[1]);
        // The copy has to be made before filter 1 overwrites bus 0 in place.
        bus[1] = bus[0];
        filters[0].process(bus[0], g1, r1);
        filters[1].process(bus[1], g2, r2);
        break;
    case FilterRouting::Split:
        filters[0].process(bus[0], g1, r1);
        filters[1].process(bus[1], g2, r2);
        break;
    default: break;   // no filtering
    }

    const F4 b = clamp(in.balance, F4(0.0f), F4(1.0f));
    // Balance 0 gives weights 1 and 0, balance 1 gives 0 and 1, and the middle gives 0.75 for
    // both.
    const F4 w1 = F4(1.0f) - b * b;
    const F4 w2 = (F4(2.0f) - b) * b;

    const F4 e = in.envelope;
    const F4 h = clamp(in.pan, F4(-1.0f), F4(1.0f));
    // Pan moves part of one side into the other. Centre gives 1, 1, 0, 0; fully right gives 0,
    // 0.7, 0, 0.7, so the left output is empty and the right one carries 0.7 of each side. The
    // envelope is part of these gains and so ramps with them.
    const F4 target[4] = {
        (F4(1.0f) + min(F4(0.3f) * h, -h)) * e,    // left to left
        (F4(1.0f) + min(F4(-0.3f) * h, h)) * e,    // right to right
        max(F4(0.0f), F4(-0.7f) * h) * e,          // right to left
        max(F4(0.0f), F4(0.7f) * h) * e,           // left to right
    };
    F4 step[4];
    for (int i = 0; i < 4; ++i) step[i] = (target[i] - pan_gains[i]) * F4(kStep);

    // Two frames at a time: their left and right lane sums land in one vector,
    // already in the interleaved order of out.
    F4 frame[4];
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const F4 k(static_cast<float>(n + 1));
        const F4 gll = pan_gains[0] + step[0] * k;
        const F4 grr = pan_gains[1] + step[1] * k;
        const F4 grl = pan_gains[2] + step[2] * k;
        const F4 glr = pan_gains[3] + step[3] * k;
        // The dry signal skips filters and balance but still gets the envelope and pan gains.
        const F4 l = dry.left[n] + bus[0].left[n] * w1 + bus[1].left[n] * w2;
        const F4 r = dry.right[n] + bus[0].right[n] * w1 + bus[1].right[n] * w2;
        frame[2 * (n & 1)] = gll * l + grl * r;
        frame[2 * (n & 1) + 1] = glr * l + grr * r;
        // Output is written on odd frames only, so kSubBlockFrames has to be even. Frames 0 and 1
        // fill out[0] to out[3], and loading first keeps what other voices have added.
        if (n & 1) {
            float* o = out + 2 * (n - 1);
            (F4::load(o) + horizontal_sums(frame[0], frame[1], frame[2], frame[3])).store(o);
        }
    }
    // Storing the target itself keeps rounding in the ramp from building up over blocks.
    for (int i = 0; i < 4; ++i) pan_gains[i] = target[i];
}

} // namespace Morvane
