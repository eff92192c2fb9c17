#include "engine/synth.h"

#include <algorithm>
#include <cstring>

namespace Morvane {

namespace {

void assign_points(ShapePointList& list, std::span<const ShapePoint> points) {
    const std::size_t n = std::min<std::size_t>(points.size(), kMaxShapePoints);
    list.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

Synth::Synth() {
    const ShapePoint single{0.0f, 0.0f, 0.5f};
    for (auto& m : settings_.modulators) {
        m.lfo_points.assign(1, single);
        m.mseg_points.assign(1, single);
    }
    for (auto& x : settings_.xforms) x.curve.assign(1, single);
}

void Synth::set_sample_rate(std::int64_t rate) { sample_rate_ = rate; }

void Synth::reset() { ++resets_; }

void Synth::begin_block(std::uint32_t frames, float, float) { block_frames_ = frames; }

void Synth::render_block(float* out) {
    std::memset(out, 0, sizeof(float) * 2 * kBlockFrames);
    ++blocks_rendered_;
}

void Synth::record(InputRecord::Kind kind, std::uint8_t key, std::uint8_t value, float amount) {
    if (input_count_ < input_log_.size())
        input_log_[input_count_++] = InputRecord{kind, key, value, amount, blocks_rendered_};
}

void Synth::note_on(std::uint8_t key, std::uint8_t velocity) { record(InputRecord::NoteOn, key, velocity, 0.0f); }
void Synth::note_off(std::uint8_t key) { record(InputRecord::NoteOff, key, 0, 0.0f); }
void Synth::sustain(bool down) { record(InputRecord::Sustain, 0, down, 0.0f); }
void Synth::all_notes_off() { record(InputRecord::AllNotesOff, 0, 0, 0.0f); }
void Synth::channel_pressure(float value) { record(InputRecord::ChannelPressure, 0, 0, value); }
void Synth::poly_pressure(std::uint8_t key, std::uint8_t value) { record(InputRecord::PolyPressure, key, value, 0.0f); }
void Synth::set_mod_wheel(float value) { record(InputRecord::ModWheel, 0, 0, value); }
void Synth::set_pitch_bend(float value) { record(InputRecord::PitchBend, 0, 0, value); }

void Synth::set_voice_mode(std::int32_t mode) {
    if (mode >= 0 && mode <= 2) settings_.voice_mode = mode;
    all_notes_off();
}

void Synth::set_waveform(int slot, std::int32_t waveform, const WaveformSamples& samples) {
    settings_.wave_slots[slot].waveform = waveform;
    settings_.wave_slots[slot].samples = samples;
}
void Synth::set_wave_phase(int slot, float start_phase, bool reset_phase) {
    settings_.wave_slots[slot].start_phase = start_phase;
    settings_.wave_slots[slot].reset_phase = reset_phase;
}
void Synth::set_wave_ratio(int slot, float ratio) { settings_.wave_slots[slot].ratio = ratio; }
void Synth::set_wave_follows_pitch(int slot, bool on) { settings_.wave_slots[slot].follows_osc_pitch = on; }
void Synth::set_wave_follows_phase(int slot, bool on) { settings_.wave_slots[slot].follows_osc_phase = on; }
void Synth::set_osc_enabled(int osc, bool on) { settings_.oscillators[osc].enabled = on; }
void Synth::set_osc_bypass_filters(int osc, bool on) { settings_.oscillators[osc].bypass_filters = on; }
void Synth::set_osc_window_sync(int osc, bool on) { settings_.oscillators[osc].window_sync = on; }
void Synth::set_xmod_mode(int osc, std::int32_t mode) { settings_.oscillators[osc].xmod_mode = mode; }
void Synth::set_osc_xmod(int osc, float amount) { settings_.oscillators[osc].xmod = amount; }
void Synth::set_osc_level(int osc, float level) { settings_.oscillators[osc].level = level; }
void Synth::set_noise_highpass(int osc, bool on) { settings_.oscillators[osc].noise_highpass = on; }
void Synth::set_noise_lowpass(int osc, bool on) { settings_.oscillators[osc].noise_lowpass = on; }
void Synth::set_noise_color(int osc, float coefficient) { settings_.oscillators[osc].noise_color = coefficient; }
void Synth::set_unison(std::int32_t voices, float detune, float stereo, std::uint16_t switches) {
    settings_.unison_voices = voices;
    settings_.unison_detune = detune;
    settings_.unison_stereo = stereo;
    settings_.unison_switches = switches;
}

void Synth::set_filter_type(int filter, std::uint8_t type) { settings_.filters[filter].type = type; }
void Synth::set_filter_cutoff(int filter, float octaves) { settings_.filters[filter].cutoff = octaves; }
void Synth::set_filter_resonance(int filter, float amount) { settings_.filters[filter].resonance = amount; }
void Synth::set_filter_offset(float octaves) { settings_.filter_offset = octaves; }
void Synth::set_filter_balance(float balance) { settings_.filter_balance = balance; }
void Synth::set_filter_routing(std::int32_t mode) { settings_.filter_routing = mode; }
void Synth::set_filter_link(bool on) { settings_.filter_link = on; }
void Synth::set_glide(float coefficient) { settings_.glide = coefficient; }
void Synth::set_tune(float octaves) { settings_.tune = octaves; }
void Synth::set_voice_pan(float pan) { settings_.voice_pan = pan; }
void Synth::set_fixed_pitch(bool on, float note_octaves) {
    settings_.fixed_pitch = on;
    settings_.fixed_note = note_octaves;
}
void Synth::set_bend_range(float octaves) { settings_.bend_range = octaves; }
void Synth::set_macro_x(float level) { settings_.macro_x = level; }
void Synth::set_macro_y(float level) { settings_.macro_y = level; }

void Synth::set_mod_type(int slot, std::int32_t type) { settings_.modulators[slot].type = type; }
void Synth::set_mod_amount(int slot, float amount) { settings_.modulators[slot].amount = amount; }
void Synth::set_mod_rate(int slot, float factor) { settings_.modulators[slot].rate = factor; }
void Synth::set_envelope_attack(int slot, float seconds) { settings_.modulators[slot].attack = seconds; }
void Synth::set_envelope_decay(int slot, float seconds) { settings_.modulators[slot].decay = seconds; }
void Synth::set_envelope_sustain(int slot, float level) { settings_.modulators[slot].sustain = level; }
void Synth::set_envelope_release(int slot, float seconds) { settings_.modulators[slot].release = seconds; }
void Synth::set_envelope_curves(int slot, float attack_curve, float decay_curve) {
    settings_.modulators[slot].attack_curve = attack_curve;
    settings_.modulators[slot].decay_curve = decay_curve;
}
void Synth::set_lfo_waveform(int slot, std::int32_t shape) { settings_.modulators[slot].lfo_shape = shape; }
void Synth::set_lfo_rate_mode(int slot, std::int32_t mode) { settings_.modulators[slot].rate_mode = mode; }
void Synth::set_lfo_start_phase(int slot, float phase) {
    auto& m = settings_.modulators[slot];
    if (phase < 0.999f) {
        m.start_phase = phase;
        m.retrigger = true;
    } else {
        m.retrigger = false;
    }
}
void Synth::set_mod_unipolar(int slot, bool on) { settings_.modulators[slot].unipolar = on; }
void Synth::set_lfo_global(int slot, bool on) { settings_.modulators[slot].global = on; }
void Synth::set_lfo_shape(int slot, std::span<const ShapePoint> points) {
    assign_points(settings_.modulators[slot].lfo_points, points);
}
void Synth::set_mseg_shape(int slot, std::span<const ShapePoint> points) {
    assign_points(settings_.modulators[slot].mseg_points, points);
}
void Synth::set_xform_source(int slot, std::uint8_t source) { settings_.xforms[slot].source = source; }
void Synth::set_xform_amplitude(int slot, float amplitude) { settings_.xforms[slot].amplitude = amplitude; }
void Synth::set_xform_smoothing(int slot, float seconds) { settings_.xforms[slot].smoothing = seconds; }
void Synth::set_xform_curve(int slot, std::span<const ShapePoint> points, bool bipolar_input,
                            bool bipolar_output) {
    auto& x = settings_.xforms[slot];
    assign_points(x.curve, points);
    x.bipolar_input = bipolar_input;
    x.bipolar_output = bipolar_output;
}

void Synth::set_matrix(int destination, std::span<const MatrixEntry> entries) {
    auto& d = settings_.matrix[destination];
    d.count = 0;
    for (const MatrixEntry& e : entries) {
        if (d.count == kMaxEntriesPerDestination) break;
        if (e.amount == 0.0f || e.source >= kModSourceCount) continue;
        d.entries[d.count++] = {e.source, engine_amount(destination, e)};
    }
}

void Synth::set_effect_enabled(Effect effect, bool on) { settings_.effect_enabled[effect] = on; }
void Synth::set_effects_master(bool on) { settings_.effects_master = on; }
void Synth::set_distortion_type(std::int32_t type) { settings_.distortion_type = type; }
void Synth::set_distortion_drive(float drive) { settings_.distortion_drive = drive; }
void Synth::set_distortion_output(float log2_gain) { settings_.distortion_output = log2_gain; }
void Synth::set_phaser_frequency(float octaves) { settings_.phaser_frequency = octaves; }
void Synth::set_phaser_feedback(float feedback, float mix) {
    settings_.phaser_feedback = feedback;
    settings_.phaser_feedback_mix = mix;
}
void Synth::set_chorus_rate(float log2_hz) { settings_.chorus_rate = log2_hz; }
void Synth::set_chorus_depth(float log2_seconds) { settings_.chorus_depth = log2_seconds; }
void Synth::set_chorus_mix(float mix) { settings_.chorus_mix = mix; }
void Synth::set_chorus_shape(std::int32_t shape) { settings_.chorus_shape = shape; }
void Synth::set_chorus_two_voices(bool on) { settings_.chorus_two_voices = on; }
void Synth::set_reverb_size(float size) { settings_.reverb_size = size; }
void Synth::set_reverb_time(float log2_seconds) { settings_.reverb_time = log2_seconds; }
void Synth::set_reverb_color(float hz) { settings_.reverb_color = hz; }
void Synth::set_reverb_mix(float mix) { settings_.reverb_mix = mix; }
void Synth::set_reverb_diffusion(bool on) { settings_.reverb_diffusion = on; }
void Synth::set_delay_factor(float factor) { settings_.delay_factor = factor; }
void Synth::set_delay_color(float hz) { settings_.delay_color = hz; }
void Synth::set_delay_feedback(float feedback) { settings_.delay_feedback = feedback; }
void Synth::set_delay_mix(float mix) { settings_.delay_mix = mix; }
void Synth::set_delay_mode(std::int32_t mode) { settings_.delay_mode = mode; }
void Synth::set_delay_time_base(std::int32_t base) { settings_.delay_time_base = base; }
void Synth::set_eq_frequency(int band, float octaves) { settings_.eq_frequency[band] = octaves; }
void Synth::set_eq_q(int band, float q) { settings_.eq_q[band] = q; }
void Synth::set_eq_gain(int band, float log2_gain) { settings_.eq_gain[band] = log2_gain; }
void Synth::set_eq_type(int band, std::int32_t type) { settings_.eq_type[band] = type; }

} // namespace Morvane
