#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/effects/chorus.h"
#include "engine/effects/delay.h"
#include "engine/effects/distortion.h"
#include "engine/effects/effect_chain.h"
#include "engine/effects/equalizer.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/voices/mono_voice.h"
#include "engine/parameter_smoother.h"
#include "engine/effects/phaser.h"
#include "engine/random.h"
#include "engine/effects/reverb.h"
#include "engine/modulators/shape_point.h"
#include "engine/signal_bound.h"
#include "engine/synth_settings.h"
#include "engine/voices/voice_group.h"
#include "framework/voices/mono_legato_voice_manager.h"
#include "framework/voices/mono_retrigger_voice_manager.h"
#include "framework/voices/poly_voice_manager.h"

namespace Morvane {

// The sound engine. It renders audio in sub-blocks of 16 stereo frames and
// never allocates while rendering: everything it needs is allocated with it,
// except the delay lines of its effects and comb filters. An engine made
// with LineAllocation::OnDemand allocates those itself: the reverb's and the
// delay's when first switched on, the others with it, and all of them again
// when the rate or a filter type needs them; one made with
// LineAllocation::Lent runs them on memory its owner lends it (lend_lines)
// and then never allocates, resizes or frees any.
// Besides the DSP state it keeps a record of every setting it was handed
// (settings()), in the units it received them.
class Synth {
public:
    static constexpr int kBlockFrames = 16;
    static constexpr int kPolyVoices = 8;
    using Effect = SynthSettings::Effect;
    using MonoVoice = Morvane::MonoVoice;

    // One polyphonic voice: a lane of one of the two voice groups.
    struct Voice {
        Synth* engine = nullptr;
        VoiceGroup* group = nullptr;
        std::uint8_t lane = 0;
        std::uint8_t key = 0xFF;

        void set_pitch(float octaves);
        void set_mono_pitch(float octaves);
        void note_on(std::uint8_t note, std::uint8_t velocity);
        void release();
        float detune();
    };

    // One note or controller input, kept for inspection.
    struct InputRecord {
        enum Kind : std::uint8_t { NoteOn, NoteOff, Sustain, AllNotesOff, ChannelPressure,
                                   PolyPressure, ModWheel, PitchBend };
        Kind kind;
        std::uint8_t key;
        std::uint8_t value;
        float amount;
        std::uint64_t block;   // sub-blocks rendered before the input arrived
    };
    static constexpr int kInputLogSize = 64;

    // What runs on delay lines: one memory each, the comb lines of a filter
    // shared by the two voice groups and the mono voice.
    enum class Lines : std::uint8_t { Chorus, Reverb, Delay, Filter1Combs, Filter2Combs };
    static constexpr int kLineKinds = 5;

    explicit Synth(LineAllocation lines = LineAllocation::OnDemand);
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    void set_sample_rate(std::int64_t rate);
    // The floats a kind of lines takes at a rate.
    static std::size_t line_floats(Lines lines, std::int64_t rate);
    // Lends silent memory (empty: none) to what runs on these lines, which
    // starts from silence. The engine is heard through them only while the
    // memory holds line_floats at its rate: memory for a coming rate may
    // arrive first, the rate change right after it. Pointer stores and what
    // starting from silence costs: for the audio thread too. The owner keeps
    // the memory alive until it lends another.
    void lend_lines(Lines lines, std::span<float> memory);
    void reset();
    // Puts the engine's random stream back where a fresh engine's starts, so
    // that a render can be repeated sample for sample.
    void restart_random() { random_.restart(); }
    // A tempo below 1 BPM counts as 120; a negative position leaves the
    // song-locked LFOs running free for the block.
    void begin_block(std::uint32_t frames, float tempo_bpm, double song_position_beats);
    void render_block(float* out);   // 16 interleaved stereo frames

    // Note and controller input.
    void note_on(std::uint8_t key, std::uint8_t velocity);
    void note_off(std::uint8_t key);
    void sustain(bool down);
    void all_notes_off();
    void channel_pressure(float value);
    void poly_pressure(std::uint8_t key, std::uint8_t value);
    void set_mod_wheel(float value);
    void set_pitch_bend(float value);
    void set_voice_mode(std::int32_t mode);

