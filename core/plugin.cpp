#include "core/plugin.h"

#include <cmath>
#include <stdexcept>

#include "core/default_waves.h"
#include "engine/filters/filter_type.h"
#include "engine/signal_bound.h"
#include "engine/units.h"

namespace Morvane {

Plugin::Plugin(qor::IHost& h) : host(&h) {
    events_.reserve(1024);
    pending_ids_.reserve(key::kCount);
    processing_ids_.reserve(key::kCount);
    pending_edits_.reserve(key::kCount);
    processing_edits_.reserve(key::kCount);
    pending_commands_.reserve(16);
    processing_commands_.reserve(16);

    build_parameter_tables();
    // Room for the longest point lists: edits and loads keep to it, so no
    // drag in the editor makes any.
    for (auto& slot : wave_slots) {
        slot.points.reserve(kMaxPoints);
        slot.rendered.points.reserve(kMaxPoints);
    }
    for (auto& m : modulators) {
        m.xlfo_points.reserve(kMaxPoints);
        m.mseg_points.reserve(kMaxPoints);
    }
    for (auto& x : xforms) x.curve.reserve(kMaxPoints);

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

// The tables store addresses of members, so those parameters must stay where they are for the life
// of the plugin. A settings row with a count of 2 covers its base key and the one after it, and
// each key maps to its own parameter.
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
    for (const Setting& s : settings()) {
        // Rows without a parameter are plain settings such as switches, and get no entry in
        // by_key_.
        if (!s.parameter) continue;
        for (int i = 0; i < s.count; ++i) {
            qor::Parameter& p = s.parameter(*this, i);
            by_key_[s.key + static_cast<std::uint32_t>(i)] = &p;
            p.modulatable = s.follows_modulation;
        }
    }
}

// ---------------------------------------------------------------- audio thread

void Plugin::apply_pending() {
    // Guards, so that a throw below cannot leave a lock held and the editor
    // waiting on it for ever.
    std::unique_lock commands(command_lock_, std::try_to_lock);
    if (!commands.owns_lock()) return;   // an edit or a load is in progress
    // Lines first: an effect or comb switched on below, or the rate a
    // command below sets, finds its lines lent already.
    line_memory_.hand_over(synth);
    bool took_keys = false;
    {
        std::unique_lock keys(param_lock_, std::try_to_lock);
        if (keys.owns_lock()) {
            // The pending sets are now empty, with their storage kept.
            processing_ids_.clear();
            pending_ids_.swap(processing_ids_);
            processing_edits_.clear();
            pending_edits_.swap(processing_edits_);
            took_keys = true;
        }
    }
    processing_commands_.clear();
    pending_commands_.swap(processing_commands_);
    const std::uint64_t dirty = matrix_dirty_;
    matrix_dirty_ = 0;

    if (took_keys)
        for (std::uint32_t k : processing_ids_) apply(k);
    for (int d = 0; d < kModDestinationCount; ++d)
        if (dirty & (std::uint64_t{1} << d)) synth.set_matrix(d, matrix[d]);
    for (std::uint8_t code : processing_commands_) execute_command(code);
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
        // restart every effect. A new rate's lines were lent above.
        if (oversampling_active_ != oversampling) {
            oversampling_active_ = oversampling;
            engine_rate_ = static_cast<std::int64_t>(sample_rate * (oversampling_active_ ? 2.0 : 1.0));
            set_engine_rate();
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
        // The half-band filter rings past a signal held at the engine's
        // bound; its gain of two is made up by the master gain.
        bound_signal(out_block_.data(), 2 * Synth::kBlockFrames, 2.0f * synth.signal_bound());
    }
    out_pos_ = 0;
}

void Plugin::update_master_gain() {
    const float gain = units::master_db_to_gain(master_volume.modulated());
    master_gain_ = oversampling_active_ ? gain * 0.5f : gain;
    // What this gain takes to the output bound; with oversampling the half
    // above undoes the decimator's gain of two.
    synth.set_signal_bound(kOutputBound / gain);
}

void Plugin::set_sample_rate(double rate) {
    std::lock_guard lock(command_lock_);
    sample_rate = rate;
    engine_rate_ = static_cast<std::int64_t>(rate * (oversampling_active_ ? 2.0 : 1.0));
    set_engine_rate();
    // No audio thread runs: the engine takes its lines for the rate it runs
    // at now at once, and those of the old one are freed here.
    line_memory_.prepare(line_memory_.held(), synth.sample_rate());
    line_memory_.hand_over(synth);
    line_memory_.release_given_back();
    // An oversampling switch still waiting for the audio thread finds its lines ready.
    if (oversampling != oversampling_active_) line_memory_.prepare(line_memory_.held(), coming_engine_rate());
}

void Plugin::set_engine_rate() {
    synth.set_sample_rate(engine_rate_);
    for (const Setting& s : settings())
        if (s.rate_dependent)
            for (int i = 0; i < s.count; ++i) s.apply(*this, i);
}

std::int64_t Plugin::coming_engine_rate() const {
    const auto coming = static_cast<std::int64_t>(sample_rate * (oversampling ? 2.0 : 1.0));
    // The engine keeps its rate without a switch waiting, or for a rate it refuses.
    return oversampling == oversampling_active_ || coming <= 0 ? synth.sample_rate() : coming;
}

// ---------------------------------------------------------------- apply

void Plugin::apply_unison() {
    // Packs the two oscillators' unison switches into one 16-bit value, a byte each: oscillator 0
    // in the low byte, oscillator 1 in the high one. Both on gives 0x101.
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
    // A key without a row, or a row without an apply function, is ignored.
    if (const SettingAt* at = setting_at(k); at && at->row->apply) at->row->apply(*this, at->index);
}

// ---------------------------------------------------------------- user-interface thread

void Plugin::queue_key(std::uint32_t k) {
    prepare_lines_for(k);
    enqueue_key(k);
}

void Plugin::enqueue_key(std::uint32_t k) {
    std::lock_guard guard(param_lock_);
    pending_ids_.insert(k);
}

void Plugin::prepare_switched_on_lines() {
    for (std::uint32_t k : {key::ChorusOn, key::ReverbOn, key::DelayOn, key::Filter1On, key::Filter2On})
        prepare_lines_for(k);
}

// What a switch turns on gets its lines here, before the audio thread can
// see the switch: applying it allocates nothing. The distortion, the phaser
// and the EQ run on their own state alone. Only switches, which only the
// editing thread queues, prepare anything.
void Plugin::prepare_lines_for(std::uint32_t k) {
    using L = Synth::Lines;
    const auto prepare = [&](L lines, bool on) {
        if (on) line_memory_.prepare(LineMemoryHandover::kind(lines), coming_engine_rate());
    };
    const auto combs = [&](int f) { return filters[f].on && is_comb_type(filters[f].type); };
    switch (k) {
    case key::ChorusOn: prepare(L::Chorus, effects.chorus_on); return;
    case key::ReverbOn: prepare(L::Reverb, effects.reverb_on); return;
    case key::DelayOn: prepare(L::Delay, effects.delay_on); return;
    case key::Filter1On:
    case key::Filter1Type: prepare(L::Filter1Combs, combs(0)); return;
    case key::Filter2On:
    case key::Filter2Type: prepare(L::Filter2Combs, combs(1)); return;
    default: return;
    }
}

// Takes no lock itself. apply_pending swaps this container under command_lock_, so the caller has
// to hold that lock.
void Plugin::post_command(std::uint8_t code) { pending_commands_.insert(code); }

void Plugin::parameter_edited(qor::Parameter& p) {
    {
        // The scope ends before the host is called, so param_lock_ isn't held during code outside
        // this class.
        std::lock_guard guard(param_lock_);
        pending_ids_.insert(p.id);
        pending_edits_.insert(p.id);
    }
    host->parameter_edited(p);
}

// Writes the current settings into a map and loads them straight back, so they reach the engine by
// the same route as a loaded state.
void Plugin::push_all_settings() {
    StateMap full;
    collect_state(full, false);
    apply_state(full, false);
}

// Source numbers run through the modulators first, then the xforms, then the fixed sources. A
// modulator counts as bipolar only as an LFO or XLFO with its unipolar switch off, so other types
// give false whatever that switch says.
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
    WaveSlotRecord& w = wave_slots[slot];
    WaveSlotRecord::Rendered& r = w.rendered;
    const bool same = r.valid && r.source == w.source && r.harmonics_setting == w.harmonics_setting &&
                      r.harmonics == w.harmonics && std::equal(r.points.begin(), r.points.end(), w.points.begin(),
                                                               w.points.end(), [](const ShapePoint& a, const ShapePoint& b) {
                                                                   return a.x == b.x && a.y == b.y && a.curve == b.curve;
                                                               });
    if (!same) {
        render_waveform(w.source, w.harmonics_setting, w.points, w.harmonics, w.table);
        r.valid = true;
        r.source = w.source;
        r.harmonics_setting = w.harmonics_setting;
        r.points.assign(w.points.begin(), w.points.end());
        r.harmonics = w.harmonics;
    }
    if (w.source == WaveSource::RandomTable) return;   // noise plays no table
    // An "FM" oscillator's B wave is played from its integral.
    const bool integrate = (slot & 1) && oscillators[slot / 2].xmod_mode == static_cast<std::int32_t>(XModMode::FM);
    wave_tables_.build(slot, w.table, integrate);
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
    // Rejects out-of-range numbers before default_wave can throw on them. Choosing the current
    // waveform again does nothing.
    if (w.waveform == waveform || waveform < 0 || waveform > kDrawnWaveform) return;
    w.waveform = waveform;
    if (waveform == kDrawnWaveform) {
        // With points or harmonics in the slot, choosing the drawn waveform keeps the present
        // shape, so its table needs no rebuilding.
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
    // An edited slot no longer matches a named waveform, so this and the setters below mark it as
    // drawn.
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
    // Points beyond kMaxPoints are dropped from the end.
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

// Harmonics change sign, while drawn points are mirrored about the middle of their 0 to 1 range,
// so y = 0.25 becomes 0.75. A noise slot has nothing to turn over.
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

void Plugin::set_wave_editing(int slot) {
    for (int s = 0; s < kWaveSlots; ++s) {
        if (s == slot) wave_tables_.prepare(s);
        else wave_tables_.release_spares(s);
    }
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
    // Polarity has no key of its own here: it is folded into the feedback values, so applying the
    // feedback again brings it in.
    queue_key(key::PhaserFeedback);
}

namespace {
// Maps a position linearly onto the parameter's range: 0.25 on a range of 0 to 8 sets 2. The
// position isn't clamped here.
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
    // An xform fed by this modulator was sent with the old input polarity, so its curve has to go
    // to the synth again.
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
    // Checked before the store, so a rejected count leaves the old one in force and queues
    // nothing.
    if (n < 1 || n > 7) throw std::out_of_range("unison_voices must be between 1 and 7");
    unison_voices.store(n, std::memory_order_relaxed);
    queue_key(key::UnisonVoices);
}

void Plugin::set_voice_mode(std::int32_t mode) {
    voice_mode = mode;
    queue_key(key::VoiceMode);
    // Within a pass that takes both, keys are applied before commands, so the reset comes after
    // the new mode has been applied.
    post_command(kCommandReset);
}

void Plugin::set_oversampling(bool on) {
    oversampling = on;
    // Lines for the coming rate, lent to the engine right before it takes
    // the switch (nothing when the rate stays).
    line_memory_.prepare(line_memory_.held(), coming_engine_rate());
    post_command(kCommandOversampling);
}

void Plugin::apply_matrix_destination(int destination) {
    // Destinations outside the range are ignored, which also keeps the shift valid. The mask has
    // 64 bits, so kModDestinationCount must not exceed 64.
    if (destination >= 0 && destination < kModDestinationCount) matrix_dirty_ |= std::uint64_t{1} << destination;
}

} // namespace Morvane
