#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/container/flat_set.hpp>

#include "core/half_band_decimator.h"
#include "core/line_memory_handover.h"
#include "core/setting.h"
#include "core/sound_records.h"
#include "core/state_keys.h"
#include "core/wavetable_handover.h"
#include "engine/synth.h"
#include "framework/adapter/changed_ids.h"
#include "framework/adapter/editor_of.h"
#include "framework/chunk/state_map.h"
#include "framework/host.h"
#include "framework/params/parameter.h"
#include "platform/com_apartment.h"
#include "platform/exclusive_lock.h"
#include "platform/float_control.h"
#include "presets/database.h"
#include "presets/preset_sound.h"

namespace Morvane {

using qor::StateMap;

inline constexpr std::int32_t kStateVersion = 7;
// The bend spin button offers 0..24 semitones; stored values are held to it.
inline constexpr float kMaxBendRangeOctaves = 2.0f;

// The host-independent plug-in: parameters, engine and the rest of the sound.
// The host adapter embeds one by value and is its qor::IHost.
//
// Threads: the audio thread runs process and never waits; it only tries the
// two locks. The user-interface thread edits the sound while holding
// command_lock and queues keys and commands for the audio thread, which
// applies them at the start of a block while it holds command_lock itself,
// so everything apply reads is stable while it reads it.
class Plugin final : public PresetSound {
public:
    enum Command : std::uint8_t {
        kCommandXlfoShape = 0,    // + modulator
        kCommandMsegShape = 4,    // + modulator
        kCommandXformCurve = 8,   // + Xform
        kCommandOversampling = 12,
        kCommandReset = 13,
    };

    explicit Plugin(qor::IHost& host);
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Host-visible parameters in host order; index = host parameter index.
    std::span<qor::Parameter* const> parameters() const { return params_; }
    // Any parameter object by key, internal ones included; null when none.
    qor::Parameter* parameter_by_key(std::uint32_t key) const {
        return key < key::kCount ? by_key_[key] : nullptr;
    }

    // Events of the coming block, kept in time order; events due at the same
    // time stay in the order they came (an off and an on of one key at one
    // time must not swap). Hosts send them sorted, so an event almost always
    // goes at the end. The adapters clear the queue per block.
    void push_event(const qor::Event& e) {
        if (events_.empty() || events_.back().time <= e.time) {
            events_.push_back(e);
            return;
        }
        const auto due_later = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_event_),
                                                events_.end(), e.time,
                                                [](std::uint32_t t, const qor::Event& q) { return t < q.time; });
        events_.insert(due_later, e);
    }
    void clear_events() {
        events_.clear();
        next_event_ = 0;
    }

    // Renders one host block into channels 0 and 1 of the first output bus.
    template <class T>
    void process(std::span<const qor::AudioBus<T>> inputs, std::span<qor::AudioBus<T>> outputs,
                 std::uint32_t frames);

    // The table of every setting of a sound, in key order.
    static std::span<const Setting> settings();
    struct SettingAt {
        const Setting* row = nullptr;
        int index = 0;   // key - row->key
    };
    // The row that holds a key; null for keys without a setting.
    static const SettingAt* setting_at(std::uint32_t key);

    // Pushes the current value of one setting into the engine.
    void apply(std::uint32_t key);
    // The editor changed p (value already written): queue it and tell the host.
    void parameter_edited(qor::Parameter& p);

    // Applies what the user-interface thread queued (keys, matrix lists,
    // commands) when the locks are free; process does this first. Never waits.
    void apply_pending();
    // The keys parameter_edited queued, taken by the last successful exchange
    // and kept until the next one. Keys a state load queued are not among
    // them: the host hears of edits, not of loads.
    const boost::container::flat_set<std::uint32_t>& edited_keys() const { return processing_edits_; }

    // The host's main thread, while the plug-in does not process; takes
    // command_lock.
    void set_sample_rate(double rate);
    void reset() { synth.reset(); }

    void collect_state(StateMap& out, bool compact);
    // Throws StateParseError, leaving the sound as it was, when an integer
    // setting is out of range.
    void apply_state(const StateMap& in, bool compact);
    // Collects and re-applies the full state so every setting reaches the engine.
    void push_all_settings();

    // What the preset actions use (plugin_presets.cpp); each takes
    // command_lock where it reads or writes the sound or the current preset.
    PresetIdentity current_preset() override;
    void set_current_preset(const PresetIdentity& preset) override;
    StateMap preset_state() override;
    const StateMap& initial_state() const override { return init_state; }
    void load_preset_state(const StateMap& state) override { apply_state(state, true); }
    void clear_preset_modified() override;
    void tell_host_of_load() override;
    Database& preset_index() override { return *database; }

    // Setting keys (not parameters) are queued under command_lock.
    void queue_key(std::uint32_t key);
    void post_command(std::uint8_t code);   // caller holds command_lock

    // Editor setters; the caller holds command_lock.
    void set_wave_waveform(int slot, std::int32_t waveform);
    void set_wave_source(int slot, WaveSource source);
    void set_wave_harmonics_setting(int slot, std::int32_t setting);
    void set_wave_points(int slot, std::span<const ShapePoint> points);
    void set_wave_harmonics(int slot, const std::array<float, kHarmonicCount>& harmonics);
    void invert_wave(int slot);
    void set_wave_ratio(int slot, float ratio);
    // The wave editor edits this slot from now on (-1: none): the tables of
    // its drags are built into room made here, let go of for the other slots.
    void set_wave_editing(int slot);
    void set_osc_switch(int osc, bool on);
    void set_xmod_mode(int osc, std::int32_t mode);
    void set_osc_unison(int osc, bool on);
    void set_phaser_polarity(bool on);
    void set_mod_attack(int modulator, float x);
    void set_mod_decay(int modulator, float x);
    void set_mod_sustain(int modulator, float x);
    void set_mod_release(int modulator, float x);
    void set_mod_unipolar(int modulator, bool on);
    void set_lfo_start_phase(int modulator, float x);
    void set_mod_points(int modulator, std::span<const ShapePoint> points);
    void set_mod_points_b(int modulator, std::span<const ShapePoint> points);
    void set_xform_curve(int xform, std::span<const ShapePoint> points);
    void set_xform_unipolar(int xform, bool on);
    void set_unison_voices(std::int32_t n);   // throws std::out_of_range outside 1..7
    void set_voice_mode(std::int32_t mode);
    void set_oversampling(bool on);
    void apply_matrix_destination(int destination);

    // Whether Xform input source s swings around zero.
    bool source_is_bipolar(std::uint8_t source) const;

    platform::ExclusiveLock& command_lock() { return command_lock_; }
    platform::ExclusiveLock& param_lock() { return param_lock_; }
    float master_gain() const { return master_gain_; }
    bool oversampling_active() const { return oversampling_active_; }
    // The bytes of delay lines held for the engine; the caller holds command_lock.
    std::size_t line_memory_bytes() const { return line_memory_.bytes(); }
    std::int64_t engine_rate() const { return engine_rate_; }