    // Oscillators and wave slots. A noise slot plays the noise core; any other
    // plays its wavetable.
    //
    // Builds the slot's table from its 2048-sample cycle right here, which
    // takes a while and allocates the first time: for callers without a
    // real-time thread. The plug-in builds tables on its editing thread and
    // hands them over with set_wavetable instead.
    void set_waveform(int slot, const WaveformSamples& samples, bool noise);
    // Makes the slot play a complete table (null: the silent one) in one
    // pointer store. The caller keeps it alive and unchanged while the slot
    // plays it.
    void set_wavetable(int slot, const Wavetable* table);
    // Noise or the table; a noise B wave of an "FM" oscillator is brown.
    void set_wave_noise(int slot, bool noise);
    void set_wave_phase(int slot, float start_phase, bool reset_phase);
    void set_wave_ratio(int slot, float ratio);
    void set_wave_follows_pitch(int slot, bool on);
    void set_wave_follows_phase(int slot, bool on);
    void set_osc_enabled(int osc, bool on);
    void set_osc_bypass_filters(int osc, bool on);
    void set_osc_window_sync(int osc, bool on);
    void set_xmod_mode(int osc, std::int32_t mode);
    void set_osc_xmod(int osc, float amount);
    void set_osc_level(int osc, float level);
    void set_noise_highpass(int osc, bool on);
    void set_noise_lowpass(int osc, bool on);
    void set_noise_color(int osc, float coefficient);
    void set_unison(std::int32_t voices, float detune, float stereo, std::uint16_t switches);

    // Filters and voice.
    void set_filter_type(int filter, std::uint8_t type);   // 255: filter off
    void set_filter_cutoff(int filter, float octaves);
    void set_filter_resonance(int filter, float amount);
    void set_filter_offset(float octaves);
    void set_filter_balance(float balance);
    void set_filter_routing(std::int32_t mode);
    void set_filter_link(bool on);
    void set_glide(float coefficient);
    void set_tune(float octaves);
    void set_voice_pan(float pan);
    void set_fixed_pitch(bool on, float note_octaves);
    void set_bend_range(float octaves);
    void set_macro_x(float level);
    void set_macro_y(float level);

    // Modulators, Xforms and matrix.
    void set_mod_type(int slot, std::int32_t type);
    void set_mod_amount(int slot, float amount);
    void set_mod_rate(int slot, float factor);
    void set_envelope_attack(int slot, float seconds);
    void set_envelope_decay(int slot, float seconds);
    void set_envelope_sustain(int slot, float level);
    void set_envelope_release(int slot, float seconds);
    void set_envelope_curves(int slot, float attack_curve, float decay_curve);
    void set_lfo_waveform(int slot, std::int32_t shape);
    void set_lfo_rate_mode(int slot, std::int32_t mode);
    // Below 0.999 the LFO restarts at phase at every voice start; from 0.999
    // up it runs free and keeps its start phase.
    void set_lfo_start_phase(int slot, float phase);
    void set_mod_unipolar(int slot, bool on);
    void set_lfo_global(int slot, bool on);
    void set_lfo_shape(int slot, std::span<const ShapePoint> points);
    void set_mseg_shape(int slot, std::span<const ShapePoint> points);
    void set_xform_source(int slot, std::uint8_t source);
    void set_xform_amplitude(int slot, float amplitude);
    void set_xform_smoothing(int slot, float seconds);
    void set_xform_curve(int slot, std::span<const ShapePoint> points, bool bipolar_input,
                         bool bipolar_output);
    // Keeps the first eight entries with a non-zero amount.
    void set_matrix(int destination, std::span<const MatrixEntry> entries);

    // Effects.
    //
    // Gives an effect of an OnDemand engine the memory it runs in (megabytes
    // for the reverb and the delay), so that switching it on later allocates
    // nothing; nothing when it has it already, or when its lines are lent.
    void prepare_effect(Effect effect);
    // Switching on an effect that was not prepared prepares it here.
    void set_effect_enabled(Effect effect, bool on);
    void set_effects_master(bool on);
    void set_distortion_type(std::int32_t type);
    void set_distortion_drive(float drive);
    void set_distortion_output(float log2_gain);
    void set_phaser_frequency(float octaves);
    void set_phaser_feedback(float feedback, float mix);
    void set_chorus_rate(float log2_hz);
    void set_chorus_depth(float log2_seconds);
    void set_chorus_mix(float mix);
    void set_chorus_shape(std::int32_t shape);
    void set_chorus_two_voices(bool on);
    void set_reverb_size(float size);
    void set_reverb_time(float log2_seconds);
    void set_reverb_color(float hz);
    void set_reverb_mix(float mix);
    void set_reverb_diffusion(bool on);
    void set_delay_factor(float factor);
    void set_delay_color(float hz);
    void set_delay_feedback(float feedback);
    void set_delay_mix(float mix);
    void set_delay_mode(std::int32_t mode);
    void set_delay_time_base(std::int32_t base);
    void set_eq_frequency(int band, float octaves);
    void set_eq_q(int band, float q);
    void set_eq_gain(int band, float log2_gain);
    void set_eq_type(int band, std::int32_t type);

