// Every setting of a sound in one table: its key, its field, how a state
// stores it, what a load does when it is missing, and how it reaches the
// engine. apply, collect_state, apply_state and set_sample_rate all read it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/default_waves.h"
#include "core/plugin.h"
#include "engine/units.h"

namespace Morvane {

namespace {

// A field's state value and back. Switches are 0 / 1, integers whole floats.
float to_state(bool v) { return v ? 1.0f : 0.0f; }
float to_state(float v) { return v; }
// A float holds whole numbers exactly up to 16777216, so the small ranges in this table pass
// through without rounding.
float to_state(std::int32_t v) { return static_cast<float>(v); }
float to_state(std::uint8_t v) { return static_cast<float>(v); }
// The stored number is the enumerator's own value, so renumbering WaveSource would change what
// existing states mean.
float to_state(WaveSource v) { return static_cast<float>(static_cast<std::int32_t>(v)); }
// Loads the field once and hands the plain value to an overload above. Those for built-in types
// must stay declared before this template, because argument-dependent lookup finds nothing for
// them. Relaxed order gives a whole value but no ordering against other fields.
template <class T> float to_state(const std::atomic<T>& v) { return to_state(v.load(std::memory_order_relaxed)); }

// Any value other than zero switches on, so 0.5 would count as true just as 1 does.
void from_state(bool& field, float v) { field = v != 0.0f; }
void from_state(float& field, float v) { field = v; }
// Drops the fraction towards zero, so 3.9 becomes 3. A value that does not fit the integer is
// undefined behaviour, which is why the row's range has to be enforced before set runs.
void from_state(std::int32_t& field, float v) { field = static_cast<std::int32_t>(v); }
// A float outside the byte's range is undefined here and does not wrap, so the row's bounds must
// stay within 0..255.
void from_state(std::uint8_t& field, float v) { field = static_cast<std::uint8_t>(v); }
// The cast checks nothing; the 0..2 range of the WaveSource row is what limits the numbers that
// arrive here.
void from_state(WaveSource& field, float v) { field = static_cast<WaveSource>(static_cast<std::int32_t>(v)); }
// Converts into a plain local first because the overloads above take a reference to T, not to an
// atomic. The field then changes in one store, and a reader on another thread sees either the old
// value or the finished new one. The relaxed store does not publish writes to other fields, so
// code that needs two fields to agree cannot rely on it.
template <class T> void from_state(std::atomic<T>& field, float v) {
    T plain{};
    from_state(plain, v);
    field.store(plain, std::memory_order_relaxed);
}

// As both bounds of a row this makes the clamp do nothing: whatever number comes in already lies
// between minus and plus infinity.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Row builders; the modifiers below adjust a row where it differs.
constexpr Setting parameter(std::uint32_t key, int count, Setting::ParameterOf p, Setting::Rule apply) {
    // The values are matched to Setting's members by position, so a member added or moved there
    // must be followed in each builder. Members after apply keep their defaults: no read_with key,
    // no accepts, queued on load. Get and set are null because a display row goes through its
    // parameter. The count needs the cast, since an int would be a narrowing error inside braces,
    // and must stay at 255 or below.
    return {key, static_cast<std::uint8_t>(count), Stored::Display, Missing::Keep, Written::Always,
            -kInf, kInf, 0.0f, p, nullptr, nullptr, apply};
}
// A missing key and a bad one are treated differently: without its key LfoRateMode becomes 1, its
// fallback, while a stored 6 is outside 0..5 and fails the load. The fallback itself may lie
// outside the range, as the Xform source's does.
constexpr Setting integer(std::uint32_t key, int count, int lo, int hi, int fallback, Setting::Get get,
                          Setting::Set set, Setting::Rule apply) {
    // The bounds are kept as floats, the form in which a state value arrives, so it can be
    // compared without another conversion.
    return {key, static_cast<std::uint8_t>(count), Stored::Integer, Missing::Fallback, Written::Always,
            static_cast<float>(lo), static_cast<float>(hi), static_cast<float>(fallback), nullptr, get, set, apply};
}
// The fallback decides what a state without the key sounds like: OscOn and EffectsOn come up on,
// FilterLink and DelayOn off. Changing one changes how such states load.
constexpr Setting flag(std::uint32_t key, int count, bool fallback, Setting::Get get, Setting::Set set,
                       Setting::Rule apply) {
    // The switch goes into the row in its stored form, so a fallback of true becomes 1 and reaches
    // set by the same route as a loaded value.
    return {key, static_cast<std::uint8_t>(count), Stored::Flag, Missing::Fallback, Written::Always,
            0.0f, 1.0f, fallback ? 1.0f : 0.0f, nullptr, get, set, apply};
}
// Out-of-range values are pulled in and do not fail the load: a WavePhase of 400 becomes 360.
// Nothing here compares the fallback with lo and hi, so the row has to choose one inside them.
constexpr Setting number(std::uint32_t key, int count, float lo, float hi, float fallback, Setting::Get get,
                         Setting::Set set, Setting::Rule apply) {
    // The bounds are in the unit of the field, not of a parameter: BendRange is in octaves, so its
    // 1/6 is two semitones.
    return {key, static_cast<std::uint8_t>(count), Stored::Number, Missing::Fallback, Written::Always,
            lo, hi, fallback, nullptr, get, set, apply};
}

// Each modifier takes a copy, changes it and returns it through the comma operator, so calls can
// be nested around a builder and still be evaluated at compile time. They touch separate members
// and can be nested in any order, except that with_fallback and kept_when_missing both set the
// missing rule and the outer one wins.
constexpr Setting written(Setting s, Written w) { return s.written = w, s; }
// Needed on each rule that reads engine_rate_, or the engine would keep a value worked out for the
// old rate. A glide of 100 ms gives 1 / (48000 * 0.1 * 0.0625 + 0.52), about 0.0033, at 48 kHz,
// but about 0.0017 at 96 kHz.
constexpr Setting rate_dependent(Setting s) { return s.rate_dependent = true, s; }
// Goes with the rules that call modulated() or modulated_display; a new rule of that kind needs
// the mark too. With a filter offset of 7 and a modulation offset of 5, the rule sends 12 / 12 *
// 0.5 = 0.5.
constexpr Setting follows_modulation(Setting s) { return s.follows_modulation = true, s; }
// For a row that shares its rule with another, as Filter1Type does with Filter1On. The rule reads
// both fields when it runs, so one queued key brings both to the engine. The row keeps its own
// rule for changes made outside a load. The sibling must stay queued, or neither field would
// arrive after a load.
constexpr Setting queued_by_sibling(Setting s) { return s.queued_on_load = false, s; }
// Turns off the fallback that integer, flag and number set up. The fallback number stays in the
// row but no longer stands in for a missing key, so BendRange holds its current value and not 1/6.
constexpr Setting kept_when_missing(Setting s) { return s.missing = Missing::Keep, s; }
// This gate comes before the fallback: a state that has FixedPitchOn but no FixedNote leaves the
// switch untouched and does not reset it to false.
constexpr Setting read_with(Setting s, std::uint32_t key) { return s.read_with = key, s; }
// A parameter whose missing key takes a fallback, its display value clamped to lo..hi.
constexpr Setting with_fallback(Setting s, float lo, float hi, float fallback) {
    // The builder for parameters sets Keep, so without this line the fallback below would have no
    // effect.
    s.missing = Missing::Fallback;
    // The bounds are in the stored unit. An envelope attack of -5 ms is raised to 0, while the
    // smoothing row, stored in seconds, has 0..10. VoicePan passes infinities because it wants
    // only the fallback.
    s.lo = lo;
    s.hi = hi;
    s.fallback = fallback;
    return s;
}
// Changes how the value is stored but leaves the parameter and the rule in place. The smoothing
// row becomes a Number with both functions replaced. The sustain row stays Display and replaces
// only get: its null set leaves loading to the parameter, while saving adds the modulation offset.
constexpr Setting stored_as(Setting s, Stored stored, Setting::Get get, Setting::Set set) {
    s.stored = stored;
    s.get = get;
    s.set = set;
    return s;
}

// A millisecond parameter in seconds, chosen so that loading them gives the
// parameter's value again: a plain division can land where the way back picks
// a neighbouring value, and every save and load would move the setting.
float seconds_that_load_back(const qor::Parameter& ms) {
    // 0.001 has no exact binary form, so the product can land a rounding step away from the true
    // quotient.
    const float seconds = ms.display() * 0.001f;
    // Repeats the way back: the same multiplication by 1000 as in the smoothing row's set, then
    // conversion and clamping. The two factors must change together, or this tests a path that
    // loading does not take. The comparison is exact on purpose, because a tolerance would let the
    // value creep with each save.
    const auto loads_back = [&](float s) { return ms.clamp(ms.from_display(s * 1000.0f)) == ms.get(); };
    if (loads_back(seconds)) return seconds;
    // The search moves outwards from the plain result in both directions, since rounding can miss
    // on either side.
    float down = seconds, up = seconds;
    // Tries at most eight neighbours, nearest first, so the stored time barely moves: around 0.3 s
    // one step is about 0.00000003 s, and four steps about 0.00000012 s.
    for (int step = 0; step < 4; ++step) {
        // The infinities only give the direction. Both arguments must be floats, because with a
        // double the step would be a double's, far too small to change the float it is stored in.
        down = std::nextafter(down, -INFINITY);
        up = std::nextafter(up, INFINITY);
        // The lower neighbour is tested first, so it wins when both at the same distance load
        // back.
        for (float candidate : {down, up})
            if (loads_back(candidate)) return candidate;
    }
    // With no match in reach the plain result is stored, and loading it may then give a
    // neighbouring parameter value.
    return seconds;
}

} // namespace

// The field a row reads and writes, for the index i of its run.
#define FIELD(expr)                                                                                         \
    [](Plugin& p, [[maybe_unused]] int i) { return to_state(expr); },                                       \
        [](Plugin& p, [[maybe_unused]] int i, float v) { from_state(expr, v); }
// The return type is spelled out because a deduced one would drop the reference and yield a copy,
// so writes would miss the plug-in's parameter.
#define PARAM(expr) [](Plugin& p, [[maybe_unused]] int i) -> qor::Parameter& { return expr; }
// The lambda captures nothing, which lets it convert to the plain function pointer in Setting; the
// body can use only p, i and names that need no capture. A comma in the body must sit inside round
// brackets, as in a call's arguments, since braces do not stop the preprocessor from splitting the
// macro's argument there.
#define RULE(body) [](Plugin& p, [[maybe_unused]] int i) { body; }

// The span refers to a static table, so it stays valid after the call and repeated calls return
// the same rows. Other code may keep pointers to them, as setting_at does.
std::span<const Setting> Plugin::settings() {
    using SE = SynthSettings;
    using units::log2_hz_to_cutoff;
    using units::log2_ms_to_log2_seconds;
    // The modulated display value: the rules that follow a host's modulation.
    static constexpr auto modulated_display = [](const qor::Parameter& q) { return q.to_display(q.modulated()); };
    // Static, so that the rules' lambdas can use it without a capture.
    static constexpr auto filter_type = [](Plugin& p, int f) {
        // On and type share one engine value, with 255 for off. A filter that is on with type 3
        // sends 3; switched off it sends 255, yet the type field still holds 3 for when it comes
        // back on. Types end at 9, so none can be mistaken for off.
        p.synth.set_filter_type(f, p.filters[f].on ? static_cast<std::uint8_t>(p.filters[f].type) : 255);
    };
    // Switch and note go to the engine in one call, so the rows for both use this and either
    // change sends the current pair.
    static constexpr auto fixed_pitch = [](Plugin& p) {
        // Converts semitones to octaves: note 48 gives 4.0 and note 54 gives 4.5. The cast comes
        // before the division, since integer division would turn 4.5 into 4.
        p.synth.set_fixed_pitch(p.fixed_pitch, static_cast<float>(p.fixed_note) / 12.0f);
    };

    // FIELD expands to two arguments, get and set, which is why the calls below look one short. A
    // null rule does not mean a field is unheard: the wave source reaches the engine through the
    // WaveWaveform rule, which reads it to switch noise. Rows that need a member without a
    // modifier are built in a lambda called on the spot. Some rules reverse a control: the EQ Q
    // rows send 4 - 3.9 * value, so 0 gives 4.0 and 1 gives 0.1.
    static constexpr Setting kTable[] = {
        parameter(key::MacroX, 1, PARAM(p.macro_x), RULE(p.synth.set_macro_x(p.macro_x.normalized()))),
        parameter(key::MacroY, 1, PARAM(p.macro_y), RULE(p.synth.set_macro_y(p.macro_y.normalized()))),

        // Wave slots: two per oscillator, A then B.
        integer(key::WaveWaveform, kWaveSlots, 0, kDrawnWaveform, 0, FIELD(p.wave_slots[i].waveform),
                // The table was built on the editing thread; here it is only swapped in.
                RULE({
                    p.wave_tables_.hand_over(i, p.synth);
                    p.synth.set_wave_noise(i, p.wave_slots[i].source == WaveSource::RandomTable);
                })),
        integer(key::WaveSource, kWaveSlots, 0, 2, 0, FIELD(p.wave_slots[i].source), nullptr),
        integer(key::WaveHarmonics, kWaveSlots, 0, 5, 1, FIELD(p.wave_slots[i].harmonics_setting), nullptr),
        number(key::WavePhase, kWaveSlots, 0.0f, 360.0f, 0.0f, FIELD(p.wave_slots[i].phase),
               RULE(p.synth.set_wave_phase(i, p.wave_slots[i].phase / 360.0f, p.wave_slots[i].phase < 359.0f))),
        number(key::WaveRatio, kWaveSlots, 0.0f, 32.0f, 1.0f, FIELD(p.wave_slots[i].ratio),
               RULE(p.synth.set_wave_ratio(i, p.wave_slots[i].ratio))),
        flag(key::WaveFollowsPitch, kWaveSlots, false, FIELD(p.wave_slots[i].follows_osc_pitch),
             RULE(p.synth.set_wave_follows_pitch(i, p.wave_slots[i].follows_osc_pitch))),
        flag(key::WaveFollowsPhase, kWaveSlots, false, FIELD(p.wave_slots[i].follows_osc_phase),
             RULE(p.synth.set_wave_follows_phase(i, p.wave_slots[i].follows_osc_phase))),

        // Oscillators.
        parameter(key::OscXMod, kOscillators, PARAM(p.osc_xmod[i]),
                  RULE(p.synth.set_osc_xmod(i, p.osc_xmod[i].normalized()))),
        integer(key::OscXModMode, kOscillators, 0, 3, 0, FIELD(p.oscillators[i].xmod_mode),
                RULE(p.synth.set_xmod_mode(i, p.oscillators[i].xmod_mode))),
        parameter(key::OscAmp, kOscillators, PARAM(p.osc_amp[i]),
                  RULE(p.synth.set_osc_level(i, p.osc_amp[i].normalized()))),
        flag(key::OscBypassFilters, kOscillators, false, FIELD(p.oscillators[i].bypass_filters),
             RULE(p.synth.set_osc_bypass_filters(i, p.oscillators[i].bypass_filters))),
        written(flag(key::NoiseHighpass, kOscillators, false, FIELD(p.oscillators[i].noise_highpass),
                     RULE(p.synth.set_noise_highpass(i, p.oscillators[i].noise_highpass))),
                Written::WithNoiseWave),
        written(flag(key::NoiseLowpass, kOscillators, false, FIELD(p.oscillators[i].noise_lowpass),
                     RULE(p.synth.set_noise_lowpass(i, p.oscillators[i].noise_lowpass))),
                Written::WithNoiseWave),
        rate_dependent(written(number(key::NoiseColor, kOscillators, 20.0f, 22000.0f, 1000.0f,
                                      FIELD(p.oscillators[i].noise_color), RULE({
                                          const float x = std::numbers::pi_v<float> * p.oscillators[i].noise_color /
                                                          static_cast<float>(p.engine_rate_);
                                          p.synth.set_noise_color(i, x / (1.0f + x));
                                      })),
                               Written::WithNoiseWave)),

        // Filters.
        flag(key::Filter1On, 1, false, FIELD(p.filters[0].on), RULE(filter_type(p, 0))),
        queued_by_sibling(integer(key::Filter1Type, 1, 0, 9, 0, FIELD(p.filters[0].type), RULE(filter_type(p, 0)))),
        rate_dependent(parameter(key::Filter1Cutoff, 1, PARAM(p.filter1_cutoff),
                                 RULE(p.synth.set_filter_cutoff(0, log2_hz_to_cutoff(p.filter1_cutoff.get()))))),
        parameter(key::Filter1Q, 1, PARAM(p.filter1_q), RULE(p.synth.set_filter_resonance(0, p.filter1_q.normalized()))),
        flag(key::Filter2On, 1, false, FIELD(p.filters[1].on), RULE(filter_type(p, 1))),
        queued_by_sibling(integer(key::Filter2Type, 1, 0, 9, 0, FIELD(p.filters[1].type), RULE(filter_type(p, 1)))),
        rate_dependent(parameter(key::Filter2Cutoff, 1, PARAM(p.filter2_cutoff),
                                 RULE(p.synth.set_filter_cutoff(1, log2_hz_to_cutoff(p.filter2_cutoff.get()))))),
        parameter(key::Filter2Q, 1, PARAM(p.filter2_q), RULE(p.synth.set_filter_resonance(1, p.filter2_q.normalized()))),
        integer(key::FilterRouting, 1, 0, 2, 0, FIELD(p.filter_routing),
                RULE(p.synth.set_filter_routing(p.filter_routing))),
        flag(key::FilterLink, 1, false, FIELD(p.filter_link), RULE(p.synth.set_filter_link(p.filter_link))),
        // Half the offset each way: the filters sit at cutoff minus and plus it.
        follows_modulation(parameter(key::FilterOffset, 1, PARAM(p.filter_offset),
                  RULE(p.synth.set_filter_offset(p.filter_offset.modulated() / 12.0f * 0.5f)))),
        parameter(key::FilterBalance, 1, PARAM(p.filter_balance),
                  RULE(p.synth.set_filter_balance(p.filter_balance.normalized()))),

        // Modulators.
        integer(key::ModType, kModulators, 0, 3, 0, FIELD(p.modulators[i].type),
                RULE(p.synth.set_mod_type(i, p.modulators[i].type))),
        parameter(key::ModAmp, kModulators, PARAM(p.modulators[i].amp),
                  RULE(p.synth.set_mod_amount(i, p.modulators[i].amp.normalized()))),
        written(with_fallback(parameter(key::ModAttack, kModulators, PARAM(p.modulators[i].attack),
                                        RULE(p.synth.set_envelope_attack(i, p.modulators[i].attack.display() * 0.001f))),
                              0.0f, 100000.0f, 0.0f),
                Written::WithAdsr),
        written(with_fallback(parameter(key::ModDecay, kModulators, PARAM(p.modulators[i].decay),
                                        RULE(p.synth.set_envelope_decay(i, p.modulators[i].decay.display() * 0.001f))),
                              0.0f, 100000.0f, 0.0f),
                Written::WithAdsr),
        // Stored with the host's modulation offset included.
        written(follows_modulation(stored_as(with_fallback(parameter(key::ModSustain, kModulators, PARAM(p.modulators[i].sustain),
                                                  RULE(p.synth.set_envelope_sustain(
                                                      i, p.modulators[i].sustain.normalized()))),
                                        0.0f, 100.0f, 100.0f),
                          Stored::Display,
                          [](Plugin& p, int i) { return modulated_display(p.modulators[i].sustain); }, nullptr)),
                Written::WithAdsr),
        written(with_fallback(parameter(key::ModRelease, kModulators, PARAM(p.modulators[i].release),
                                        RULE(p.synth.set_envelope_release(i, p.modulators[i].release.display() * 0.001f))),
                              0.0f, 100000.0f, 0.0f),
                Written::WithAdsr),
        written(number(key::ModAttackCurve, kModulators, 0.0f, 1.0f, 0.5f, FIELD(p.modulators[i].attack_curve),
                       RULE(p.synth.set_envelope_curves(i, p.modulators[i].attack_curve, p.modulators[i].decay_curve))),
                Written::WithAdsr),
        queued_by_sibling(written(
            number(key::ModDecayCurve, kModulators, 0.0f, 1.0f, 0.5f, FIELD(p.modulators[i].decay_curve),
                   RULE(p.synth.set_envelope_curves(i, p.modulators[i].attack_curve, p.modulators[i].decay_curve))),
            Written::WithAdsr)),
        follows_modulation(parameter(key::ModRate, kModulators, PARAM(p.modulators[i].rate),
                  RULE(p.synth.set_mod_rate(i, modulated_display(p.modulators[i].rate))))),
        rate_dependent(integer(key::LfoRateMode, kModulators, 0, 5, 1, FIELD(p.modulators[i].rate_mode),
                               RULE(p.synth.set_lfo_rate_mode(i, p.modulators[i].rate_mode)))),
        number(key::LfoStartPhase, kModulators, 0.0f, 1.0f, 0.0f, FIELD(p.modulators[i].start_phase),
               RULE(p.synth.set_lfo_start_phase(i, p.modulators[i].start_phase))),
        integer(key::LfoShape, kModulators, 0, 5, 0, FIELD(p.modulators[i].lfo_shape),
                RULE(p.synth.set_lfo_waveform(i, p.modulators[i].lfo_shape))),
        flag(key::ModUnipolar, kModulators, false, FIELD(p.modulators[i].unipolar),
             RULE(p.synth.set_mod_unipolar(i, p.modulators[i].unipolar))),
        flag(key::LfoGlobal, kModulators, false, FIELD(p.modulators[i].global),
             RULE(p.synth.set_lfo_global(i, p.modulators[i].global))),

        // Xforms: a source of 255 reads nothing and is not written.
        [] {
            // The range covers real sources only, and the fallback is the "none" value outside it,
            // so an Xform whose key was left out loads as reading nothing.
            Setting s = written(integer(key::XformSource, kXforms, 0, kModSourceCount - 1, kNoSource,
                                        FIELD(p.xforms[i].source), RULE(p.synth.set_xform_source(i, p.xforms[i].source))),
                                Written::WithSource);
            // Lets that one value past the range check; other numbers outside the range still fail
            // the load.
            s.accepts = [](int v) { return v == kNoSource; };
            return s;
        }(),
        number(key::XformAmplitude, kXforms, 0.0f, 1.0f, 1.0f, FIELD(p.xforms[i].amplitude),
               RULE(p.synth.set_xform_amplitude(i, p.xforms[i].amplitude))),

        // Voice.
        rate_dependent(parameter(key::Glide, 1, PARAM(p.glide), RULE({
            const float t = p.glide.display() * 0.001f;
            p.synth.set_glide(std::min(1.0f, 1.0f / (static_cast<float>(p.engine_rate_) * t * 0.0625f + 0.52f)));
        }))),
        follows_modulation(parameter(key::Tune, 1, PARAM(p.tune), RULE(p.synth.set_tune(units::semitones_to_octaves(p.tune.modulated()))))),
        // The note and its switch are read only from states that carry the note.
        read_with(kept_when_missing(number(key::FixedNote, 1, 0.0f, 127.0f, 48.0f,
                                           [](Plugin& p, int) { return to_state(p.fixed_note); },
                                           [](Plugin& p, int, float v) { p.fixed_note = static_cast<std::int32_t>(v); },
                                           RULE(fixed_pitch(p)))),
                  key::FixedNote),
        queued_by_sibling(read_with(flag(key::FixedPitchOn, 1, false, FIELD(p.fixed_pitch), RULE(fixed_pitch(p))),
                                    key::FixedNote)),
        kept_when_missing(number(key::BendRange, 1, 0.0f, kMaxBendRangeOctaves, 1.0f / 6.0f, FIELD(p.bend_range),
                                 RULE(p.synth.set_bend_range(p.bend_range)))),
        follows_modulation(parameter(key::UnisonDetune, 1, PARAM(p.unison_detune), RULE(p.apply_unison()))),
        parameter(key::UnisonStereo, 1, PARAM(p.unison_stereo), RULE(p.apply_unison())),
        [] {
            // A count outside 1..7 is ignored rather than failing the load.
            Setting s = kept_when_missing(integer(
                key::UnisonVoices, 1, 1, 7, 1, [](Plugin& p, int) { return to_state(p.unison_voices); },
                [](Plugin& p, int, float v) { p.set_unison_voices(static_cast<std::int32_t>(v)); },
                RULE(p.apply_unison())));
            // Together with kept_when_missing this gives one outcome for both cases: a state with
            // no count and one with a count of 9 each leave the current number of voices.
            s.lenient = true;
            return s;
        }(),
        integer(key::VoiceMode, 1, 0, 2, 0, [](Plugin& p, int) { return to_state(p.voice_mode); },
                [](Plugin& p, int, float v) { p.set_voice_mode(static_cast<std::int32_t>(v)); },
                RULE(p.synth.set_voice_mode(p.voice_mode))),
        written(flag(key::Oversampling, 1, false, [](Plugin& p, int) { return to_state(p.oversampling); },
                     [](Plugin& p, int, float v) { p.set_oversampling(v != 0.0f); }, nullptr),
                Written::FullForm),
        follows_modulation(parameter(key::MasterVolume, 1, PARAM(p.master_volume), RULE(p.update_master_gain()))),
        flag(key::OscUnison, kOscillators, true, FIELD(p.osc_unison[i]), RULE(p.apply_unison())),

        // Effects.
        flag(key::DelayOn, 1, false, FIELD(p.effects.delay_on),
             RULE(p.synth.set_effect_enabled(SE::Delay, p.effects.delay_on))),
        integer(key::DelayMode, 1, 0, 4, 0, FIELD(p.effects.delay_mode),
                RULE(p.synth.set_delay_mode(p.effects.delay_mode))),
        integer(key::DelayTimeBase, 1, 0, 3, 0, FIELD(p.effects.delay_time_base),
                RULE(p.synth.set_delay_time_base(p.effects.delay_time_base))),
        follows_modulation(parameter(key::DelayFactor, 1, PARAM(p.delay_factor),
                  RULE(p.synth.set_delay_factor(modulated_display(p.delay_factor))))),
        follows_modulation(parameter(key::DelayColor, 1, PARAM(p.delay_color),
                  RULE(p.synth.set_delay_color(modulated_display(p.delay_color))))),
        parameter(key::DelayFeedback, 1, PARAM(p.delay_feedback),
                  RULE(p.synth.set_delay_feedback(p.delay_feedback.normalized()))),
        parameter(key::DelayMix, 1, PARAM(p.delay_mix), RULE(p.synth.set_delay_mix(p.delay_mix.normalized()))),
        flag(key::DistortOn, 1, false, FIELD(p.effects.distortion_on),
             RULE(p.synth.set_effect_enabled(SE::Distortion, p.effects.distortion_on))),
        integer(key::DistortType, 1, 0, 4, 0, FIELD(p.effects.distortion_type),
                RULE(p.synth.set_distortion_type(p.effects.distortion_type))),
        parameter(key::DistortDrive, 1, PARAM(p.distort_drive),
                  RULE(p.synth.set_distortion_drive(p.distort_drive.normalized() * 8.0f))),
        follows_modulation(parameter(key::DistortOutput, 1, PARAM(p.distort_output),
                  RULE(p.synth.set_distortion_output(units::db_to_log2_gain(p.distort_output.modulated()))))),
        flag(key::EqOn, 1, false, FIELD(p.effects.eq_on), RULE(p.synth.set_effect_enabled(SE::Eq, p.effects.eq_on))),
        // Band 1 is a low shelf or peaking (engine types 0, 2), band 2 a high shelf or peaking (1, 2).
        integer(key::Eq1Shape, 1, 0, 1, 0, FIELD(p.effects.eq_shape[0]),
                RULE(p.synth.set_eq_type(0, p.effects.eq_shape[0] ? 2 : 0))),
        parameter(key::EqFreq1, 1, PARAM(p.eq_freq[0]),
                  RULE(p.synth.set_eq_frequency(0, log2_hz_to_cutoff(p.eq_freq[0].get())))),
        parameter(key::EqQ1, 1, PARAM(p.eq_q[0]), RULE(p.synth.set_eq_q(0, 4.0f - 3.9f * p.eq_q[0].normalized()))),
        follows_modulation(parameter(key::EqGain1, 1, PARAM(p.eq_gain[0]),
                  RULE(p.synth.set_eq_gain(0, units::db_to_log2_gain(p.eq_gain[0].modulated()))))),
        integer(key::Eq2Shape, 1, 0, 1, 0, FIELD(p.effects.eq_shape[1]),
                RULE(p.synth.set_eq_type(1, p.effects.eq_shape[1] ? 2 : 1))),
        parameter(key::EqFreq2, 1, PARAM(p.eq_freq[1]),
                  RULE(p.synth.set_eq_frequency(1, log2_hz_to_cutoff(p.eq_freq[1].get())))),
        parameter(key::EqQ2, 1, PARAM(p.eq_q[1]), RULE(p.synth.set_eq_q(1, 4.0f - 3.9f * p.eq_q[1].normalized()))),
        follows_modulation(parameter(key::EqGain2, 1, PARAM(p.eq_gain[1]),
                  RULE(p.synth.set_eq_gain(1, units::db_to_log2_gain(p.eq_gain[1].modulated()))))),
        flag(key::WindowSync, kOscillators, false, FIELD(p.oscillators[i].window_sync),
             RULE(p.synth.set_osc_window_sync(i, p.oscillators[i].window_sync))),
        flag(key::OscOn, kOscillators, true, FIELD(p.oscillators[i].on),
             RULE(p.synth.set_osc_enabled(i, p.oscillators[i].on))),
        flag(key::ReverbOn, 1, false, FIELD(p.effects.reverb_on),
             RULE(p.synth.set_effect_enabled(SE::Reverb, p.effects.reverb_on))),
        follows_modulation(parameter(key::ReverbSize, 1, PARAM(p.reverb_size),
                  RULE(p.synth.set_reverb_size(modulated_display(p.reverb_size) * 0.001f)))),
        follows_modulation(parameter(key::ReverbColor, 1, PARAM(p.reverb_color),
                  RULE(p.synth.set_reverb_color(modulated_display(p.reverb_color))))),
        parameter(key::ReverbTime, 1, PARAM(p.reverb_time),
                  RULE(p.synth.set_reverb_time(log2_ms_to_log2_seconds(p.reverb_time.get())))),
        parameter(key::ReverbMix, 1, PARAM(p.reverb_mix), RULE(p.synth.set_reverb_mix(p.reverb_mix.normalized()))),
        flag(key::ChorusOn, 1, false, FIELD(p.effects.chorus_on),
             RULE(p.synth.set_effect_enabled(SE::Chorus, p.effects.chorus_on))),
        integer(key::ChorusShape, 1, 0, 1, 0, FIELD(p.effects.chorus_shape),
                RULE(p.synth.set_chorus_shape(p.effects.chorus_shape))),
        parameter(key::ChorusDepth, 1, PARAM(p.chorus_depth),
                  RULE(p.synth.set_chorus_depth(log2_ms_to_log2_seconds(p.chorus_depth.get())))),
        parameter(key::ChorusMix, 1, PARAM(p.chorus_mix), RULE(p.synth.set_chorus_mix(p.chorus_mix.normalized()))),
        // Every load starts from the centre.
        follows_modulation(with_fallback(parameter(key::VoicePan, 1, PARAM(p.voice_pan),
                                RULE(p.synth.set_voice_pan(p.voice_pan.modulated() * 0.01f))),
                      -kInf, kInf, 0.0f)),
        flag(key::EffectsOn, 1, true, FIELD(p.effects_on), RULE(p.synth.set_effects_master(p.effects_on))),
        [] {
            // Unipolar unless the source swings around zero; the curve is rebuilt either way.
            Setting s = flag(key::XformUnipolar, kXforms, true, FIELD(p.xforms[i].unipolar), nullptr);
            // Replaces the setter from FIELD, which would write the field and nothing more. The
            // row has no rule, so the curve has to be rebuilt through this call.
            s.set = [](Plugin& p, int i, float v) { p.set_xform_unipolar(i, v != 0.0f); };
            // Takes the place of the fixed fallback of true: a bipolar source gives 0, another
            // gives 1. It reads the source as it stands at that moment, so the Xform's source must
            // be loaded first; keep the XformSource row above this one.
            s.fallback_of = [](Plugin& p, int i) { return to_state(!p.source_is_bipolar(p.xforms[i].source)); };
            return s;
        }(),
        flag(key::PhaserOn, 1, false, FIELD(p.effects.phaser_on),
             RULE(p.synth.set_effect_enabled(SE::Phaser, p.effects.phaser_on))),
        flag(key::PhaserPolarity, 1, true, FIELD(p.phaser_polarity), RULE(p.apply_phaser_feedback())),
        parameter(key::PhaserFreq, 1, PARAM(p.phaser_freq),
                  RULE(p.synth.set_phaser_frequency(log2_hz_to_cutoff(p.phaser_freq.get())))),
        parameter(key::PhaserFeedback, 1, PARAM(p.phaser_feedback), RULE(p.apply_phaser_feedback())),
        flag(key::ChorusTwoVoices, 1, false, FIELD(p.effects.chorus_two_voices),
             RULE(p.synth.set_chorus_two_voices(p.effects.chorus_two_voices))),
        parameter(key::ChorusRate, 1, PARAM(p.chorus_rate), RULE(p.synth.set_chorus_rate(p.chorus_rate.get()))),
        // Stored in seconds; the parameter shows milliseconds.
        rate_dependent(stored_as(
            with_fallback(parameter(key::XformSmoothing, kXforms, PARAM(p.xforms[i].smoothing),
                                    RULE(p.synth.set_xform_smoothing(i, p.xforms[i].smoothing.display() * 0.001f))),
                          0.0f, 10.0f, 0.0f),
            Stored::Number, [](Plugin& p, int i) { return seconds_that_load_back(p.xforms[i].smoothing); },
            [](Plugin& p, int i, float seconds) { p.xforms[i].smoothing.set_display(seconds * 1000.0f); })),
        flag(key::ReverbDiffusion, 1, true, FIELD(p.effects.reverb_diffusion),
             RULE(p.synth.set_reverb_diffusion(p.effects.reverb_diffusion))),
    };
    return kTable;
}

#undef FIELD
#undef PARAM
#undef RULE

// Finds the row for a key and the key's place in its run: the key one after OscAmp gives the
// OscAmp row with index 1. The result points into a static array, so callers do not own it and can
// keep it. Keys without a row give null, which callers must check for.
const Plugin::SettingAt* Plugin::setting_at(std::uint32_t k) {
    // Filled once, on the first call; the language makes that safe when several threads arrive
    // together. Later calls only index the array, with no search through the table.
    static const std::array<SettingAt, key::kCount> index = [] {
        // The empty braces set each row pointer to null, which is how a key that no row claims is
        // recognised below.
        std::array<SettingAt, key::kCount> at{};
        // The reference matters: the index stores the address of s, which must be the row in the
        // static table and not a loop copy. The inner loop gives each key of a run its own entry.
        // It checks no bounds or overlaps, so key + count must not pass kCount, and if two rows
        // claimed one key the later would win.
        for (const Setting& s : settings())
            for (int i = 0; i < s.count; ++i) at[s.key + static_cast<std::uint32_t>(i)] = {&s, i};
        return at;
    }();
    // The range test has to come first, as it guards the array access after it. kNoKey, the
    // largest 32-bit value, fails it and gives null.
    return k < key::kCount && index[k].row ? &index[k] : nullptr;
}

} // namespace Morvane
