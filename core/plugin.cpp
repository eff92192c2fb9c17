#include "core/plugin.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "core/default_waves.h"

namespace Morvane {

namespace {

// Offset between the log2 of a frequency in Hz and the engine's pitch
// exponent (log2(440) - 5.75 octaves).
constexpr float kHzToPitch = 1.3798636f;
// log2 of one millisecond: ms exponents to seconds exponents.
constexpr float kMsToSeconds = 9.965784f;
constexpr float kGainConstant = 0.11513f;

// True when key lies in [first, first + count); index is then key - first.
bool in_range(std::uint32_t key, std::uint32_t first, int count, int& index) {
    if (key < first || key >= first + static_cast<std::uint32_t>(count)) return false;
    index = static_cast<int>(key - first);
    return true;
}

float display_of_modulated(const qor::Parameter& p) { return p.to_display(p.modulated()); }

} // namespace

Plugin::Plugin(qor::IHost& h) : host(&h) {
    events_.reserve(1024);
    pending_ids_.reserve(key::kCount);
    processing_ids_.reserve(key::kCount);
    pending_commands_.reserve(16);
    processing_commands_.reserve(16);

    build_parameter_tables();

    const DefaultWave& saw = default_wave(0);
    for (auto& slot : wave_slots) {
        slot.points.assign(saw.points.begin(), saw.points.end());
        slot.harmonics = {1.0f};
    }
    // No audio thread yet: the engine takes the tables at once.
    for (int s = 0; s < kWaveSlots; ++s) {
        rebuild_wave_table(s);
        wave_tables_.hand_over(s, synth);
    }
    oscillators[1].on = false;
    filters[0].on = true;
    filters[1].type = 5;   // "SK Highpass 2"

    collect_state(init_state, true);
}

void Plugin::build_parameter_tables() {
    params_ = {&macro_x,       &macro_y,         &osc_xmod[0],     &osc_amp[0],      &osc_xmod[1],
               &osc_amp[1],    &filter1_cutoff,  &filter1_q,       &filter2_cutoff,  &filter2_q,
               &filter_offset, &filter_balance,  &glide,           &tune,            &unison_detune,
               &unison_stereo, &voice_pan,       &master_volume,   &distort_drive,   &distort_output,
               &phaser_freq,   &phaser_feedback, &chorus_rate,     &chorus_depth,    &chorus_mix,
               &reverb_size,   &reverb_time,     &reverb_color,    &reverb_mix,      &delay_factor,
               &delay_color,   &delay_feedback,  &delay_mix,       &eq_freq[0],      &eq_q[0],
               &eq_gain[0],    &eq_freq[1],      &eq_q[1],         &eq_gain[1]};
    for (auto& m : modulators) {
        params_.push_back(&m.amp);
        params_.push_back(&m.rate);
    }
    for (qor::Parameter* p : params_) by_key_[p->id] = p;
    // The parameters whose engine form follows value + mod.
    for (qor::Parameter* p : {static_cast<qor::Parameter*>(&filter_offset), static_cast<qor::Parameter*>(&tune),
                              static_cast<qor::Parameter*>(&unison_detune), static_cast<qor::Parameter*>(&voice_pan),
                              static_cast<qor::Parameter*>(&master_volume),
                              static_cast<qor::Parameter*>(&distort_output),
                              static_cast<qor::Parameter*>(&reverb_size), static_cast<qor::Parameter*>(&reverb_color),
                              static_cast<qor::Parameter*>(&delay_factor), static_cast<qor::Parameter*>(&delay_color),
                              static_cast<qor::Parameter*>(&eq_gain[0]), static_cast<qor::Parameter*>(&eq_gain[1])})
        p->modulatable = true;
    for (auto& m : modulators) {
        m.rate.modulatable = true;
        m.sustain.modulatable = true;
    }
    for (auto& m : modulators) {
        by_key_[m.attack.id] = &m.attack;
        by_key_[m.decay.id] = &m.decay;
        by_key_[m.sustain.id] = &m.sustain;
        by_key_[m.release.id] = &m.release;
    }
    for (int k = 0; k < kXforms; ++k) by_key_[key::XformSmoothing + k] = &xforms[k].smoothing;
}

// ---------------------------------------------------------------- audio thread

void Plugin::apply_pending() {
    if (!command_lock_.try_lock()) return;   // an edit or a load is in progress
    bool took_keys = false;
    if (param_lock_.try_lock()) {
        processing_ids_.clear();
        pending_ids_.swap(processing_ids_);   // pending is now empty, with its storage kept
        param_lock_.unlock();
        took_keys = true;
    }
    pending_commands_.swap(processing_commands_);
    const std::uint64_t dirty = matrix_dirty_;
    matrix_dirty_ = 0;

    if (took_keys)
        for (std::uint32_t k : processing_ids_) apply(k);
    for (int d = 0; d < kModDestinationCount; ++d)
        if (dirty & (std::uint64_t{1} << d)) synth.set_matrix(d, matrix[d]);
    for (std::uint8_t code : processing_commands_) execute_command(code);
    processing_commands_.clear();
    command_lock_.unlock();
}

void Plugin::execute_command(std::uint8_t code) {
    if (code < kCommandMsegShape) {
        synth.set_lfo_shape(code, modulators[code].xlfo_points);
    } else if (code < kCommandXformCurve) {
        synth.set_mseg_shape(code - kCommandMsegShape, modulators[code - kCommandMsegShape].mseg_points);
    } else if (code < kCommandOversampling) {
        const int x = code - kCommandXformCurve;
        synth.set_xform_curve(x, xforms[x].curve, source_is_bipolar(xforms[x].source), !xforms[x].unipolar);
    } else if (code == kCommandOversampling) {
        decimator_.reset();
        // Every full state load posts this. At an unchanged engine rate the
        // rate-dependent state is what it was, and setting it again would
        // clear megabytes of effect lines here on the audio thread.
        if (oversampling_active_ != oversampling) {
            oversampling_active_ = oversampling;
            set_sample_rate(sample_rate);
        }
        update_master_gain();
    } else if (code == kCommandReset) {
        reset();
    }
}

void Plugin::dispatch(const qor::Event& e) {
    using qor::EventType;
    switch (e.type) {
    case EventType::PolyPressure: synth.poly_pressure(e.payload.bytes[0], e.payload.bytes[1]); break;
    case EventType::ChannelPressure: synth.channel_pressure(e.payload.value); break;
    case EventType::Sustain: synth.sustain(e.payload.on); break;
    case EventType::ModWheel: synth.set_mod_wheel(e.payload.value); break;
    case EventType::PitchBend: synth.set_pitch_bend(e.payload.value); break;
    case EventType::AllNotesOff: synth.all_notes_off(); break;
    case EventType::NoteOff: synth.note_off(e.payload.bytes[0]); break;
    case EventType::NoteOn: synth.note_on(e.payload.bytes[0], e.payload.bytes[1]); break;
    }
}

void Plugin::refill_out_block() {
    if (!oversampling_active_) {
        synth.render_block(out_block_.data());
    } else {
        synth.render_block(oversampled_block_.data());
        synth.render_block(oversampled_block_.data() + 2 * Synth::kBlockFrames);
        decimator_.process(oversampled_block_.data(), out_block_.data(), Synth::kBlockFrames);
    }
    out_pos_ = 0;
}

void Plugin::update_master_gain() {
    const float gain = std::exp(master_volume.modulated() * kGainConstant);
    master_gain_ = oversampling_active_ ? gain * 0.5f : gain;
}

void Plugin::set_sample_rate(double rate) {
    sample_rate = rate;
    // The host calls this on the main thread: room for the oversampled rate
    // now keeps the oversampling switch from allocating on the audio thread.
    synth.reserve_sample_rate(static_cast<std::int64_t>(rate * 2.0));
    engine_rate_ = static_cast<std::int64_t>(rate * (oversampling_active_ ? 2.0 : 1.0));
    synth.set_sample_rate(engine_rate_);
    for (int k = 0; k < kModulators; ++k) apply(key::LfoRateMode + k);
    apply(key::NoiseColor);
    apply(key::NoiseColor + 1);
    apply(key::Filter1Cutoff);
    apply(key::Filter2Cutoff);
    for (int k = 0; k < kXforms; ++k) apply(key::XformSmoothing + k);
    apply(key::Glide);
}

// ---------------------------------------------------------------- apply

void Plugin::apply_unison() {
    const int switches = (osc_unison[1].load(std::memory_order_relaxed) ? 0x100 : 0) |
                         (osc_unison[0].load(std::memory_order_relaxed) ? 0x001 : 0);
    synth.set_unison(unison_voices.load(std::memory_order_relaxed), unison_detune.modulated() * 0.01f,
                     unison_stereo.normalized(), static_cast<std::uint16_t>(switches));
}

void Plugin::apply_phaser_feedback() {
    double b = static_cast<double>(phaser_feedback.normalized()) - 1.0;
    b = (1.0 - b * b) * 0.99;
    if (phaser_polarity.load(std::memory_order_relaxed))
        synth.set_phaser_feedback(static_cast<float>(b), static_cast<float>(b + 1.0));
    else
        synth.set_phaser_feedback(static_cast<float>(-b), static_cast<float>(-1.0 - b));
}

void Plugin::apply(std::uint32_t k) {
    using SE = SynthSettings;
    const float rate = static_cast<float>(engine_rate_);
    int i = 0;

    // Host-visible parameters.
    switch (k) {
    case key::MacroX: synth.set_macro_x(macro_x.normalized()); return;
    case key::MacroY: synth.set_macro_y(macro_y.normalized()); return;
    case key::Filter1Cutoff: synth.set_filter_cutoff(0, filter1_cutoff.get() - kHzToPitch); return;
    case key::Filter2Cutoff: synth.set_filter_cutoff(1, filter2_cutoff.get() - kHzToPitch); return;
    case key::Filter1Q: synth.set_filter_resonance(0, filter1_q.normalized()); return;
    case key::Filter2Q: synth.set_filter_resonance(1, filter2_q.normalized()); return;
    case key::FilterOffset: synth.set_filter_offset(filter_offset.modulated() / 12.0f * 0.5f); return;
    case key::FilterBalance: synth.set_filter_balance(filter_balance.normalized()); return;
    case key::Glide: {
        const float t = glide.display() * 0.001f;
        synth.set_glide(std::min(1.0f, 1.0f / (rate * t * 0.0625f + 0.52f)));
        return;
    }
    case key::Tune: synth.set_tune(tune.modulated() * 0.083333336f); return;
    case key::UnisonDetune:
    case key::UnisonStereo:
    case key::UnisonVoices:
    case key::OscUnison:
    case key::OscUnison + 1: apply_unison(); return;
    case key::VoicePan: synth.set_voice_pan(voice_pan.modulated() * 0.01f); return;
    case key::MasterVolume: update_master_gain(); return;
    case key::DistortDrive: synth.set_distortion_drive(distort_drive.normalized() * 8.0f); return;
    case key::DistortOutput: synth.set_distortion_output(distort_output.modulated() * 0.166096389f); return;
    case key::PhaserFreq: synth.set_phaser_frequency(phaser_freq.get() - kHzToPitch); return;
    case key::PhaserFeedback:
    case key::PhaserPolarity: apply_phaser_feedback(); return;
    case key::ChorusRate: synth.set_chorus_rate(chorus_rate.get()); return;
    case key::ChorusDepth: synth.set_chorus_depth(chorus_depth.get() - kMsToSeconds); return;
    case key::ChorusMix: synth.set_chorus_mix(chorus_mix.normalized()); return;
    case key::ReverbSize: synth.set_reverb_size(display_of_modulated(reverb_size) * 0.001f); return;
    case key::ReverbTime: synth.set_reverb_time(reverb_time.get() - kMsToSeconds); return;
    case key::ReverbColor: synth.set_reverb_color(display_of_modulated(reverb_color)); return;
    case key::ReverbMix: synth.set_reverb_mix(reverb_mix.normalized()); return;
    case key::DelayFactor: synth.set_delay_factor(display_of_modulated(delay_factor)); return;
    case key::DelayColor: synth.set_delay_color(display_of_modulated(delay_color)); return;
    case key::DelayFeedback: synth.set_delay_feedback(delay_feedback.normalized()); return;
    case key::DelayMix: synth.set_delay_mix(delay_mix.normalized()); return;
    case key::EqFreq1:
    case key::EqFreq2: {
        const int band = k == key::EqFreq1 ? 0 : 1;
        synth.set_eq_frequency(band, eq_freq[band].get() - kHzToPitch);
        return;
    }
    case key::EqQ1:
    case key::EqQ2: {
        const int band = k == key::EqQ1 ? 0 : 1;
        synth.set_eq_q(band, 4.0f - 3.9f * eq_q[band].normalized());
        return;
    }
    case key::EqGain1:
    case key::EqGain2: {
        const int band = k == key::EqGain1 ? 0 : 1;
        synth.set_eq_gain(band, eq_gain[band].modulated() * 0.166096404f);
        return;
    }
    default: break;
    }

    if (in_range(k, key::OscXMod, kOscillators, i)) return synth.set_osc_xmod(i, osc_xmod[i].normalized());
    if (in_range(k, key::OscAmp, kOscillators, i)) return synth.set_osc_level(i, osc_amp[i].normalized());
    if (in_range(k, key::ModAmp, kModulators, i)) return synth.set_mod_amount(i, modulators[i].amp.normalized());
    if (in_range(k, key::ModRate, kModulators, i))
        return synth.set_mod_rate(i, display_of_modulated(modulators[i].rate));
    if (in_range(k, key::ModAttack, kModulators, i))
        return synth.set_envelope_attack(i, modulators[i].attack.display() * 0.001f);
    if (in_range(k, key::ModDecay, kModulators, i))
        return synth.set_envelope_decay(i, modulators[i].decay.display() * 0.001f);
    if (in_range(k, key::ModSustain, kModulators, i))
        return synth.set_envelope_sustain(i, modulators[i].sustain.normalized());
    if (in_range(k, key::ModRelease, kModulators, i))
        return synth.set_envelope_release(i, modulators[i].release.display() * 0.001f);
    if (in_range(k, key::XformSmoothing, kXforms, i))
        return synth.set_xform_smoothing(i, xforms[i].smoothing.display() * 0.001f);

    // Settings that are not parameters.
    if (in_range(k, key::WaveWaveform, kWaveSlots, i)) {
        // The table was built on the editing thread; here it is only swapped in.
        wave_tables_.hand_over(i, synth);
        return synth.set_wave_noise(i, wave_slots[i].source == WaveSource::RandomTable);
    }
    if (in_range(k, key::WavePhase, kWaveSlots, i))
        return synth.set_wave_phase(i, wave_slots[i].phase / 360.0f, wave_slots[i].phase < 359.0f);
    if (in_range(k, key::WaveRatio, kWaveSlots, i)) return synth.set_wave_ratio(i, wave_slots[i].ratio);
    if (in_range(k, key::WaveFollowsPitch, kWaveSlots, i))
        return synth.set_wave_follows_pitch(i, wave_slots[i].follows_osc_pitch);
    if (in_range(k, key::WaveFollowsPhase, kWaveSlots, i))
        return synth.set_wave_follows_phase(i, wave_slots[i].follows_osc_phase);
    if (in_range(k, key::OscXModMode, kOscillators, i)) return synth.set_xmod_mode(i, oscillators[i].xmod_mode);
    if (in_range(k, key::OscBypassFilters, kOscillators, i))
        return synth.set_osc_bypass_filters(i, oscillators[i].bypass_filters);
    if (in_range(k, key::NoiseHighpass, kOscillators, i))
        return synth.set_noise_highpass(i, oscillators[i].noise_highpass);
    if (in_range(k, key::NoiseLowpass, kOscillators, i))
        return synth.set_noise_lowpass(i, oscillators[i].noise_lowpass);
    if (in_range(k, key::NoiseColor, kOscillators, i)) {
        const float x = std::numbers::pi_v<float> * oscillators[i].noise_color / rate;
        return synth.set_noise_color(i, x / (1.0f + x));
    }
    if (k == key::Filter1On || k == key::Filter1Type || k == key::Filter2On || k == key::Filter2Type) {
        const int f = k < key::Filter2On ? 0 : 1;
        return synth.set_filter_type(f, filters[f].on ? static_cast<std::uint8_t>(filters[f].type) : 255);
    }
    if (k == key::FilterRouting) return synth.set_filter_routing(filter_routing);
    if (k == key::FilterLink) return synth.set_filter_link(filter_link);
    if (in_range(k, key::ModType, kModulators, i)) return synth.set_mod_type(i, modulators[i].type);
    if (in_range(k, key::ModAttackCurve, kModulators, i) || in_range(k, key::ModDecayCurve, kModulators, i))
        return synth.set_envelope_curves(i, modulators[i].attack_curve, modulators[i].decay_curve);
    if (in_range(k, key::LfoRateMode, kModulators, i)) return synth.set_lfo_rate_mode(i, modulators[i].rate_mode);
    if (in_range(k, key::LfoStartPhase, kModulators, i))
        return synth.set_lfo_start_phase(i, modulators[i].start_phase);
    if (in_range(k, key::LfoShape, kModulators, i)) return synth.set_lfo_waveform(i, modulators[i].lfo_shape);
    if (in_range(k, key::ModUnipolar, kModulators, i)) return synth.set_mod_unipolar(i, modulators[i].unipolar);
    if (in_range(k, key::LfoGlobal, kModulators, i)) return synth.set_lfo_global(i, modulators[i].global);
    if (in_range(k, key::XformSource, kXforms, i)) return synth.set_xform_source(i, xforms[i].source);
    if (in_range(k, key::XformAmplitude, kXforms, i)) return synth.set_xform_amplitude(i, xforms[i].amplitude);
    if (k == key::FixedNote || k == key::FixedPitchOn)
        return synth.set_fixed_pitch(fixed_pitch, static_cast<float>(fixed_note) / 12.0f);
    if (k == key::BendRange) return synth.set_bend_range(bend_range);
    if (k == key::VoiceMode) return synth.set_voice_mode(voice_mode);
    if (in_range(k, key::WindowSync, kOscillators, i))
        return synth.set_osc_window_sync(i, oscillators[i].window_sync);
    if (in_range(k, key::OscOn, kOscillators, i)) return synth.set_osc_enabled(i, oscillators[i].on);

    switch (k) {
    case key::DelayOn: return synth.set_effect_enabled(SE::Delay, effects.delay_on);
    case key::DelayMode: return synth.set_delay_mode(effects.delay_mode);
    case key::DelayTimeBase: return synth.set_delay_time_base(effects.delay_time_base);
    case key::DistortOn: return synth.set_effect_enabled(SE::Distortion, effects.distortion_on);
    case key::DistortType: return synth.set_distortion_type(effects.distortion_type);
    case key::EqOn: return synth.set_effect_enabled(SE::Eq, effects.eq_on);
    case key::Eq1Shape: return synth.set_eq_type(0, effects.eq_shape[0] ? 2 : 0);
    case key::Eq2Shape: return synth.set_eq_type(1, effects.eq_shape[1] ? 2 : 1);
    case key::ReverbOn: return synth.set_effect_enabled(SE::Reverb, effects.reverb_on);
    case key::ReverbDiffusion: return synth.set_reverb_diffusion(effects.reverb_diffusion);
    case key::ChorusOn: return synth.set_effect_enabled(SE::Chorus, effects.chorus_on);
    case key::ChorusShape: return synth.set_chorus_shape(effects.chorus_shape);
    case key::ChorusTwoVoices: return synth.set_chorus_two_voices(effects.chorus_two_voices);
    case key::PhaserOn: return synth.set_effect_enabled(SE::Phaser, effects.phaser_on);
    case key::EffectsOn: return synth.set_effects_master(effects_on);
    default: return;   // keys without an engine form (sources, harmonics settings, oversampling)
    }
}

// ---------------------------------------------------------------- user-interface thread

void Plugin::queue_key(std::uint32_t k) {
    prepare_effect_for(k);
    std::lock_guard guard(param_lock_);
    pending_ids_.insert(k);
}

// An effect being switched on gets its memory here, before the audio thread
// can see the switch, so that applying it allocates nothing.
void Plugin::prepare_effect_for(std::uint32_t k) {
    using SE = SynthSettings;
    switch (k) {
    case key::DistortOn: if (effects.distortion_on) synth.prepare_effect(SE::Distortion); return;
    case key::PhaserOn: if (effects.phaser_on) synth.prepare_effect(SE::Phaser); return;
    case key::ChorusOn: if (effects.chorus_on) synth.prepare_effect(SE::Chorus); return;
    case key::ReverbOn: if (effects.reverb_on) synth.prepare_effect(SE::Reverb); return;
    case key::DelayOn: if (effects.delay_on) synth.prepare_effect(SE::Delay); return;
    case key::EqOn: if (effects.eq_on) synth.prepare_effect(SE::Eq); return;
    default: return;
    }
}

void Plugin::post_command(std::uint8_t code) { pending_commands_.insert(code); }

void Plugin::parameter_edited(qor::Parameter& p) {
    queue_key(p.id);
    host->parameter_edited(p);
}

void Plugin::push_all_settings() {
    StateMap full;
    collect_state(full, false);
    apply_state(full, false);
}

bool Plugin::source_is_bipolar(std::uint8_t source) const {
    if (source < kModulators) {
        const auto& m = modulators[source];
        return (m.type == kLfo || m.type == kXlfo) && !m.unipolar;
    }
    if (source < kModulators + kXforms) return !xforms[source - kModulators].unipolar;
    return source == static_cast<std::uint8_t>(ModSlot::Note) ||
           source == static_cast<std::uint8_t>(ModSlot::Random) ||
           source == static_cast<std::uint8_t>(ModSlot::Alternate);
}

void Plugin::rebuild_wave_table(int slot) {
    const WaveSlotRecord& w = wave_slots[slot];
    render_waveform(w.source, w.harmonics_setting, w.points, w.harmonics, wave_slots[slot].table);
    if (w.source == WaveSource::RandomTable) return;   // noise plays no table
    // An "FM" oscillator's B wave is played from its integral.
    const bool integrate = (slot & 1) && oscillators[slot / 2].xmod_mode == static_cast<std::int32_t>(XModMode::FM);
    wave_tables_.build(slot, wave_slots[slot].table, integrate);
}

void Plugin::use_default_wave(int slot, std::int32_t waveform) {
    WaveSlotRecord& w = wave_slots[slot];
    const DefaultWave& d = default_wave(waveform);
    w.source = d.source;
    w.harmonics_setting = d.harmonics_setting;
    // Each row replaces only the list its source draws from.
    if (d.source == WaveSource::DrawnPoints) w.points.assign(d.points.begin(), d.points.end());
    if (d.source == WaveSource::Harmonics) w.harmonics = d.harmonics;
}

void Plugin::set_wave_waveform(int slot, std::int32_t waveform) {
    WaveSlotRecord& w = wave_slots[slot];
    if (w.waveform == waveform || waveform < 0 || waveform > kDrawnWaveform) return;
    w.waveform = waveform;
    if (waveform == kDrawnWaveform) {
        if (w.source != WaveSource::RandomTable) return;
        // Drawing starts from a plain line when the slot held noise.
        use_default_wave(slot, 0);
    } else {
        use_default_wave(slot, waveform);
    }
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::set_wave_source(int slot, WaveSource source) {
    wave_slots[slot].source = source;
    wave_slots[slot].waveform = kDrawnWaveform;
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::set_wave_harmonics_setting(int slot, std::int32_t setting) {
    wave_slots[slot].harmonics_setting = std::clamp(setting, 0, 5);
    wave_slots[slot].waveform = kDrawnWaveform;
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::set_wave_points(int slot, std::span<const ShapePoint> points) {
    if (points.empty()) return;   // a drawn wave always has at least one point
    const std::size_t n = std::min<std::size_t>(points.size(), kMaxPoints);
    wave_slots[slot].points.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
    wave_slots[slot].waveform = kDrawnWaveform;
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::set_wave_harmonics(int slot, const std::array<float, kHarmonicCount>& harmonics) {
    wave_slots[slot].harmonics = harmonics;
    wave_slots[slot].waveform = kDrawnWaveform;
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::invert_wave(int slot) {
    WaveSlotRecord& w = wave_slots[slot];
    if (w.source == WaveSource::Harmonics)
        for (float& h : w.harmonics) h = -h;
    else if (w.source == WaveSource::DrawnPoints)
        for (ShapePoint& p : w.points) p.y = 1.0f - p.y;
    rebuild_wave_table(slot);
    queue_key(key::WaveWaveform + slot);
}

void Plugin::set_wave_ratio(int slot, float ratio) {
    wave_slots[slot].ratio = std::clamp(ratio, 0.0f, 32.0f);
    queue_key(key::WaveRatio + slot);
}

void Plugin::set_osc_switch(int osc, bool on) {
    oscillators[osc].window_sync = on;
    queue_key(key::WindowSync + osc);
}

void Plugin::set_xmod_mode(int osc, std::int32_t mode) {
    oscillators[osc].xmod_mode = std::clamp(mode, 0, 3);
    queue_key(key::OscXModMode + osc);
    rebuild_wave_table(1 + 2 * osc);   // the B wave is built differently for FM
    queue_key(key::WaveWaveform + 1 + 2 * osc);
}

void Plugin::set_osc_unison(int osc, bool on) {
    osc_unison[osc].store(on, std::memory_order_relaxed);
    queue_key(key::OscUnison + osc);
}

void Plugin::set_phaser_polarity(bool on) {
    phaser_polarity.store(on, std::memory_order_relaxed);
    queue_key(key::PhaserFeedback);
}

namespace {
void set_from_position(qor::Parameter& p, float x) { p.set(p.min + (p.max - p.min) * x); }
} // namespace

void Plugin::set_mod_attack(int m, float x) {
    set_from_position(modulators[m].attack, x);
    queue_key(key::ModAttack + m);
}
void Plugin::set_mod_decay(int m, float x) {
    set_from_position(modulators[m].decay, x);
    queue_key(key::ModDecay + m);
}
void Plugin::set_mod_sustain(int m, float x) {
    set_from_position(modulators[m].sustain, x);
    queue_key(key::ModSustain + m);
}
void Plugin::set_mod_release(int m, float x) {
    set_from_position(modulators[m].release, x);
    queue_key(key::ModRelease + m);
}

void Plugin::set_mod_unipolar(int m, bool on) {
    modulators[m].unipolar = on;
    queue_key(key::ModUnipolar + m);
    for (int x = 0; x < kXforms; ++x)
        if (xforms[x].source == m) post_command(static_cast<std::uint8_t>(kCommandXformCurve + x));
}

void Plugin::set_lfo_start_phase(int m, float x) {
    modulators[m].start_phase = std::clamp(x, 0.0f, 1.0f);
    queue_key(key::LfoStartPhase + m);
}

void Plugin::set_mod_points(int m, std::span<const ShapePoint> points) {
    modulators[m].xlfo_points.assign(points.begin(), points.end());
    post_command(static_cast<std::uint8_t>(kCommandXlfoShape + m));
}

void Plugin::set_mod_points_b(int m, std::span<const ShapePoint> points) {
    modulators[m].mseg_points.assign(points.begin(), points.end());
    post_command(static_cast<std::uint8_t>(kCommandMsegShape + m));
}

void Plugin::set_xform_curve(int x, std::span<const ShapePoint> points) {
    xforms[x].curve.assign(points.begin(), points.end());
    post_command(static_cast<std::uint8_t>(kCommandXformCurve + x));
}

void Plugin::set_xform_unipolar(int x, bool on) {
    xforms[x].unipolar = on;
    post_command(static_cast<std::uint8_t>(kCommandXformCurve + x));
}

void Plugin::set_unison_voices(std::int32_t n) {
    if (n < 1 || n > 7) throw std::out_of_range("unison_voices must be between 1 and 7");
    unison_voices.store(n, std::memory_order_relaxed);
    queue_key(key::UnisonVoices);
}

void Plugin::set_voice_mode(std::int32_t mode) {
    voice_mode = mode;
    queue_key(key::VoiceMode);
    post_command(kCommandReset);
}

void Plugin::set_oversampling(bool on) {
    oversampling = on;
    post_command(kCommandOversampling);
}

void Plugin::apply_matrix_destination(int destination) {
    if (destination >= 0 && destination < kModDestinationCount) matrix_dirty_ |= std::uint64_t{1} << destination;
}

} // namespace Morvane