private:
    void build_parameter_tables();
    void execute_command(std::uint8_t code);
    void dispatch(const qor::Event& e);
    void refill_out_block();
    void update_master_gain();
    void apply_unison();
    void apply_phaser_feedback();
    void rebuild_wave_table(int slot);
    // Lines for what a switch turns on, or for every switch a sound has on;
    // the caller holds command_lock.
    void prepare_lines_for(std::uint32_t key);
    void prepare_switched_on_lines();
    // queue_key without preparing lines.
    void enqueue_key(std::uint32_t key);
    // The rate the engine runs at once the audio thread has applied what
    // waits; the caller holds command_lock.
    std::int64_t coming_engine_rate() const;
    // The engine at engine_rate_, with every rate-dependent setting; no
    // audio thread applies anything meanwhile.
    void set_engine_rate();
    void use_default_wave(int slot, std::int32_t waveform);

    // State helpers (plugin_state.cpp).
    bool written_in(const Setting& s, int index, bool compact) const;
    void write_blob(StateMap& out, bool compact) const;
    void read_blob(const StateMap& in, bool compact);

public:
    // ---- The sound. Written by the user-interface thread under command_lock.
    qor::IHost* host;
    // Its lines come from line_memory_.
    Synth synth{LineAllocation::Lent};

    qor::ParameterPercent macro_x{key::MacroX, "Macro X", "%", 0, 100, 0};
    qor::ParameterPercent macro_y{key::MacroY, "Macro Y", "%", 0, 100, 0};
    std::array<qor::ParameterPercent, kOscillators> osc_xmod{{{key::OscXMod, "Osc1 XMod", "%", 0, 100, 0},
                                                             {key::OscXMod + 1, "Osc2 XMod", "%", 0, 100, 0}}};
    std::array<qor::ParameterPercent, kOscillators> osc_amp{{{key::OscAmp, "Osc1 Amp", "%", 0, 100, 50},
                                                            {key::OscAmp + 1, "Osc2 Amp", "%", 0, 100, 50}}};
    qor::ParameterLog filter1_cutoff{key::Filter1Cutoff, "Filter1 Cutoff", "Hz", 20, 22000, 22000};
    qor::ParameterPercent filter1_q{key::Filter1Q, "Filter1 Q", "%", 0, 100, 0};
    qor::ParameterLog filter2_cutoff{key::Filter2Cutoff, "Filter2 Cutoff", "Hz", 20, 22000, 22000};
    qor::ParameterPercent filter2_q{key::Filter2Q, "Filter2 Q", "%", 0, 100, 0};
    qor::ParameterLinear filter_offset{key::FilterOffset, "Filter Offset", "st", -72, 72, 0};
    qor::ParameterPercent filter_balance{key::FilterBalance, "Filter Balance", "%", 0, 100, 100};
    ParameterCubic glide{key::Glide, "Glide", "ms", 0, 2000, 0};
    qor::ParameterLinear tune{key::Tune, "Tune", "st", -24, 24, 0};
    qor::ParameterLinear unison_detune{key::UnisonDetune, "Unison Detune", "ct", 0, 40, 10};
    qor::ParameterPercent unison_stereo{key::UnisonStereo, "Unison Stereo", "%", 0, 100, 50};
    qor::ParameterLinear voice_pan{key::VoicePan, "Voice Pan", "%", -100, 100, 0};
    qor::ParameterLinear master_volume{key::MasterVolume, "Master Volume", "dB", -24, 0, -6};
    qor::ParameterPercent distort_drive{key::DistortDrive, "Distort Drive", "%", 0, 100, 50};
    qor::ParameterLinear distort_output{key::DistortOutput, "Distort Output", "dB", -24, 24, 0};
    qor::ParameterLog phaser_freq{key::PhaserFreq, "Phaser Freq", "Hz", 40, 16000, 800};
    qor::ParameterPercent phaser_feedback{key::PhaserFeedback, "Phaser Feedback", "%", 0, 100, 0};
    qor::ParameterLog chorus_rate{key::ChorusRate, "Chorus Rate", "Hz", 0.125f, 8, 1};
    qor::ParameterLog chorus_depth{key::ChorusDepth, "Chorus Depth", "ms", 0.5f, 8, 2};
    qor::ParameterPercent chorus_mix{key::ChorusMix, "Chorus Mix", "%", 0, 100, 50};
    qor::ParameterLog reverb_size{key::ReverbSize, "Reverb Size", "m", 20, 180, 60};
    qor::ParameterLog reverb_time{key::ReverbTime, "Reverb Time", "ms", 100, 20000, 2000};
    qor::ParameterLog reverb_color{key::ReverbColor, "Reverb Color", "Hz", 20, 8000, 400};
    qor::ParameterPercent reverb_mix{key::ReverbMix, "Reverb Mix", "%", 0, 100, 50};
    qor::ParameterLog delay_factor{key::DelayFactor, "Delay Factor", "x", 0.125f, 8, 1, 2};
    qor::ParameterLog delay_color{key::DelayColor, "Delay Color", "Hz", 80, 8000, 800};
    qor::ParameterPercent delay_feedback{key::DelayFeedback, "Delay Feedback", "%", 0, 100, 50};
    qor::ParameterPercent delay_mix{key::DelayMix, "Delay Mix", "%", 0, 100, 50};
    std::array<qor::ParameterLog, 2> eq_freq{{{key::EqFreq1, "EQ Freq 1", "Hz", 20, 22000, 1000},
                                              {key::EqFreq2, "EQ Freq 2", "Hz", 20, 22000, 1000}}};
    std::array<qor::ParameterPercent, 2> eq_q{{{key::EqQ1, "EQ Q 1", "%", 0, 100, 0},
                                               {key::EqQ2, "EQ Q 2", "%", 0, 100, 0}}};
    std::array<qor::ParameterLinear, 2> eq_gain{{{key::EqGain1, "EQ Gain 1", "dB", -24, 24, 0},
                                                 {key::EqGain2, "EQ Gain 2", "dB", -24, 24, 0}}};

    std::array<WaveSlotRecord, kWaveSlots> wave_slots;
    std::array<OscillatorRecord, kOscillators> oscillators;
    std::array<FilterRecord, 2> filters;
    std::int32_t filter_routing = 0;
    bool filter_link = false;
    EffectRecords effects;
    std::array<ModulatorRecord, kModulators> modulators{
        {ModulatorRecord(0), ModulatorRecord(1), ModulatorRecord(2), ModulatorRecord(3)}};
    std::array<XformRecord, kXforms> xforms{{XformRecord(0), XformRecord(1), XformRecord(2), XformRecord(3)}};
    std::array<MatrixList, kModDestinationCount> matrix;

    std::int32_t fixed_note = 48;
    bool fixed_pitch = false;
    float bend_range = 1.0f / 6.0f;   // octaves
    // Read by the audio thread when it applies a unison or phaser key, which
    // host automation may do at any time.
    std::atomic<std::int32_t> unison_voices{1};
    std::array<std::atomic<bool>, kOscillators> osc_unison{true, true};
    std::atomic<bool> phaser_polarity{true};
    std::int32_t voice_mode = 0;
    bool oversampling = false;
    bool effects_on = true;

    double sample_rate = 44100.0;
    StateMap init_state;
    std::string preset_folder = "/";
    std::string preset_name = "INIT";
    bool preset_modified = false;
    // The preset library's index, shared by every instance of the process.
    std::shared_ptr<Database> database = Database::shared();
    // COM for the shell calls of the editor (Explorer), shared the same way.
    std::shared_ptr<platform::ComApartment> com = platform::ComApartment::shared();

    // Parameters the host changed (automation, its own controls), marked on
    // any thread for the editor to follow on its tick.
    qor::adapter::ChangedIds<key::kCount> host_changes;

    // What the first editor of this instance decoded (its skin), kept while
    // the instance lives, so that closing and reopening the editor is quick.
    std::shared_ptr<const void> kept_for_editor;

    // Editor preferences, not part of the sound.
    bool shape_editor_toggle_a = false;
    bool shape_editor_toggle_b = false;
    std::int32_t grid_divisions_x = 4;
    std::int32_t grid_divisions_y = 4;

