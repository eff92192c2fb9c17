/*
 * Runs the whole synthesiser: it takes settings and notes, renders sixteen-frame sub-blocks of
 * stereo sound and sends them through the effects. A setting is stored in settings_ and then goes
 * either into state that the voices and effects read, or to smoother_, which glides there over a
 * host block. begin_block() must open each host block, since it spreads the glides and refreshes
 * routing, LFO timing and tempo; render_block() then makes one sub-block per call. Notes reach the
 * mono manager in every mode and the poly manager in poly mode only. Voices, modulators and
 * effects meet in shared_ and global_sources_.
 */
#include "engine/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fast_math.h"
#include "engine/oscillators/real_fft.h"
#include "engine/signal_bound.h"
#include "engine/voices/voice_render.h"
#include "engine/units.h"

namespace Morvane {

namespace {

constexpr int kPoly = 2;

} // namespace

// --- polyphonic voice handles ---------------------------------------------

void Synth::Voice::set_pitch(float octaves) { group->set_lane_source(kNotePitch, lane, octaves); }

// Target and current pitch get the same value, so no distance is left to glide over.
void Synth::Voice::set_mono_pitch(float octaves) {
    engine->mono_->set_target_pitch(octaves);
    engine->mono_->set_current_pitch(octaves);
}

// The key is kept after release(), so poly_pressure() can still find a voice that is ringing out.
void Synth::Voice::note_on(std::uint8_t note, std::uint8_t velocity) {
    key = note;
    engine->start_poly_lane(*this, velocity);
}

void Synth::Voice::release() { group->release_lane(lane); }

// Draws from the same lane of random_ as the voice value in start_poly_lane(), so the order of
// these calls decides which number each one gets.
float Synth::Voice::detune() { return engine->random_.note_detune(); }

// --- construction, rate, reset --------------------------------------------

Synth::Synth(LineAllocation lines)
    : slots_(new WavetableSlot[kWavetableSlots]()),
      shapes_(std::make_unique<Shapes>()),
      chorus_(shared_.values.data(), lines == LineAllocation::Lent ? LineAllocation::Lent : LineAllocation::WithObject),
      reverb_(shared_.values.data(), lines == LineAllocation::Lent ? LineAllocation::Lent : LineAllocation::OnDemand),
      delay_(shared_.values.data(), lines == LineAllocation::Lent ? LineAllocation::Lent : LineAllocation::OnDemand) {
    prepare_wavetable_fft();
    // These are borrowed pointers to members that the Synth owns, and they are filled in before
    // the groups and the mono voice are handed shared_. Each voice also keeps a pointer to this
    // object, so a Synth has to stay at one address for its whole life.
    shared_.slots = slots_.get();
    shared_.random = &random_;
    shared_.mseg_shapes = shapes_->mseg.data();
    shared_.xlfo_shapes = shapes_->xlfo.data();
    shared_.xform_curves = shapes_->xform.data();
    for (auto& g : groups_) {
        g = std::make_unique<VoiceGroup>();
        g->attach(shared_);
    }
    mono_ = std::make_unique<MonoVoice>(shared_, global_sources_.data(), global_mods_);
    for (int v = 0; v < kPolyVoices; ++v) {
        // Four voices share a group, one per lane: voice 6 is lane 2 of group 1. The key 0xFF lies
        // above the MIDI range of 0 to 127, so a pressure message for a real key cannot match a
        // voice that has not played yet.
        voices_[v] = Voice{this, groups_[v / 4].get(), static_cast<std::uint8_t>(v % 4), 0xFF};
        poly_manager_.add_voice(&voices_[v]);
    }
    // The same manager that set_voice_mode() builds for mode 0.
    retrigger_manager_.emplace(mono_.get(), true);
    mono_manager_ = &*retrigger_manager_;
    // The effects learn from their constructors that their memory is lent. The filter combs have
    // no such argument, so they are given empty spans here until the caller lends them real
    // memory.
    if (lines == LineAllocation::Lent) {
        lend_lines(Lines::Filter1Combs, {});
        lend_lines(Lines::Filter2Combs, {});
    }

    // Every drawn shape starts as a single point until the plug-in sends its own.
    const ShapePoint single{0.0f, 0.0f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        set_lfo_shape(i, {&single, 1});
        set_mseg_shape(i, {&single, 1});
        set_xform_curve(i, {&single, 1}, false, false);
    }
    place_global_modulators();

    // Until the plug-in hands its settings over: full amplitude for every
    // modulation unit, neutral rates.
    for (int unit = 0; unit < kModUnits; ++unit) shared_.values[amp_destination(unit)].base = 1.0f;
    update_unison();
    // Reaches through slots_, groups_ and mono_, so it can run only after all of them have been
    // built.
    set_sample_rate(48000);
    set_signal_bound(kOutputBound);
    rebuild_routing();
}

bool Synth::lane_sounding(int voice) const {
    return !voices_[voice].group->lane_silent(shared_, voices_[voice].lane);
}

// A rate of zero or less is ignored and the previous rate stays in force. The oversampling step is
// worked out before the wavetable slots and the noise sources, which both need it.
void Synth::set_sample_rate(std::int64_t rate) {
    if (rate <= 0) return;
    sample_rate_ = rate;
    const float r = static_cast<float>(rate);
    shared_.pitch_base = units::pitch_base(r);
    // 44100 and 48000 give step 0, 88200 and 96000 give 1, 176400 and 192000 give 2. The limits
    // sit a little below 88200 and 176400, so those rates fall into the higher step.
    oversampling_ = rate <= 87999 ? 0 : rate <= 175999 ? 1 : 2;
    for (int s = 0; s < kWavetableSlots; ++s) slots_[s].set_oversampling(oversampling_);
    for (auto& g : groups_)
        for (auto& f : g->filters) f.set_sample_rate(r);
    for (auto& f : mono_->filters) f.set_sample_rate(r);
    // The share of the remaining distance that pitch bend and mod wheel cover in each
    // render_block(). It depends on the rate, so it has to be worked out again here.
    controller_coefficient_ = control_coefficient(r, 0.01f);
    for (auto& o : shared_.oscillators) o.noise.set_sample_rate(r, oversampling_);
    // Lines are resized here, never while rendering.
    distortion_.set_sample_rate(r);
    phaser_.set_sample_rate(r);
    chorus_.set_sample_rate(r);
    reverb_.set_sample_rate(r);
    delay_.set_sample_rate(r);
    equalizer_.set_sample_rate(r);
    update_rate_bases();
    update_xform_coefficients();
}

std::size_t Synth::line_floats(Lines lines, std::int64_t rate) {
    const float r = static_cast<float>(rate);
    switch (lines) {
    case Lines::Chorus: return Chorus::line_floats(r);
    case Lines::Reverb: return Reverb::line_floats(r);
    case Lines::Delay: return Delay::line_floats(r);
    case Lines::Filter1Combs:
    // One share for each of the three filter slots among which lend_lines() divides the memory.
    case Lines::Filter2Combs: return 3 * FilterSlot::comb_line_floats(r);
    }
    return 0;
}

void Synth::lend_lines(Lines lines, std::span<float> memory) {
    switch (lines) {
    case Lines::Chorus: chorus_.lend_line(memory); return;
    case Lines::Reverb: reverb_.lend_lines(memory); return;
    case Lines::Delay: delay_.lend_lines(memory); return;
    case Lines::Filter1Combs:
    case Lines::Filter2Combs: {
        const int f = lines == Lines::Filter1Combs ? 0 : 1;
        // Filter f exists three times, once in each poly group and once in the mono voice, and
        // each copy needs comb memory of its own.
        FilterSlot* const users[3] = {&groups_[0]->filters[f], &groups_[1]->filters[f], &mono_->filters[f]};
        // Rounds down, so up to two floats at the end stay unused: 3001 floats give three shares
        // of 1000. An empty span gives three empty shares.
        const std::size_t each = memory.size() / 3;
        for (int u = 0; u < 3; ++u) users[u]->lend_comb_lines(memory.subspan(each * static_cast<std::size_t>(u), each));
        return;
    }
    }
}

void Synth::reset() {
    ++resets_;
    // Only the current values return to zero. The targets stay, so a bend or wheel that is still
    // held glides in again from zero over the next sub-blocks.
    bend_current_ = 0.0f;
    wheel_current_ = 0.0f;
    shared_.pitch_bend = 0.0f;
    // Ends every unfinished glide and writes the final values into shared_, so that the groups
    // reset from the settings as they stand and not from a point halfway.
    smoother_.jump_to_targets();
    apply_smoothed();
    for (auto& g : groups_) g->reset(shared_);
    mono_->reset();
    mono_manager_->reset();
    place_global_modulators();
    // An effect out of the chain is reset when it comes back; leaving its
    // lines alone here saves clearing megabytes.
    auto reset_running = [](auto& effect) {
        if (effect.in_chain) effect.reset();
    };
    reset_running(distortion_);
    reset_running(phaser_);
    reset_running(chorus_);
    reset_running(reverb_);
    reset_running(delay_);
    reset_running(equalizer_);
}

// --- block rendering -------------------------------------------------------

void Synth::begin_block(std::uint32_t frames, float tempo_bpm, double song_position_beats) {
    block_frames_ = frames;
    // Rounds up to whole sub-blocks of 16 frames, so a partial one counts as a step: 100 frames
    // give 115 >> 4 = 7. Zero frames give 0, which the smoother raises to 1 before it divides. If
    // fewer sub-blocks are rendered than announced, the next block spreads the rest of the way
    // from wherever the values stopped.
    smoother_.begin_block((frames + 15) >> 4);
    // However many changes have set the flag since the last block, the routing is rebuilt once.
    if (routing_dirty_) {
        routing_dirty_ = false;
        rebuild_routing();
    }
    renormalise_lfos();
    chorus_.begin_block();
    reverb_.begin_block();
    // The tempo argument goes only to this call, and the delay reads the member tempo_ after it,
    // so keep the two in this order.
    update_lfo_timing(tempo_bpm, song_position_beats);
    delay_.set_tempo(tempo_);
}

void Synth::apply_smoothed() {
    using G = ParameterSmoother;
    // The element numbers must match those the setters pass to set_target(). For example,
    // set_osc_xmod(1, ...) writes T0 element 2 + 1 = 3, which is read back here as Osc2XMod. The
    // two macros go to global_sources_ because they are modulation sources, not destinations.
    value(ModDestination::Osc1Amp).base = smoother_.current(G::T0, 0);
    value(ModDestination::Osc2Amp).base = smoother_.current(G::T0, 1);
    value(ModDestination::Osc1XMod).base = smoother_.current(G::T0, 2);
    value(ModDestination::Osc2XMod).base = smoother_.current(G::T0, 3);
    value(ModDestination::Filter1Cutoff).base = smoother_.current(G::T1, 0);
    value(ModDestination::Filter2Cutoff).base = smoother_.current(G::T1, 1);
    value(ModDestination::FilterOffset).base = smoother_.current(G::T1, 2);
    value(ModDestination::FilterBalance).base = smoother_.current(G::T1, 3);
    value(ModDestination::Tune).base = smoother_.current(G::T2, 0);
    value(ModDestination::VoicePan).base = smoother_.current(G::T2, 1);
    global_sources_[static_cast<int>(ModSlot::MacroX)] = smoother_.current(G::T2, 2);
    global_sources_[static_cast<int>(ModSlot::MacroY)] = smoother_.current(G::T2, 3);
}

// Fills out with one sub-block of interleaved stereo, 2 * kBlockFrames floats.
void Synth::render_block(float* out) {
    // Stepping before rendering means the last sub-block of a host block is already heard at the
    // exact targets.
    smoother_.advance();
    apply_smoothed();

    // Each call covers a fixed share of the distance that is left. With a coefficient of 0.25, a
    // jump from 0 to 1 runs 0.25, 0.4375, 0.578 and so on.
    bend_current_ += (bend_target_ - bend_current_) * controller_coefficient_;
    wheel_current_ += (wheel_target_ - wheel_current_) * controller_coefficient_;
    shared_.pitch_bend = bend_current_;
    float* g = global_sources_.data();
    g[static_cast<int>(ModSlot::PitchBend)] = bend_current_;
    g[static_cast<int>(ModSlot::ModWheel)] = wheel_current_;
    // Glide works the same way: a coefficient of 1 reaches the new note at once, while a small one
    // creeps towards it.
    g[kCurrentPitch] += (g[kNotePitch] - g[kCurrentPitch]) * g[kGlideCoefficient];
    // Octave 5 is the centre of the "Note" source and four octaves are one unit: pitch 5 gives 0,
    // pitch 9 gives 1 and pitch 1 gives -1. The bend is added in octaves, so this has to follow
    // the bend and glide updates above.
    g[static_cast<int>(ModSlot::Note)] = (bend_current_ * shared_.bend_range + g[kCurrentPitch] - 5.0f) * 0.25f;

    // Runs in poly mode as well, because the mono voice is built on global_sources_, the array
    // that the poly groups and the effects are given too. It therefore comes after the controllers
    // are updated and before anything is rendered.
    mono_->evaluate_modulators();

    if (poly_mode()) {
        // Several groups share this buffer, and groups that are not active are skipped. Without
        // the clearing, a moment with no active voice would feed old samples to the effects, which
        // keep running so that their tails can ring out.
        std::memset(out, 0, sizeof(float) * 2 * kBlockFrames);
        for (auto& group : groups_)
            if (group->active(shared_)) group->render(shared_, g, out);
    } else {
        // The buffer is not cleared in this branch, so the mono voice has to write every sample
        // itself.
        mono_->render(out);
    }
    // Voices in unison with their levels modulated up can add up far beyond
    // any sound; the effects then start from a bounded signal.
    bound_signal(out, 2 * kBlockFrames, signal_bound_);

    float* result = effects_.process(out);
    // The chain may finish in a buffer other than out; the copy is needed only then.
    if (result != out) std::memcpy(out, result, sizeof(float) * 2 * kBlockFrames);
    // Also serves as the clock that record() stamps on each input.
    ++blocks_rendered_;
}

// --- note input --------------------------------------------------------------

void Synth::start_poly_lane(Voice& voice, std::uint8_t velocity) {
    // Drawn once per note and given to both the poly lane and the mono voice, so the two agree on
    // the "Random" value of this note.
    const float random = random_.voice_value();
    voice.group->start_lane(shared_, voice.lane, velocity * (1.0f / 127.0f), random, alternate_);
    // The mono voice is started with every poly note too, so its modulators follow the newest
    // note.
    mono_->note_on(velocity, random, alternate_);
    // Changes sign only after both calls have used it, so successive poly notes get opposite
    // signs.
    alternate_ = -alternate_;
}

// When the log is full, the earlier entries stay and new ones are dropped. The input itself still
// takes effect, since no caller depends on the log.
void Synth::record(InputRecord::Kind kind, std::uint8_t key, std::uint8_t value, float amount) {
    if (input_count_ < input_log_.size())
        input_log_[input_count_++] = InputRecord{kind, key, value, amount, blocks_rendered_};
}

// The mono manager follows the keys in poly mode too, and hears of each one before the poly
// manager does.
void Synth::note_on(std::uint8_t key, std::uint8_t velocity) {
    record(InputRecord::NoteOn, key, velocity, 0.0f);
    mono_manager_->note_on(key, velocity);
    if (poly_mode()) poly_manager_.note_on(key, velocity);
}

void Synth::note_off(std::uint8_t key) {
    record(InputRecord::NoteOff, key, 0, 0.0f);
    mono_manager_->note_off(key);
    if (poly_mode()) poly_manager_.note_off(key);
}

void Synth::sustain(bool down) {
    record(InputRecord::Sustain, 0, down, 0.0f);
    mono_manager_->sustain(down);
    if (poly_mode()) poly_manager_.sustain(down);
}

void Synth::all_notes_off() {
    record(InputRecord::AllNotesOff, 0, 0, 0.0f);
    mono_manager_->all_notes_off();
    if (poly_mode()) poly_manager_.all_notes_off();
}

// Writes all lanes of every group, so it replaces whatever poly_pressure() set for single voices
// before.
void Synth::channel_pressure(float value) {
    record(InputRecord::ChannelPressure, 0, 0, value);
    global_sources_[static_cast<int>(ModSlot::Pressure)] = value;
    for (auto& g : groups_) g->sources[static_cast<int>(ModSlot::Pressure)] = F4(value);
}

// Goes to the first sounding voice that holds the key and stops there. If none does, the message
// is only logged. The value is scaled to 0..1, so 64 becomes about 0.504.
void Synth::poly_pressure(std::uint8_t key, std::uint8_t value) {
    record(InputRecord::PolyPressure, key, value, 0.0f);
    for (int v = 0; v < kPolyVoices; ++v) {
        if (voices_[v].key != key || !lane_sounding(v)) continue;
        voices_[v].group->set_lane_source(static_cast<int>(ModSlot::Pressure), voices_[v].lane,
                                          value * (1.0f / 127.0f));
        return;
    }
}

// Moves only the target, as set_pitch_bend() does; render_block() brings the current value there
// smoothly.
void Synth::set_mod_wheel(float value) {
    record(InputRecord::ModWheel, 0, 0, value);
    wheel_target_ = value;
}

void Synth::set_pitch_bend(float value) {
    record(InputRecord::PitchBend, 0, 0, value);
    bend_target_ = value;
}

// Notes are released through the managers of the old mode first: a fresh
// manager knows no sounding note, so its own all-notes-off alone would leave
// the voices of the previous mode ringing.
void Synth::set_voice_mode(std::int32_t mode) {
    all_notes_off();
    // A mode outside 0 to 2 leaves the managers and the setting alone, but the notes are still
    // released.
    if (mode >= 0 && mode <= 2) {
        // A fresh manager in place: no allocation on the audio thread.
        retrigger_manager_.reset();
        // From here until the emplace below, mono_manager_ points at a manager that no longer
        // exists, so nothing in between may call through it.
        legato_manager_.reset();
        settings_.voice_mode = mode;
        if (mode == 1) {
            legato_manager_.emplace(mono_.get());
            mono_manager_ = &*legato_manager_;
        } else {
            // Modes 0 and 2 share this manager type and differ only in the flag, which is true for
            // mode 0 alone.
            retrigger_manager_.emplace(mono_.get(), mode == 0);
            mono_manager_ = &*retrigger_manager_;
        }
    }
    // Runs under the new mode: after a change from mono to poly this call reaches the poly
    // manager, which the first one passed over. Each mode change therefore leaves two
    // all-notes-off entries in the log.
    all_notes_off();
}

// --- oscillators -------------------------------------------------------------

void Synth::set_waveform(int slot, const WaveformSamples& samples, bool noise) {
    // Slots come in pairs, two per oscillator, and the odd one is the B wave: slot 3 is the B wave
    // of oscillator index 1. For noise no table is built and the slot keeps the one it has. The
    // first real wave in a slot allocates its table.
    if (!noise) {
        // An "FM" oscillator's B wave is played from its integral.
        const bool integrate = (slot & 1) && shared_.oscillators[slot / 2].xmod_mode == static_cast<std::uint32_t>(XModMode::FM);
        // Every row of the table is written by the build.
        if (!tables_[slot]) tables_[slot] = std::make_unique_for_overwrite<Wavetable>();
        // Overwrites the slot's own table, which may be the one now playing, so it must not run at
        // the same time as render_block().
        build_wavetable(*tables_[slot], samples.data(), integrate);
        slots_[slot].table = tables_[slot].get();
    }
    set_wave_noise(slot, noise);
}

// Only the pointer is kept, so the caller's table must outlive its use here. Null selects the
// silent table, which leaves the slot with something valid to read.
void Synth::set_wavetable(int slot, const Wavetable* table) {
    slots_[slot].table = table ? table : &silent_wavetable();
}

void Synth::set_wave_noise(int slot, bool noise) {
    settings_.wave_slots[slot].noise = noise;
    slots_[slot].is_noise = noise;
    if (noise) update_noise_colour(slot / 2);
}

// An "FM" oscillator's B wave is played from its integral; noise there is
// integrated noise, whichever of the two settings arrived last.
void Synth::update_noise_colour(int osc) {
    shared_.oscillators[osc].noise.brown =
        slots_[2 * osc + 1].is_noise && shared_.oscillators[osc].xmod_mode == static_cast<std::uint32_t>(XModMode::FM);
}

void Synth::set_wave_phase(int slot, float start_phase, bool reset_phase) {
    settings_.wave_slots[slot].start_phase = start_phase;
    settings_.wave_slots[slot].reset_phase = reset_phase;
    slots_[slot].start_phase = start_phase;
    slots_[slot].reset_phase = reset_phase;
}
void Synth::set_wave_ratio(int slot, float ratio) {
    settings_.wave_slots[slot].ratio = ratio;
    slots_[slot].set_frequency_scale(ratio);
}
void Synth::set_wave_follows_pitch(int slot, bool on) {
    settings_.wave_slots[slot].follows_osc_pitch = on;
    slots_[slot].follows_osc_pitch = on;
}
void Synth::set_wave_follows_phase(int slot, bool on) {
    settings_.wave_slots[slot].follows_osc_phase = on;
    slots_[slot].follows_osc_phase = on;
}
void Synth::set_osc_enabled(int osc, bool on) {
    settings_.oscillators[osc].enabled = on;
    shared_.oscillators[osc].enabled = on;
}
void Synth::set_osc_bypass_filters(int osc, bool on) {
    settings_.oscillators[osc].bypass_filters = on;
    shared_.oscillators[osc].bypass_filters = on;
}
void Synth::set_osc_window_sync(int osc, bool on) {
    settings_.oscillators[osc].window_sync = on;
    shared_.oscillators[osc].b_window_sync = on;
}
// The plug-in queues the B wave after a mode change, which rebuilds it with
// or without integration.
void Synth::set_xmod_mode(int osc, std::int32_t mode) {
    settings_.oscillators[osc].xmod_mode = mode;
    shared_.oscillators[osc].xmod_mode = static_cast<std::uint32_t>(mode);
    update_noise_colour(osc);
}
// Amounts sit behind the two levels in group T0, hence the 2. osc must be 0 or 1, or the value
// would land outside these elements.
void Synth::set_osc_xmod(int osc, float amount) {
    settings_.oscillators[osc].xmod = amount;
    smoother_.set_target(ParameterSmoother::T0, 2 + osc, amount);
}
void Synth::set_osc_level(int osc, float level) {
    settings_.oscillators[osc].level = level;
    smoother_.set_target(ParameterSmoother::T0, osc, level);
}
void Synth::set_noise_highpass(int osc, bool on) {
    settings_.oscillators[osc].noise_highpass = on;
    shared_.oscillators[osc].noise.highpass = on;
}
void Synth::set_noise_lowpass(int osc, bool on) {
    settings_.oscillators[osc].noise_lowpass = on;
    shared_.oscillators[osc].noise.lowpass = on;
}
void Synth::set_noise_color(int osc, float coefficient) {
    settings_.oscillators[osc].noise_color = coefficient;
    shared_.oscillators[osc].noise.color_coefficient = coefficient;
}
void Synth::set_unison(std::int32_t voices, float detune, float stereo, std::uint16_t switches) {
    settings_.unison_voices = voices;
    settings_.unison_detune = detune;
    settings_.unison_stereo = stereo;
    settings_.unison_switches = switches;
    update_unison();
}
// The detune arrives in semitones; the low byte of the switch word is
// oscillator 1's unison switch, the high byte oscillator 2's.
void Synth::update_unison() {
    // Turns semitones into octaves: a detune of 0.6 becomes 0.05.
    const UnisonLayout layout = make_unison_layout(settings_.unison_voices, settings_.unison_detune / 12.0f);
    for (int o = 0; o < 2; ++o) {
        // Any bit set in the oscillator's byte switches its unison on: 0x0100 gives unison to the
        // second oscillator only. One that is off gets the default layout.
        const bool on = ((settings_.unison_switches >> (8 * o)) & 0xFF) != 0;
        shared_.oscillators[o].unison = on ? layout : UnisonLayout{};
    }
    shared_.unison_weights = unison_stereo_weights(settings_.unison_stereo);
}

// --- filters and voice ---------------------------------------------------------

void Synth::set_filter_type(int filter, std::uint8_t type) {
    settings_.filters[filter].type = type;
    const float rate = static_cast<float>(sample_rate_);
    // Starts from the cutoff that apply_smoothed() last wrote, not from the stored setting, so a
    // type change in the middle of a glide picks up at the value being heard.
    const F4 g = filter_g(shared_.pitch_base, F4(shared_.values[static_cast<int>(filter == 0 ? ModDestination::Filter1Cutoff
                                                                                        : ModDestination::Filter2Cutoff)].base));
    for (auto& group : groups_) group->filters[filter].set_type(type, rate, g);
    mono_->filters[filter].set_type(type, rate, g);
}
void Synth::set_filter_cutoff(int filter, float octaves) {
    settings_.filters[filter].cutoff = octaves;
    smoother_.set_target(ParameterSmoother::T1, filter, octaves);
}
// Unlike the cutoff, this skips the smoother and applies in full from the next sub-block.
void Synth::set_filter_resonance(int filter, float amount) {
    settings_.filters[filter].resonance = amount;
    value(filter == 0 ? ModDestination::Filter1Reso : ModDestination::Filter2Reso).base = amount;
}
void Synth::set_filter_offset(float octaves) {
    settings_.filter_offset = octaves;
    smoother_.set_target(ParameterSmoother::T1, 2, octaves);
}
void Synth::set_filter_balance(float balance) {
    settings_.filter_balance = balance;
    smoother_.set_target(ParameterSmoother::T1, 3, balance);
}
void Synth::set_filter_routing(std::int32_t mode) {
    settings_.filter_routing = mode;
    shared_.filter_routing = mode;
}
void Synth::set_filter_link(bool on) {
    settings_.filter_link = on;
    shared_.filter_link = on;
}
void Synth::set_glide(float coefficient) {
    settings_.glide = coefficient;
    global_sources_[kGlideCoefficient] = coefficient;
}
void Synth::set_tune(float octaves) {
    settings_.tune = octaves;
    smoother_.set_target(ParameterSmoother::T2, 0, octaves);
}
void Synth::set_voice_pan(float pan) {
    settings_.voice_pan = pan;
    smoother_.set_target(ParameterSmoother::T2, 1, pan);
}
void Synth::set_fixed_pitch(bool on, float note_octaves) {
    settings_.fixed_pitch = on;
    settings_.fixed_note = note_octaves;
    shared_.fixed_pitch = on;
    shared_.fixed_note = note_octaves;
}
void Synth::set_bend_range(float octaves) {
    settings_.bend_range = octaves;
    shared_.bend_range = octaves;
}
void Synth::set_macro_x(float level) {
    settings_.macro_x = level;
    smoother_.set_target(ParameterSmoother::T2, 2, level);
}
void Synth::set_macro_y(float level) {
    settings_.macro_y = level;
    smoother_.set_target(ParameterSmoother::T2, 3, level);
}

// Reverb and delay take their line memory on demand unless it is lent, so it has to be there
// before either enters the chain. The chorus gets its line with the object and needs no case here.
void Synth::prepare_effect(Effect effect) {
    if (effect == SynthSettings::Reverb) reverb_.prepare_lines();
    if (effect == SynthSettings::Delay) delay_.prepare_lines();
}

// The range check protects the array of switches. Preparing comes before assembling, because
// assembling may reset the effect and put it to work.
void Synth::set_effect_enabled(Effect effect, bool on) {
    if (effect < 0 || effect >= SynthSettings::EffectCount) return;
    if (on) prepare_effect(effect);
    settings_.effect_enabled[effect] = on;
    assemble_effects();
}
void Synth::set_effects_master(bool on) {
    settings_.effects_master = on;
    assemble_effects();
}

// Rebuilt between sub-blocks whenever a switch changes: the enabled
// processors in the fixed order distortion, phaser, chorus, reverb, delay, EQ.
// An effect that stays in the chain keeps its tail; one that comes back
// starts from silence instead of replaying what it held when it left.
void Synth::assemble_effects() {
    // Taken before the chain is cleared, since this is what later tells an effect that stays from
    // one that returns. The entries must follow the order of the Effect values that index them.
    const std::array<bool, SynthSettings::EffectCount> was_in{distortion_.in_chain, phaser_.in_chain, chorus_.in_chain,
                                               reverb_.in_chain, delay_.in_chain, equalizer_.in_chain};
    effects_.clear();
    // With the master off, the chain stays empty but the single switches are kept. Turning it on
    // again resets each enabled effect, as none was in the chain.
    if (!settings_.effects_master) return;
    auto add = [&](auto& effect, Effect which) {
        if (!settings_.effect_enabled[which]) return;
        // If the distortion is switched on while the delay runs, only the distortion is reset and
        // the echoes carry on.
        if (!was_in[which]) effect.reset();
        effect.in_chain = true;
        effects_.append(chain_entry(effect, global_sources_.data()));
    };
    add(distortion_, SynthSettings::Distortion);
    add(phaser_, SynthSettings::Phaser);
    add(chorus_, SynthSettings::Chorus);
    add(reverb_, SynthSettings::Reverb);
    add(delay_, SynthSettings::Delay);
    add(equalizer_, SynthSettings::Eq);
}

// The order must match the Effect values; a number outside them gives null.
const void* Synth::effect_processor(Effect effect) const {
    const void* processors[SynthSettings::EffectCount] = {&distortion_, &phaser_, &chorus_, &reverb_, &delay_, &equalizer_};
    return effect >= 0 && effect < SynthSettings::EffectCount ? processors[effect] : nullptr;
}

void Synth::set_distortion_type(std::int32_t type) {
    settings_.distortion_type = type;
    distortion_.set_mode(type);
}
void Synth::set_distortion_drive(float drive) {
    settings_.distortion_drive = drive;
    value(ModDestination::DistortGain).base = drive;
}
// The gain is a power of two: 1 doubles the amplitude, about +6 dB, and -1 halves it.
void Synth::set_distortion_output(float log2_gain) {
    settings_.distortion_output = log2_gain;
    value(ModDestination::DistortOutput).base = log2_gain;
}
void Synth::set_phaser_frequency(float octaves) {
    settings_.phaser_frequency = octaves;
    value(ModDestination::PhaserFreq).base = octaves;
}
void Synth::set_phaser_feedback(float feedback, float mix) {
    settings_.phaser_feedback = feedback;
    settings_.phaser_feedback_mix = mix;
    phaser_.set_feedback_pair(feedback, mix);
}
// Chorus, reverb and delay were built on shared_.values, so writing the base is enough to reach
// them. The rate is a power of two: 3 means 8 Hz and -1 means 0.5 Hz.
void Synth::set_chorus_rate(float log2_hz) {
    settings_.chorus_rate = log2_hz;
    value(ModDestination::ChorusRate).base = log2_hz;
}
void Synth::set_chorus_depth(float log2_seconds) {
    settings_.chorus_depth = log2_seconds;
    value(ModDestination::ChorusDepth).base = log2_seconds;
}
void Synth::set_chorus_mix(float mix) {
    settings_.chorus_mix = mix;
    value(ModDestination::ChorusMix).base = mix;
}
void Synth::set_chorus_shape(std::int32_t shape) {
    settings_.chorus_shape = shape;
    chorus_.set_lfo_mode(shape);
}
void Synth::set_chorus_two_voices(bool on) {
    settings_.chorus_two_voices = on;
    chorus_.set_voices(on);
}
void Synth::set_reverb_size(float size) {
    settings_.reverb_size = size;
    reverb_.set_room_size(size);
}
void Synth::set_reverb_time(float log2_seconds) {
    settings_.reverb_time = log2_seconds;
    value(ModDestination::ReverbTime).base = log2_seconds;
}
void Synth::set_reverb_color(float hz) {
    settings_.reverb_color = hz;
    reverb_.set_color(hz);
}
void Synth::set_reverb_mix(float mix) {
    settings_.reverb_mix = mix;
    value(ModDestination::ReverbMix).base = mix;
}
void Synth::set_reverb_diffusion(bool on) {
    settings_.reverb_diffusion = on;
    reverb_.set_diffusion(on);
}
void Synth::set_delay_factor(float factor) {
    settings_.delay_factor = factor;
    delay_.set_factor(factor);
}
void Synth::set_delay_color(float hz) {
    settings_.delay_color = hz;
    delay_.set_color(hz);
}
void Synth::set_delay_feedback(float feedback) {
    settings_.delay_feedback = feedback;
    value(ModDestination::DelayFeedback).base = feedback;
}
void Synth::set_delay_mix(float mix) {
    settings_.delay_mix = mix;
    value(ModDestination::DelayMix).base = mix;
}
void Synth::set_delay_mode(std::int32_t mode) {
    settings_.delay_mode = mode;
    delay_.set_mode(mode);
}
void Synth::set_delay_time_base(std::int32_t base) {
    settings_.delay_time_base = base;
    delay_.set_time_base(base);
}
// Only bands 0 and 1 exist; any other number is dropped before it can index the settings. The
// other equaliser setters do the same.
void Synth::set_eq_frequency(int band, float octaves) {
    if (band < 0 || band > 1) return;
    settings_.eq_frequency[band] = octaves;
    value(band == 0 ? ModDestination::EqFreq1 : ModDestination::EqFreq2).base = octaves;
}
void Synth::set_eq_q(int band, float q) {
    if (band < 0 || band > 1) return;
    settings_.eq_q[band] = q;
    equalizer_.set_damping(band, q);
}
void Synth::set_eq_gain(int band, float log2_gain) {
    if (band < 0 || band > 1) return;
    settings_.eq_gain[band] = log2_gain;
    value(band == 0 ? ModDestination::EqGain1 : ModDestination::EqGain2).base = log2_gain;
}
void Synth::set_eq_type(int band, std::int32_t type) {
    if (band < 0 || band > 1) return;
    settings_.eq_type[band] = type;
    equalizer_.set_band_type(band, type);
}

// Can raise the bound above kOutputBound but not lower it: 4 becomes 16, while 64 stays 64.
void Synth::set_signal_bound(float level) {
    // Also when not a number.
    if (!(level >= kOutputBound)) level = kOutputBound;
    signal_bound_ = level;
    // Effects outside the chain are told too, so one that is switched on later already has the
    // current bound.
    ChainMember* const effects[] = {&distortion_, &phaser_, &chorus_, &reverb_, &delay_, &equalizer_};
    for (ChainMember* effect : effects) effect->signal_bound = level;
}

} // namespace Morvane
