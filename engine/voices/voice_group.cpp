/*
 * Renders four independent voices in parallel, one per lane, so unison layers are looped over and
 * summed instead of being spread across lanes. attach() has to come first, because it gives the
 * oscillator and noise states their pointers into the shared settings. Each render() refreshes the
 * common sources, runs the modulators, then builds both oscillators and hands them to
 * finish_voice(). Note events change only their own lane, while reset() clears state for the whole
 * group.
 */
#include "engine/voices/voice_group.h"

#include "engine/voices/voice_render.h"

namespace Morvane {

namespace {

constexpr float kStep = 1.0f / kSubBlockFrames;

F4 value(const VoiceShared& shared, ModDestination d, const F4* sources) {
    return shared.values[static_cast<int>(d)].evaluate(sources);
}

} // namespace

void VoiceGroup::attach(const VoiceShared& shared) {
    for (auto& layer : osc_)
        for (int s = 0; s < kWavetableSlots; ++s) layer[s].slot = &shared.slots[s];
    for (auto& layer : noise_)
        for (int s = 0; s < kWavetableSlots; ++s) {
            layer[s].settings = &shared.oscillators[s / 2].noise;
            layer[s].reset(*shared.random);
        }
}

void VoiceGroup::render(const VoiceShared& shared, const float* global, float* out) {
    // These controls are the same for all four voices, so each is copied to every lane before the
    // modulators read the sources.
    for (int s = static_cast<int>(ModSlot::MacroX); s <= static_cast<int>(ModSlot::ModWheel); ++s)
        sources[s] = F4(global[s]);
    const float bend = shared.pitch_bend * shared.bend_range;
    // Set before evaluate() so that the modulators see the current bend. Without bend, a note
    // pitch of 5 gives 0, 7 gives 0.5 and 9 gives 1.
    sources[static_cast<int>(ModSlot::Note)] = (sources[kNotePitch] + F4(bend - 5.0f)) * F4(0.25f);

    // The null argument stands where the mono voice passes the engine-wide modulators: a group
    // does not run them.
    modulators.evaluate(shared, sources, nullptr, global);

    const F4 note = shared.fixed_pitch ? F4(shared.fixed_note) : sources[kNotePitch];
    const F4 pitch = note + F4(shared.pitch_base + bend) + value(shared, ModDestination::Tune, sources);
    const F4 osc_pitch = value(shared, ModDestination::OscPitch, sources);
    const F4 osc_phase = value(shared, ModDestination::OscPhase, sources);

    StereoBlock4 bus[2]{};
    StereoBlock4 dry{};
    for (int o = 0; o < 2; ++o) {
        const OscillatorSettings& s = shared.oscillators[o];
        if (!s.enabled) continue;
        const WavetableSlot& slot_a = shared.slots[2 * o];
        const WavetableSlot& slot_b = shared.slots[2 * o + 1];
        const F4 x = shared.values[static_cast<int>(ModDestination::Osc1XMod) + o].evaluate(sources);
        // Adding -0.0f leaves start_phase unchanged bit for bit when the slot does not follow the
        // phase.
        const F4 phase_a = (slot_a.follows_osc_phase ? osc_phase : F4(-0.0f)) + F4(slot_a.start_phase);
        const F4 phase_b = F4(slot_b.start_phase) + (slot_b.follows_osc_phase ? osc_phase : F4(0.0f));
        const F4 pitch_a = pitch + (slot_a.follows_osc_pitch ? osc_pitch : F4(0.0f));
        const F4 pitch_b = pitch + (slot_b.follows_osc_pitch ? osc_pitch : F4(0.0f));

        StereoBlock4 sum{};
        for (int j = 0; j < s.unison.count; ++j) {
            F4 layer[kSubBlockFrames];
            const OscillatorLanes lanes{&osc_[j][2 * o], &osc_[j][2 * o + 1], &noise_[j][2 * o],
                                        &noise_[j][2 * o + 1], &xmod_ramp_[o][j]};
            const F4 offset(s.unison.offsets[j]);
            // A and B get the same offset, so pitch_b - pitch_a, which window sync works from,
            // does not depend on the layer's detune.
            render_oscillator(shared, o, lanes, pitch_a + offset, pitch_b + offset, phase_a, phase_b, x, layer);
            const LayerGains g = layer_gains(unison_bus(j, s.unison.count), shared.unison_weights);
            const F4 gl(g.left), gr(g.right);
            for (int n = 0; n < kSubBlockFrames; ++n) {
                sum.left[n] += gl * layer[n];
                sum.right[n] += gr * layer[n];
            }
        }

        const F4 gain = F4(s.unison.level) *
                        shared.values[static_cast<int>(ModDestination::Osc1Amp) + o].evaluate(sources);
        const F4 g0 = gain_ramp_[o];
        const F4 step = (gain - g0) * F4(kStep);
        // The target is saved for the next block, while g0 keeps the old value for this block's
        // ramp.
        gain_ramp_[o] = gain;
        StereoBlock4& to = s.bypass_filters ? dry : bus[o];
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const F4 g = g0 + step * F4(static_cast<float>(n + 1));
            // Lanes are kept apart here because each voice still needs its own cutoff, envelope
            // and pan.
            to.left[n] += sum.left[n] * g;
            to.right[n] += sum.right[n] * g;
        }
    }