private:
    std::vector<qor::Parameter*> params_;
    std::array<qor::Parameter*, key::kCount> by_key_{};

    std::vector<qor::Event> events_;
    std::size_t next_event_ = 0;   // the first event not yet dispatched
    boost::container::flat_set<std::uint32_t> pending_ids_;
    boost::container::flat_set<std::uint32_t> processing_ids_;
    // The editor's share of the ids above, exchanged with them.
    boost::container::flat_set<std::uint32_t> pending_edits_;
    boost::container::flat_set<std::uint32_t> processing_edits_;
    platform::ExclusiveLock param_lock_;
    platform::ExclusiveLock command_lock_;
    boost::container::flat_set<std::uint8_t> pending_commands_;
    boost::container::flat_set<std::uint8_t> processing_commands_;
    std::uint64_t matrix_dirty_ = 0;   // destinations to hand to the engine; under command_lock
    WavetableHandover wave_tables_;     // under command_lock
    LineMemoryHandover line_memory_;    // under command_lock

    HalfBandDecimator decimator_;
    std::array<float, 2 * Synth::kBlockFrames> out_block_{};
    std::array<float, 4 * Synth::kBlockFrames> oversampled_block_{};
    std::uint8_t out_pos_ = Synth::kBlockFrames;
    bool oversampling_active_ = false;   // the audio thread's copy of oversampling
    std::int64_t engine_rate_ = 44100;
    float master_gain_ = 1.0f;
};