    // The level that the master gain after the engine takes to +24 dBFS
    // (engine/signal_bound.h): the voices' sum and every effect's output are
    // held to it. Never below kOutputBound, which it is until set.
    void set_signal_bound(float level);
    float signal_bound() const { return signal_bound_; }

    // Inspection.
    const SynthSettings& settings() const { return settings_; }
    float pitch_base() const { return shared_.pitch_base; }
    std::uint32_t oversampling_index() const { return oversampling_; }
    const float* global_sources() const { return global_sources_.data(); }
    const VoiceShared& shared() const { return shared_; }
    const VoiceGroup& group(int g) const { return *groups_[g]; }
    const Voice& voice(int v) const { return voices_[v]; }
    const MonoVoice& mono_voice() const { return *mono_; }
    const EffectChain& effect_chain() const { return effects_; }
    // The processor behind an effect, as the chain's entries hold it.
    const void* effect_processor(Effect effect) const;
    bool lane_sounding(int voice) const;
    std::int64_t sample_rate() const { return sample_rate_; }
    std::uint64_t blocks_rendered() const { return blocks_rendered_; }
    std::uint32_t block_frames() const { return block_frames_; }
    std::uint64_t resets() const { return resets_; }
    // Inputs since the last clear, oldest first; recording stops when full.
    std::span<const InputRecord> recent_inputs() const { return {input_log_.data(), input_count_}; }
    void clear_input_log() { input_count_ = 0; }

private:
    void record(InputRecord::Kind kind, std::uint8_t key, std::uint8_t value, float amount);
    void start_poly_lane(Voice& voice, std::uint8_t velocity);
    void rebuild_routing();
    void update_rate_bases();
    void update_lfo_timing(float tempo_bpm, double song_position_beats);
    void renormalise_lfos();
    void place_global_modulators();
    void update_xform_coefficients();
    void update_unison();
    void update_noise_colour(int osc);
    void assemble_effects();
    void apply_smoothed();
    template <class F> void for_each_bank(F&& f);
    bool poly_mode() const { return settings_.voice_mode == 2; }
    ModValue& value(ModDestination d) { return shared_.values[static_cast<int>(d)]; }

    // The drawn shapes of the four slots, shared by every voice.
    struct Shapes {
        std::array<Shape, 4> mseg, xlfo, xform;
    };

    SynthSettings settings_;
    // Detunes, "Random" values, random LFOs and noise: this engine's alone.
    RandomStream random_;
    std::unique_ptr<WavetableSlot[]> slots_;
    std::array<std::unique_ptr<Wavetable>, kWavetableSlots> tables_;   // built by set_waveform
    std::unique_ptr<Shapes> shapes_;
    GlobalModulators global_mods_;
    VoiceShared shared_;
    std::array<float, kSourceArraySize> global_sources_{};
    std::array<std::unique_ptr<VoiceGroup>, 2> groups_;
    std::array<Voice, kPolyVoices> voices_{};
    std::unique_ptr<MonoVoice> mono_;
    qor::PolyVoiceManager<Voice> poly_manager_;
    std::optional<qor::MonoRetriggerVoiceManager<MonoVoice>> retrigger_manager_;
    std::optional<qor::MonoLegatoVoiceManager<MonoVoice>> legato_manager_;
    qor::IVoiceManager* mono_manager_ = nullptr;
    ParameterSmoother smoother_;
    float bend_current_ = 0.0f, bend_target_ = 0.0f;
    float wheel_current_ = 0.0f, wheel_target_ = 0.0f;
    float controller_coefficient_ = 1.0f;
    float alternate_ = 0.5f;   // engine-wide, flips at every poly voice start
    std::uint32_t oversampling_ = 0;
    std::array<float, 4> mod_rate_factor_{1.0f, 1.0f, 1.0f, 1.0f};
    float tempo_ = 120.0f;
    float signal_bound_ = kOutputBound;
    bool routing_dirty_ = true;
    // The effects read their modulated values from shared_.values and the
    // global sources, so they are built after both.
    Distortion distortion_{shared_.values.data()};
    Phaser phaser_{shared_.values.data()};
    Chorus chorus_;
    Reverb reverb_;
    Delay delay_;
    Equalizer equalizer_{shared_.values.data()};
    EffectChain effects_;
    std::int64_t sample_rate_ = 48000;
    std::uint64_t blocks_rendered_ = 0;
    std::uint32_t block_frames_ = 0;
    std::uint64_t resets_ = 0;
    std::array<InputRecord, kInputLogSize> input_log_{};
    std::size_t input_count_ = 0;
};

} // namespace Morvane