    const VoiceStageInputs in = stage_inputs(
        shared, [&](ModDestination d) { return value(shared, d, sources); }, sources[static_cast<int>(ModSlot::Mod1)]);
    finish_voice(shared, bus, dry, filters, in, pan_gains_, out);
}

void VoiceGroup::start_lane(const VoiceShared& shared, int lane, float velocity, float random, float alternate) {
    set_lane_source(static_cast<int>(ModSlot::Velocity), lane, velocity);
    set_lane_source(static_cast<int>(ModSlot::Alternate), lane, alternate);
    set_lane_source(static_cast<int>(ModSlot::Random), lane, random);
    // Has to be read before start_lane(), which can end the silence.
    const bool silent = lane_silent(shared, lane);
    modulators.start_lane(shared, lane, false);
    if (silent) {
        for (int s = 0; s < kWavetableSlots; ++s) {
            if (!shared.slots[s].reset_phase) continue;
            // Only this lane restarts; the other three belong to voices that may be sounding.
            for (auto& layer : osc_) layer[s].phase.set_lane(lane, shared.slots[s].start_phase);
        }
        // A silent lane fades in from zero over its first block instead of from the last note's
        // gains. A lane that still sounds keeps its gains, so its level does not drop to zero.
        for (auto& g : pan_gains_) g.set_lane(lane, 0.0f);
    }
}

void VoiceGroup::release_lane(int lane) {
    modulators.release_lane(lane);
    set_lane_source(static_cast<int>(ModSlot::Pressure), lane, 0.0f);
}

void VoiceGroup::reset(const VoiceShared& shared) {
    modulators.reset(shared);
    // Evaluated before the sources are cleared below, so their present values still count.
    const F4 g1 = filter_g(shared.pitch_base, shared.values[static_cast<int>(ModDestination::Filter1Cutoff)].evaluate(sources));
    const F4 g2 = filter_g(shared.pitch_base, shared.values[static_cast<int>(ModDestination::Filter2Cutoff)].evaluate(sources));
    filters[0].reset(g1);
    filters[1].reset(g2);
    for (auto& layer : noise_)
        for (auto& n : layer) n.reset(*shared.random);
    for (int s = 0; s <= static_cast<int>(ModSlot::ModWheel); ++s) sources[s] = F4(0.0f);
    for (auto& osc : xmod_ramp_) osc.fill(F4(0.0f));
    gain_ramp_.fill(F4(0.0f));
    for (auto& g : pan_gains_) g = F4(0.0f);
}

} // namespace Morvane