template <class T>
void Plugin::process(std::span<const qor::AudioBus<T>>, std::span<qor::AudioBus<T>> outputs,
                     std::uint32_t frames) {
    platform::ScopedFlushToZero flush_to_zero;
    apply_pending();

    const qor::TransportInfo t = host->transport();
    const float tempo = t.tempo_valid && t.tempo >= 0.0f ? t.tempo : -1.0f;
    const double beats = t.playing && t.beats_valid ? t.position_beats : -1.0;
    synth.begin_block(oversampling_active_ ? frames * 2 : frames, tempo, beats);

    T* left = outputs[0].channels[0];
    T* right = outputs[0].channels[1];
    std::uint32_t pos = 0;
    for (;;) {
        while (next_event_ < events_.size() && events_[next_event_].time <= pos + 8) dispatch(events_[next_event_++]);
        if (pos >= frames) break;
        if (out_pos_ == Synth::kBlockFrames) refill_out_block();
        const std::uint32_t n = std::min<std::uint32_t>(frames - pos, Synth::kBlockFrames - out_pos_);
        for (std::uint32_t i = 0; i < n; ++i) {
            left[pos + i] = static_cast<T>(master_gain_ * out_block_[2 * (out_pos_ + i)]);
            right[pos + i] = static_cast<T>(master_gain_ * out_block_[2 * (out_pos_ + i) + 1]);
        }
        out_pos_ = static_cast<std::uint8_t>(out_pos_ + n);
        pos += n;
    }
}

} // namespace Morvane

// The plug-in's editor (editor/editor.h), named here so that every adapter of
// the plug-in is the variant with the editor; a translation unit that
// instantiates one includes the editor's header.
namespace Morvane {
class Editor;
}
template <>
struct qor::adapter::EditorFor<Morvane::Plugin> {
    using type = Morvane::Editor;
};
