// Collecting the sound into a StateMap and restoring it from one.
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

#include "core/blob_io.h"
#include "core/default_waves.h"
#include "core/plugin.h"
#include "core/state_error.h"

namespace Morvane {

namespace {

// Typed, range-checked reads of a state's values.
class StateValues {
public:
    explicit StateValues(const StateMap& state) : values_(state.values) {}

    std::optional<float> find(std::uint32_t k) const {
        const auto it = values_.find(k);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool has(std::uint32_t k) const { return values_.contains(k); }

    // An integer setting: missing gives def, outside lo..hi throws.
    int integer(std::uint32_t k, int lo, int hi, int def) const {
        const auto v = find(k);
        if (!v) return def;
        const int i = to_int(*v);
        if (i < lo || i > hi) throw StateParseError();
        return i;
    }
    // An integer read without failing the load; nullopt when missing or invalid.
    std::optional<int> integer_if_valid(std::uint32_t k) const {
        const auto v = find(k);
        if (!v || !(*v > -1e9f && *v < 1e9f)) return std::nullopt;
        return static_cast<int>(*v);
    }
    bool flag(std::uint32_t k, bool def) const {
        const auto v = find(k);
        if (!v || std::isnan(*v)) return def;
        return *v != 0.0f;
    }
    // A float setting, clamped to lo..hi; missing or not-a-number gives def.
    float number(std::uint32_t k, float lo, float hi, float def) const {
        const auto v = find(k);
        if (!v || std::isnan(*v)) return def;
        return std::clamp(*v, lo, hi);
    }

    static int to_int(float v) {
        if (!(v > -1e9f && v < 1e9f)) throw StateParseError();
        return static_cast<int>(v);
    }

private:
    const boost::container::flat_map<std::uint32_t, float>& values_;
};

ShapePoint sanitized(ShapePoint p) {
    auto finite_or_zero = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    p.x = finite_or_zero(p.x);
    p.y = std::clamp(finite_or_zero(p.y), 0.0f, 1.0f);
    p.curve = std::isfinite(p.curve) ? std::clamp(p.curve, 0.0f, 1.0f) : 0.5f;
    return p;
}

float bool_value(bool b) { return b ? 1.0f : 0.0f; }

} // namespace

// Every integer setting of a state, already converted to the current version.
// Decoding them all first lets a bad state fail before anything changes.
struct Plugin::DecodedIntegers {
    std::array<int, kWaveSlots> waveform{}, source{}, harmonics{};
    std::array<int, kOscillators> xmod_mode{};
    std::array<int, 2> filter_type{}, eq_shape{};
    int filter_routing = 0;
    std::array<int, kModulators> mod_type{}, rate_mode{}, lfo_shape{};
    std::array<std::uint8_t, kXforms> xform_source{};
    int voice_mode = 0, delay_mode = 0, delay_time_base = 0, distortion_type = 0, chorus_shape = 0;
    std::optional<int> unison_voices;
    std::optional<int> fixed_note;
};

Plugin::DecodedIntegers Plugin::decode_integers(const StateMap& in) const {
    const StateValues v(in);
    const int version = in.version;
    DecodedIntegers d;

    for (int s = 0; s < kWaveSlots; ++s) {
        int w = 0;
        if (const auto raw = v.find(key::WaveWaveform + s)) {
            w = StateValues::to_int(*raw);
            if (version == 0 && w >= 11) ++w;   // a waveform was inserted at 11
            if (version < 3 && (w == 14 || w == 15)) w = 29 - w;
            if (w < 0 || w > kDrawnWaveform) throw StateParseError();
        }
        d.waveform[s] = w;
        d.source[s] = v.integer(key::WaveSource + s, 0, 2, 0);
        if (version < 4)
            d.harmonics[s] = v.flag(key::LegacyHarmonicsSwitch + s, false)
                                 ? 0
                                 : v.integer(key::WaveHarmonics + s, 0, 4, 1) + 1;
        else
            d.harmonics[s] = v.integer(key::WaveHarmonics + s, 0, 5, 1);
    }
    for (int o = 0; o < kOscillators; ++o) d.xmod_mode[o] = v.integer(key::OscXModMode + o, 0, 3, 0);
    const std::uint32_t filter_type_keys[2] = {key::Filter1Type, key::Filter2Type};
    for (int f = 0; f < 2; ++f) {
        if (version < 7) {
            const int t = v.integer(filter_type_keys[f], 0, 8, 0);
            d.filter_type[f] = t >= 2 ? t + 1 : t;   // "Acid Lowpass 4" was inserted at 2
        } else {
            d.filter_type[f] = v.integer(filter_type_keys[f], 0, 9, 0);
        }
    }
    d.filter_routing = v.integer(key::FilterRouting, 0, 2, 0);
    for (int k = 0; k < kModulators; ++k) {
        d.mod_type[k] = v.integer(key::ModType + k, 0, 3, 0);
        d.rate_mode[k] = v.integer(key::LfoRateMode + k, 0, 5, 1);
        d.lfo_shape[k] = v.integer(key::LfoShape + k, 0, 5, 0);
    }
    for (int k = 0; k < kXforms; ++k) {
        // 255 is "no source"; this system writes no key for it, but accepts it.
        const int s = v.integer(key::XformSource + k, 0, kNoSource, kNoSource);
        if (s >= kModSourceCount && s != kNoSource) throw StateParseError();
        d.xform_source[k] = static_cast<std::uint8_t>(s);
    }
    d.voice_mode = v.integer(key::VoiceMode, 0, 2, 0);
    d.delay_mode = v.integer(key::DelayMode, 0, 4, 0);
    d.delay_time_base = v.integer(key::DelayTimeBase, 0, 3, 0);
    d.distortion_type = v.integer(key::DistortType, 0, 4, 0);
    d.chorus_shape = v.integer(key::ChorusShape, 0, 1, 0);
    d.eq_shape[0] = v.integer(key::Eq1Shape, 0, 1, 0);
    d.eq_shape[1] = v.integer(key::Eq2Shape, 0, 1, 0);

    if (const auto n = v.integer_if_valid(key::UnisonVoices); n && *n >= 1 && *n <= 7) d.unison_voices = n;
    // Read without a range check in earlier versions; held to a MIDI note here.
    if (const auto n = v.find(key::FixedNote); n && !std::isnan(*n))
        d.fixed_note = static_cast<int>(std::clamp(*n, 0.0f, 127.0f));
    return d;
}

void Plugin::collect_state(StateMap& out, bool compact) {
    out.version = kStateVersion;
    out.name.clear();
    out.values.clear();
    out.blob.clear();
    auto put = [&](std::uint32_t k, float v) { out.values.emplace(k, v); };
    auto put_int = [&](std::uint32_t k, std::int32_t v) { put(k, static_cast<float>(v)); };
    auto put_flag = [&](std::uint32_t k, bool v) { put(k, bool_value(v)); };

    for (const qor::Parameter* p : params_) put(p->id, p->display());

    for (int s = 0; s < kWaveSlots; ++s) {
        const WaveSlotRecord& w = wave_slots[s];
        put_int(key::WaveWaveform + s, w.waveform);
        put_int(key::WaveSource + s, static_cast<std::int32_t>(w.source));
        put_int(key::WaveHarmonics + s, w.harmonics_setting);
        put(key::WavePhase + s, w.phase);
        put(key::WaveRatio + s, w.ratio);
        put_flag(key::WaveFollowsPitch + s, w.follows_osc_pitch);
        put_flag(key::WaveFollowsPhase + s, w.follows_osc_phase);
    }
    for (int o = 0; o < kOscillators; ++o) {
        const OscillatorRecord& osc = oscillators[o];
        put_int(key::OscXModMode + o, osc.xmod_mode);
        put_flag(key::OscBypassFilters + o, osc.bypass_filters);
        if (!compact || wave_slots[2 * o + 1].waveform == kNoiseWaveform) {
            put_flag(key::NoiseHighpass + o, osc.noise_highpass);
            put_flag(key::NoiseLowpass + o, osc.noise_lowpass);
            put(key::NoiseColor + o, osc.noise_color);
        }
        put_flag(key::OscUnison + o, osc_unison[o].load(std::memory_order_relaxed));
        put_flag(key::WindowSync + o, osc.window_sync);
        put_flag(key::OscOn + o, osc.on);
    }
    put_flag(key::Filter1On, filters[0].on);
    put_int(key::Filter1Type, filters[0].type);
    put_flag(key::Filter2On, filters[1].on);
    put_int(key::Filter2Type, filters[1].type);
    put_int(key::FilterRouting, filter_routing);
    put_flag(key::FilterLink, filter_link);

    for (int k = 0; k < kModulators; ++k) {
        const ModulatorRecord& m = modulators[k];
        put_int(key::ModType + k, m.type);
        if (!compact || m.type == kAdsr) {
            put(key::ModAttack + k, m.attack.display());
            put(key::ModDecay + k, m.decay.display());
            put(key::ModSustain + k, m.sustain.to_display(m.sustain.modulated()));
            put(key::ModRelease + k, m.release.display());
            put(key::ModAttackCurve + k, m.attack_curve);
            put(key::ModDecayCurve + k, m.decay_curve);
        }
        put_int(key::LfoRateMode + k, m.rate_mode);
        put(key::LfoStartPhase + k, m.start_phase);
        put_int(key::LfoShape + k, m.lfo_shape);
        put_flag(key::ModUnipolar + k, m.unipolar);
        put_flag(key::LfoGlobal + k, m.global);
    }
    for (int k = 0; k < kXforms; ++k) {
        const XformRecord& x = xforms[k];
        if (x.source != kNoSource) put_int(key::XformSource + k, x.source);
        put(key::XformAmplitude + k, x.amplitude);
        put_flag(key::XformUnipolar + k, x.unipolar);
        put(key::XformSmoothing + k, x.smoothing.display() * 0.001f);
    }

    put_int(key::FixedNote, fixed_note);
    put_flag(key::FixedPitchOn, fixed_pitch);
    put(key::BendRange, bend_range);
    put_int(key::UnisonVoices, unison_voices.load(std::memory_order_relaxed));
    put_int(key::VoiceMode, voice_mode);
    if (!compact) put_flag(key::Oversampling, oversampling);

    put_flag(key::DelayOn, effects.delay_on);
    put_int(key::DelayMode, effects.delay_mode);
    put_int(key::DelayTimeBase, effects.delay_time_base);
    put_flag(key::DistortOn, effects.distortion_on);
    put_int(key::DistortType, effects.distortion_type);
    put_flag(key::EqOn, effects.eq_on);
    put_int(key::Eq1Shape, effects.eq_shape[0]);
    put_int(key::Eq2Shape, effects.eq_shape[1]);
    put_flag(key::ReverbOn, effects.reverb_on);
    put_flag(key::ChorusOn, effects.chorus_on);
    put_int(key::ChorusShape, effects.chorus_shape);
    put_flag(key::EffectsOn, effects_on);
    put_flag(key::PhaserOn, effects.phaser_on);
    put_flag(key::PhaserPolarity, phaser_polarity.load(std::memory_order_relaxed));
    put_flag(key::ChorusTwoVoices, effects.chorus_two_voices);
    put_flag(key::ReverbDiffusion, effects.reverb_diffusion);

    // Blob.
    BlobWriter blob(out.blob);
    if (!compact) {
        const std::string path = preset_folder + "/" + preset_name;
        blob.put(static_cast<std::uint32_t>(path.size()));
        blob.put_bytes(path.data(), path.size());
    }
    for (const WaveSlotRecord& w : wave_slots) {
        blob.put(static_cast<std::uint32_t>(w.points.size()));
        for (const ShapePoint& p : w.points) {
            blob.put(p.x);
            blob.put(p.y);
        }
        for (float h : w.harmonics) blob.put(static_cast<std::int16_t>(std::clamp(h, -1.0f, 1.0f) * 32767.0f));
    }
    auto put_points = [&](const std::vector<ShapePoint>& points, bool used) {
        if (!used) {
            blob.put(std::uint32_t{0});
            return;
        }
        blob.put(static_cast<std::uint32_t>(points.size()));
        for (const ShapePoint& p : points) {
            blob.put(p.x);
            blob.put(p.y);
            blob.put(p.curve);
        }
    };
    for (const ModulatorRecord& m : modulators) {
        put_points(m.xlfo_points, !compact || m.type == kXlfo);
        put_points(m.mseg_points, !compact || m.type == kMseg);
    }
    for (const XformRecord& x : xforms) put_points(x.curve, true);
    blob.put(static_cast<std::uint8_t>(kModDestinationCount));
    for (int d = 0; d < kModDestinationCount; ++d) {
        const std::size_t n = std::min<std::size_t>(matrix[d].size(), 255);
        blob.put(static_cast<std::uint8_t>(d));
        blob.put(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            blob.put(matrix[d][i].source);
            blob.put(matrix[d][i].unit_flag);
            blob.put(matrix[d][i].amount);
        }
    }
}

void Plugin::apply_state(const StateMap& in, bool compact) {
    if (in.version > kStateVersion)
        std::cerr << "Preset format (version " << in.version << ") is newer than version " << kStateVersion
                  << " supported. Please upgrade to latest plug-in version\n";

    const DecodedIntegers ints = decode_integers(in);   // throws before anything changes
    const StateValues v(in);

    voice_pan.set_display(0.0f);
    queue_key(key::VoicePan);
    for (qor::Parameter* p : params_) {
        if (const auto x = v.find(p->id)) {
            p->set_display(*x);
            queue_key(p->id);
        }
    }
    if (in.version < 6) {
        const float legacy_level = v.number(key::DistortDrive, -24.0f, 24.0f, 0.0f);
        distort_drive.set_display((legacy_level + 24.0f) * 2.0833333f);
        queue_key(key::DistortDrive);
    }

    std::lock_guard lock(command_lock_);
    post_command(kCommandReset);

    for (int s = 0; s < kWaveSlots; ++s) {
        WaveSlotRecord& w = wave_slots[s];
        w.waveform = ints.waveform[s];
        w.source = static_cast<WaveSource>(ints.source[s]);
        w.harmonics_setting = ints.harmonics[s];
        w.phase = v.number(key::WavePhase + s, 0.0f, 360.0f, 0.0f);
        w.ratio = v.number(key::WaveRatio + s, 0.0f, 32.0f, 1.0f);
        w.follows_osc_pitch = v.flag(key::WaveFollowsPitch + s, false);
        w.follows_osc_phase = v.flag(key::WaveFollowsPhase + s, false);
        for (std::uint32_t first : {key::WavePhase, key::WaveRatio, key::WaveFollowsPitch, key::WaveFollowsPhase})
            queue_key(first + s);
    }
    for (int o = 0; o < kOscillators; ++o) {
        OscillatorRecord& osc = oscillators[o];
        osc.on = v.flag(key::OscOn + o, true);
        osc.bypass_filters = v.flag(key::OscBypassFilters + o, false);
        osc_unison[o].store(v.flag(key::OscUnison + o, true), std::memory_order_relaxed);
        osc.window_sync = v.flag(key::WindowSync + o, false);
        osc.xmod_mode = ints.xmod_mode[o];
        osc.noise_highpass = v.flag(key::NoiseHighpass + o, false);
        osc.noise_lowpass = v.flag(key::NoiseLowpass + o, false);
        osc.noise_color = v.number(key::NoiseColor + o, 20.0f, 22000.0f, 1000.0f);
        for (std::uint32_t first : {key::OscOn, key::OscBypassFilters, key::OscUnison, key::WindowSync,
                                    key::OscXModMode, key::NoiseHighpass, key::NoiseLowpass, key::NoiseColor})
            queue_key(first + o);
    }
    if (ints.unison_voices) set_unison_voices(*ints.unison_voices);

    filters[0].on = v.flag(key::Filter1On, false);
    filters[0].type = ints.filter_type[0];
    filters[1].on = v.flag(key::Filter2On, false);
    filters[1].type = ints.filter_type[1];
    filter_routing = ints.filter_routing;
    filter_link = v.flag(key::FilterLink, false);
    for (std::uint32_t k : {key::Filter1On, key::Filter2On, key::FilterRouting, key::FilterLink}) queue_key(k);

    effects.phaser_on = v.flag(key::PhaserOn, false);
    phaser_polarity.store(v.flag(key::PhaserPolarity, true), std::memory_order_relaxed);
    effects.chorus_on = v.flag(key::ChorusOn, false);
    effects.chorus_shape = ints.chorus_shape;
    effects.chorus_two_voices = v.flag(key::ChorusTwoVoices, false);
    effects.reverb_on = v.flag(key::ReverbOn, false);
    effects.reverb_diffusion = v.flag(key::ReverbDiffusion, true);
    effects.delay_on = v.flag(key::DelayOn, false);
    effects.delay_mode = ints.delay_mode;
    effects.delay_time_base = ints.delay_time_base;
    effects.distortion_on = v.flag(key::DistortOn, false);
    effects.distortion_type = ints.distortion_type;
    effects.eq_on = v.flag(key::EqOn, false);
    effects.eq_shape = ints.eq_shape;
    for (std::uint32_t k : {key::PhaserOn, key::PhaserPolarity, key::ChorusOn, key::ChorusShape,
                            key::ChorusTwoVoices, key::ReverbOn, key::ReverbDiffusion, key::DelayOn,
                            key::DelayMode, key::DelayTimeBase, key::DistortOn, key::DistortType, key::EqOn,
                            key::Eq1Shape, key::Eq2Shape})
        queue_key(k);

    for (int k = 0; k < kModulators; ++k) {
        ModulatorRecord& m = modulators[k];
        m.type = ints.mod_type[k];
        m.attack.set_display(v.number(key::ModAttack + k, 0.0f, 100000.0f, 0.0f));
        m.decay.set_display(v.number(key::ModDecay + k, 0.0f, 100000.0f, 0.0f));
        m.sustain.set_display(v.number(key::ModSustain + k, 0.0f, 100.0f, 100.0f));
        m.release.set_display(v.number(key::ModRelease + k, 0.0f, 100000.0f, 0.0f));
        m.attack_curve = v.number(key::ModAttackCurve + k, 0.0f, 1.0f, 0.5f);
        m.decay_curve = v.number(key::ModDecayCurve + k, 0.0f, 1.0f, 0.5f);
        m.lfo_shape = ints.lfo_shape[k];
        m.unipolar = v.flag(key::ModUnipolar + k, false);
        m.global = v.flag(key::LfoGlobal + k, false);
        m.start_phase = v.number(key::LfoStartPhase + k, 0.0f, 1.0f, 0.0f);
        m.rate_mode = ints.rate_mode[k];
        for (std::uint32_t first : {key::ModType, key::ModAttack, key::ModDecay, key::ModSustain, key::ModRelease,
                                    key::ModAttackCurve, key::LfoShape, key::ModUnipolar, key::LfoGlobal,
                                    key::LfoStartPhase, key::LfoRateMode})
            queue_key(first + k);
    }
    for (int k = 0; k < kXforms; ++k) {
        XformRecord& x = xforms[k];
        x.source = ints.xform_source[k];
        x.unipolar = v.has(key::XformUnipolar + k) ? v.flag(key::XformUnipolar + k, true)
                                                   : !source_is_bipolar(x.source);
        x.amplitude = v.number(key::XformAmplitude + k, 0.0f, 1.0f, 1.0f);
        x.smoothing.set_display(v.number(key::XformSmoothing + k, 0.0f, 10.0f, 0.0f) * 1000.0f);
        for (std::uint32_t first : {key::XformSource, key::XformAmplitude, key::XformSmoothing}) queue_key(first + k);
        post_command(static_cast<std::uint8_t>(kCommandXformCurve + k));
    }

    if (ints.fixed_note) {
        fixed_note = *ints.fixed_note;
        fixed_pitch = v.flag(key::FixedPitchOn, false);
        queue_key(key::FixedNote);
    }
    if (v.has(key::BendRange)) {
        bend_range = v.number(key::BendRange, 0.0f, kMaxBendRangeOctaves, bend_range);
        queue_key(key::BendRange);
    }
    set_voice_mode(ints.voice_mode);
    if (!compact) {
        oversampling = v.flag(key::Oversampling, false);
        post_command(kCommandOversampling);
    }
    effects_on = v.flag(key::EffectsOn, true);
    queue_key(key::EffectsOn);

    read_blob(in, compact);
}

void Plugin::read_blob(const StateMap& in, bool compact) {
    for (MatrixList& list : matrix) list.clear();
    qor::SpanSource source(in.blob);
    BlobReader r(source);
    bool list_read[2 * kModulators] = {};

    auto read_points = [&](std::uint32_t n, bool with_curve) {
        std::vector<ShapePoint> points(r.count(n, with_curve ? 12 : 8));
        for (ShapePoint& p : points) {
            p.x = r.get<float>();
            p.y = r.get<float>();
            p.curve = with_curve ? r.get<float>() : 0.5f;
            p = sanitized(p);
        }
        return points;
    };
    auto read_count = [&](bool wide) { return wide ? r.get<std::uint32_t>() : r.get<std::uint8_t>(); };

    try {
        if (!compact) {
            const std::uint32_t length = r.count(r.get<std::uint32_t>(), 1);
            std::string path(length, '\0');
            r.bytes(path.data(), length);
            const auto slash = path.rfind('/');
            preset_folder = slash == std::string::npos ? "/" : path.substr(0, slash);
            preset_name = slash == std::string::npos ? path : path.substr(slash + 1);
        }
        for (WaveSlotRecord& w : wave_slots) {
            const auto n = r.get<std::uint32_t>();
            if (n < 1 || n > kMaxPoints) throw BlobError{};
            std::vector<ShapePoint> points = read_points(n, false);
            std::array<float, kHarmonicCount> harmonics;
            for (float& h : harmonics) h = static_cast<float>(r.get<std::int16_t>()) * (0x8001 * 0x1p-30f);
            w.points = std::move(points);
            w.harmonics = harmonics;
        }
        for (int k = 0; k < kModulators; ++k) {
            for (int list = 0; list < 2; ++list) {
                const auto n = r.get<std::uint32_t>();
                if (n > kMaxPoints) throw BlobError{};
                std::vector<ShapePoint> points = n == 0 ? kDefaultModulatorPoints : read_points(n, true);
                (list == 0 ? modulators[k].xlfo_points : modulators[k].mseg_points) = std::move(points);
                list_read[list == 0 ? kCommandXlfoShape + k : kCommandMsegShape + k] = true;
            }
        }
        for (int k = 0; k < kXforms; ++k) {
            const auto n = r.get<std::uint32_t>();
            if (n < 2 || n > kMaxPoints) throw BlobError{};
            xforms[k].curve = read_points(n, true);
            post_command(static_cast<std::uint8_t>(kCommandXformCurve + k));
        }
        const bool wide = in.version < 5;
        const std::uint32_t destinations = read_count(wide);
        for (std::uint32_t i = 0; i < destinations; ++i) {
            const std::uint32_t d = read_count(wide);
            if (d >= static_cast<std::uint32_t>(kModDestinationCount)) throw BlobError{};
            const std::uint32_t n = r.count(read_count(wide), 6);
            MatrixList list(n);
            for (MatrixEntry& e : list) {
                e.source = r.get<std::uint8_t>();
                e.unit_flag = r.get<std::uint8_t>();
                e.amount = r.get<float>();
                if (e.source >= kModSourceCount) e.source = kNoSource;
                if (!kModDestinations[d].pitch_units) e.unit_flag = 0;
                if (!std::isfinite(e.amount)) e.amount = 0.0f;
                if (in.version < 6 && d == static_cast<std::uint32_t>(ModDestination::DistortGain))
                    e.amount *= 2.0833333f;
            }
            matrix[d] = std::move(list);
        }
    } catch (const BlobError&) {
        for (ModulatorRecord& m : modulators) {
            m.xlfo_points = kDefaultModulatorPoints;
            m.mseg_points = kDefaultModulatorPoints;
        }
        std::fill(std::begin(list_read), std::end(list_read), true);
    }

    for (int c = 0; c < 2 * kModulators; ++c)
        if (list_read[c]) post_command(static_cast<std::uint8_t>(c));
    for (int d = 0; d < kModDestinationCount; ++d) apply_matrix_destination(d);
    for (int s = 0; s < kWaveSlots; ++s) {
        rebuild_wave_table(s);
        queue_key(key::WaveWaveform + s);
    }
}

} // namespace Morvane
