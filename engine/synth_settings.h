/*
 * Stores the synth's settings as one plain value with usable defaults. The Synth setters write the
 * requested value here and put the form the engine runs on, with fallbacks applied, into shared
 * state. Out-of-range types, modes or sources can therefore appear here, and readers must check
 * them before using them as an index. Point lists have fixed capacity and inline storage, so
 * storing points does not allocate.
 */
#pragma once

#include <array>
#include <cstdint>

#include <boost/container/static_vector.hpp>

#include "engine/modulators/mod_matrix.h"
#include "engine/modulators/shape_point.h"
#include "engine/oscillators/waveform_render.h"

namespace Morvane {

// Every value the plug-in core hands to the engine, already in engine units
// (octaves for pitches and cutoffs, seconds for times, 0..1 for levels).
inline constexpr int kMaxShapePoints = 256;
using ShapePointList = boost::container::static_vector<ShapePoint, kMaxShapePoints>;

// A large object: four modulators with two point lists each and four Xforms with one make 12
// lists, room for 3072 points held inside the struct. Take care when copying it or placing it on
// the stack.
struct SynthSettings {
    struct WaveSlot {
        bool noise = false;
        float start_phase = 0.0f;
        bool reset_phase = true;
        float ratio = 1.0f;
        bool follows_osc_pitch = false;
        bool follows_osc_phase = false;
    };
    struct Oscillator {
        bool enabled = false;
        bool bypass_filters = false;
        bool window_sync = false;
        std::int32_t xmod_mode = 0;
        float xmod = 0.0f;
        float level = 0.0f;
        bool noise_highpass = false;
        bool noise_lowpass = false;
        // For x of zero or more the coefficient stays below 1; x = 1 gives 0.5.
        float noise_color = 0.0f;   // one-pole coefficient x / (1 + x)
    };
    struct Filter {
        std::uint8_t type = 255;   // 255: off
        float cutoff = 0.0f;       // log2 domain
        float resonance = 0.0f;
    };
    struct Modulator {
        // Kept as received; Synth treats values outside 0 to 3 as an ADSR.
        std::int32_t type = 0;
        float amount = 1.0f;
        // A speed factor, where 2 is twice as fast. Synth uses 1 in place of values that are not
        // positive and finite.
        float rate = 1.0f;
        float attack = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.0f;   // seconds, level
        float attack_curve = 0.5f, decay_curve = 0.5f;
        std::int32_t lfo_shape = 0;
        std::int32_t rate_mode = 1;
        float start_phase = 0.0f;
        // Cleared when the start phase is set to 0.999 or more, in which case start_phase keeps
        // its earlier value.
        bool retrigger = true;
        bool unipolar = false;
        bool global = false;
        ShapePointList lfo_points;    // XLFO loop
        ShapePointList mseg_points;   // MSEG
    };
    struct Xform {
        std::uint8_t source = kNoSource;
        float amplitude = 1.0f;
        // Zero means a coefficient of 1 in update_xform_coefficients.
        float smoothing = 0.0f;   // seconds
        ShapePointList curve;
        bool bipolar_input = false;
        bool bipolar_output = false;
    };
    // Only the first count entries are valid; set_matrix resets count without clearing what lies
    // behind it.
    struct Destination {
        struct Entry {
            std::uint8_t source;
            float amount;   // engine units
        };
        std::array<Entry, kMaxEntriesPerDestination> entries{};
        std::uint8_t count = 0;
    };
    // EffectCount must stay last, as it sizes effect_enabled. The enum is unscoped so its names
    // can index that array directly.
    enum Effect { Distortion, Phaser, Chorus, Reverb, Delay, Eq, EffectCount };

    std::array<WaveSlot, 4> wave_slots{};
    std::array<Oscillator, 2> oscillators{};
    std::array<Filter, 2> filters{};
    std::array<Modulator, 4> modulators{};
    std::array<Xform, 4> xforms{};
    // Indexed by destination number, the same index as the engine's shared values.
    std::array<Destination, kModDestinationCount> matrix{};

    float macro_x = 0.0f, macro_y = 0.0f;
    float filter_offset = 0.0f, filter_balance = 0.0f;
    std::int32_t filter_routing = 0;
    bool filter_link = false;
    float glide = 1.0f, tune = 0.0f, voice_pan = 0.0f;
    std::int32_t unison_voices = 1;
    float unison_detune = 0.0f, unison_stereo = 0.0f;
    std::uint16_t unison_switches = 0;
    bool fixed_pitch = false;
    // A note number divided by 12, so MIDI note 60 is 5.0.
    float fixed_note = 0.0f;   // octaves
    // Two semitones are about 0.167.
    float bend_range = 0.0f;   // octaves
    std::int32_t voice_mode = 0;

    std::array<bool, EffectCount> effect_enabled{};
    bool effects_master = true;
    std::int32_t distortion_type = 0;
    float distortion_drive = 0.0f, distortion_output = 0.0f;
    float phaser_frequency = 0.0f, phaser_feedback = 0.0f, phaser_feedback_mix = 0.0f;
    float chorus_rate = 0.0f, chorus_depth = 0.0f, chorus_mix = 0.0f;
    std::int32_t chorus_shape = 0;
    bool chorus_two_voices = false;
    float reverb_size = 0.0f, reverb_time = 0.0f, reverb_color = 0.0f, reverb_mix = 0.0f;
    bool reverb_diffusion = true;
    float delay_factor = 1.0f, delay_color = 0.0f, delay_feedback = 0.0f, delay_mix = 0.0f;
    std::int32_t delay_mode = 0, delay_time_base = 0;
    std::array<float, 2> eq_frequency{}, eq_q{}, eq_gain{};
    std::array<std::int32_t, 2> eq_type{0, 1};
};

} // namespace Morvane
