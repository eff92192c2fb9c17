// Collecting the sound into a StateMap and restoring it from one. Which keys
// exist and how each is stored is the settings table's; the blob (point
// lists, harmonics, matrix, preset path) is laid out here.
#include <cmath>
#include <iostream>
#include <optional>

#include "core/blob_io.h"
#include "core/default_waves.h"
#include "core/plugin.h"
#include "core/state_error.h"

namespace Morvane {

namespace {

using Values = boost::container::flat_map<std::uint32_t, float>;

// A stored not-a-number comes back as a value, not as nullopt, so callers that cannot use one test
// for it themselves.
std::optional<float> find(const Values& values, std::uint32_t k) {
    const auto it = values.find(k);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// An integer setting's whole value; not-a-number and absurd sizes fail the load.
int to_int(float v) {
    // Written as a negated range test because comparisons with not-a-number are false, which makes
    // it throw here too. The limits also keep the cast within int, where an out-of-range
    // conversion would be undefined. Fractions are cut off: 2.9 gives 2.
    if (!(v > -1e9f && v < 1e9f)) throw StateParseError();
    return static_cast<int>(v);
}

// Rewrites the settings of an older version as the current version stores
// them. Values outside the older ranges fail the load.
void upgrade(Values& values, int version) {
    // The steps run from the oldest change to the newest, since a later one expects the numbering
    // the earlier one leaves. Version 0 waveform 13 becomes 14 by the insertion and then 15 by the
    // swap; 14 becomes 15 and then 14 again.
    for (int s = 0; s < kWaveSlots; ++s) {
        if (const auto raw = find(values, key::WaveWaveform + s)) {
            int w = to_int(*raw);
            if (version == 0 && w >= 11) ++w;                         // a waveform was inserted at 11
            if (version < 3 && (w == 14 || w == 15)) w = 29 - w;      // "Noise" and the drawn wave swapped
            // This write happens for current states as well, so a fractional waveform is stored
            // back whole, and an unusable one has already failed the load in to_int.
            values[key::WaveWaveform + s] = static_cast<float>(w);
        }
        if (version < 4) {
            // A separate switch chose harmonics 0; settings 0..4 meant 1..5.
            const auto legacy = find(values, key::LegacyHarmonicsSwitch + s);
            // A switch that is set gives 0. With the switch off, missing or not-a-number, the old
            // setting moves up by one: 3 becomes 4, and a missing setting counts as 1 and becomes
            // 2.
            int h = 0;
            if (!(legacy && !std::isnan(*legacy) && *legacy != 0.0f)) {
                const auto raw = find(values, key::WaveHarmonics + s);
                const int old = raw ? to_int(*raw) : 1;
                if (old < 0 || old > 4) throw StateParseError();
                h = old + 1;
            }
            // Written even when the state had neither key, so an old state gets its old default
            // rather than the current fallback.
            values[key::WaveHarmonics + s] = static_cast<float>(h);
        }
    }
    if (version < 6) {
        // "Distort Drive" was a level in dB.
        const auto raw = find(values, key::DistortDrive);
        // Maps -24..24 dB onto 0..100 percent: -24 gives 0, 24 gives 100, and a missing or
        // not-a-number level counts as 0 dB and gives 50.
        const float level = raw && !std::isnan(*raw) ? std::clamp(*raw, -24.0f, 24.0f) : 0.0f;
        values[key::DistortDrive] = (level + 24.0f) * 2.0833333f;
    }
    if (version < 7) {
        // "Acid Lowpass 4" was inserted at 2.
        for (std::uint32_t k : {key::Filter1Type, key::Filter2Type}) {
            if (const auto raw = find(values, k)) {
                const int t = to_int(*raw);
                if (t < 0 || t > 8) throw StateParseError();
                // Types 0 and 1 stay, 2 becomes 3 and 8 becomes 9. A missing type stays missing,
                // so the setting's own rule for absent values applies.
                values[k] = static_cast<float>(t >= 2 ? t + 1 : t);
            }
        }
    }
}

// Points from a state, held to what the editor can draw.
ShapePoint sanitized(ShapePoint p) {
    // Finiteness is tested before clamping because std::clamp hands not-a-number through. x is
    // made finite but not limited to a range; a bad curve becomes 0.5, the value given to points
    // stored without one.
    auto finite_or_zero = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    p.x = finite_or_zero(p.x);
    p.y = std::clamp(finite_or_zero(p.y), 0.0f, 1.0f);
    p.curve = std::isfinite(p.curve) ? std::clamp(p.curve, 0.0f, 1.0f) : 0.5f;
    return p;
}

// Shared by check_integers and apply_state, so both pass over the same settings. A setting with a
// read_with key counts as present only if that other key holds a real number; full-form settings
// are ignored in a compact load even if their keys are there.
bool is_read(const Setting& s, const Values& values, bool compact) {
    if (s.written == Written::FullForm && compact) return false;
    if (s.read_with == Setting::kNoKey) return true;
    const auto anchor = find(values, s.read_with);
    return anchor && !std::isnan(*anchor);
}

bool integer_is_valid(const Setting& s, int v) {
    // accepts can admit single values outside lo..hi; it never narrows the range.
    return (v >= static_cast<int>(s.lo) && v <= static_cast<int>(s.hi)) || (s.accepts && s.accepts(v));
}

// Fails the load before anything changes when an integer is out of range.
void check_integers(const Values& values, bool compact) {
    for (const Setting& s : Plugin::settings()) {
        // Lenient settings are passed over because loaded_value ignores their bad values instead
        // of throwing. Missing values are no error either.
        if (s.stored != Stored::Integer || s.lenient || !is_read(s, values, compact)) continue;
        for (int i = 0; i < s.count; ++i)
            if (const auto raw = find(values, s.key + static_cast<std::uint32_t>(i)))
                if (!integer_is_valid(s, to_int(*raw))) throw StateParseError();
    }
}

// The value a load gives a setting; nullopt leaves it as it is.
std::optional<float> loaded_value(const Setting& s, std::optional<float> raw, float fallback) {
    // With Keep, an absent value leaves the setting as it was before the load; otherwise it gets
    // the fallback.
    const bool keep = s.missing == Missing::Keep;
    switch (s.stored) {
    case Stored::Display:
        // A parameter's own range clamps it; not-a-number leaves it unchanged.
        if (keep) return raw;
        if (!raw || std::isnan(*raw)) return fallback;
        return std::clamp(*raw, s.lo, s.hi);
    case Stored::Integer: {
        if (!raw) return keep ? std::nullopt : std::optional<float>(fallback);
        if (s.lenient) {
            // For a lenient setting, an absent value may take the fallback, but an invalid one
            // leaves the current value in place, whatever the Missing rule says.
            if (!(*raw > -1e9f && *raw < 1e9f)) return std::nullopt;
            const int v = static_cast<int>(*raw);
            return integer_is_valid(s, v) ? std::optional<float>(static_cast<float>(v)) : std::nullopt;
        }
        // check_integers has already put this value through the same conversion and range test, so
        // a load does not throw here halfway through changing the sound.
        return static_cast<float>(to_int(*raw));
    }
    case Stored::Flag:
        if (!raw || std::isnan(*raw)) return keep ? std::nullopt : std::optional<float>(fallback);
        return *raw != 0.0f ? 1.0f : 0.0f;
    case Stored::Number:
        if (!raw || std::isnan(*raw)) return keep ? std::nullopt : std::optional<float>(fallback);
        return std::clamp(*raw, s.lo, s.hi);
    }
    return std::nullopt;
}

} // namespace

// Compact states drop what the current sound does not use. For the noise rule, index is an
// oscillator and its odd slot decides: index 1 looks at slot 3. WithSource ignores the form, so an
// Xform without a source is left out of full states too.
bool Plugin::written_in(const Setting& s, int index, bool compact) const {
    switch (s.written) {
    case Written::Always: return true;
    case Written::FullForm: return !compact;
    case Written::WithNoiseWave: return !compact || wave_slots[2 * index + 1].waveform == kNoiseWaveform;
    case Written::WithAdsr: return !compact || modulators[index].type == kAdsr;
    case Written::WithSource: return xforms[index].source != kNoSource;
    }
    return true;
}

// The caller holds command_lock_, as preset_state does. Whatever out held before is discarded, so
// a map can be reused.
void Plugin::collect_state(StateMap& out, bool compact) {
    out.version = kStateVersion;
    out.name.clear();
    out.values.clear();
    out.blob.clear();
    for (const Setting& s : settings()) {
        for (int i = 0; i < s.count; ++i) {
            if (!written_in(s, i, compact)) continue;
            const float v = s.get ? s.get(*this, i) : s.parameter(*this, i).display();
            out.values.emplace(s.key + static_cast<std::uint32_t>(i), v);
        }
    }
    write_blob(out, compact);
}

// The blob has no field tags: read_blob takes the parts in exactly this order and with these
// widths, so both must change together, with a new version for old states. Nor does it record its
// form, so it must be read with the same compact value it was written with.
void Plugin::write_blob(StateMap& out, bool compact) const {
    BlobWriter blob(out.blob);
    if (!compact) {
        const std::string path = preset_folder + "/" + preset_name;
        blob.put(static_cast<std::uint32_t>(path.size()));
        blob.put_bytes(path.data(), path.size());
    }
    for (const WaveSlotRecord& w : wave_slots) {
        // Wave points are stored without their curve, 8 bytes for a point against 12 in the lists
        // below.
        blob.put(static_cast<std::uint32_t>(w.points.size()));
        for (const ShapePoint& p : w.points) {
            blob.put(p.x);
            blob.put(p.y);
        }
        // Clamping first keeps the product within 16 bits. The cast cuts off the fraction: 1.0 is
        // stored as 32767 and 0.5 as 16383.
        for (float h : w.harmonics) blob.put(static_cast<std::int16_t>(std::clamp(h, -1.0f, 1.0f) * 32767.0f));
    }
    // A count of 0 marks a list as unused, and read_blob then puts the default points in its
    // place. A compact state therefore loses the shape drawn for a modulator type that is not
    // selected.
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
    // Curves are written in both forms because read_blob rejects one with fewer than two points.
    for (const XformRecord& x : xforms) put_points(x.curve, true);
    blob.put(static_cast<std::uint8_t>(kModDestinationCount));
    for (int d = 0; d < kModDestinationCount; ++d) {
        // The count is stored in one byte, so entries past the 255th are not saved. An entry takes
        // 6 bytes: source, unit flag and a float amount.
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
    // A newer state is not refused; loading goes on as if it were the current version.
    if (in.version > kStateVersion)
        std::cerr << "Preset format (version " << in.version << ") is newer than version " << kStateVersion
                  << " supported. Please upgrade to latest plug-in version\n";

    // Works on a copy because upgrade rewrites keys while the caller's state must stay untouched.
    Values values = in.values;
    upgrade(values, in.version);
    check_integers(values, compact);   // throws before anything changes

    // Taken after the checks, so they do not keep the audio thread from applying, and held to the
    // end, so that thread cannot pick up a half-loaded sound. param_lock_ is taken inside it, in
    // that order.
    std::lock_guard lock(command_lock_);
    {
        // The loaded values replace any edit not yet reported; the host is
        // told of the load as a whole instead.
        std::lock_guard keys(param_lock_);
        pending_edits_.clear();
    }
    line_memory_.release_given_back();
    post_command(kCommandReset);
    // In key order, so a setting whose fallback depends on others (an
    // Xform's polarity on its source) sees them loaded.
    for (const Setting& s : settings()) {
        if (!is_read(s, values, compact)) continue;
        for (int i = 0; i < s.count; ++i) {
            const std::uint32_t k = s.key + static_cast<std::uint32_t>(i);
            const float fallback = s.fallback_of ? s.fallback_of(*this, i) : s.fallback;
            const std::optional<float> v = loaded_value(s, find(values, k), fallback);
            // A setting that keeps its value is not queued either.
            if (!v) continue;
            if (s.set)
                s.set(*this, i, *v);
            else
                s.parameter(*this, i).set_display(*v);
            // Lines once the whole sound is read: a switch may come before
            // the type or the rate it needs lines for.
            if (s.apply && s.queued_on_load) enqueue_key(k);
        }
    }
    prepare_switched_on_lines();
    // Reads from the original state: upgrade changes numbered values only, and read_blob converts
    // older blobs itself.
    read_blob(in, compact);
}

// Unlike a bad integer setting, a damaged blob does not fail the load: reading stops, and what was
// stored before that point stays. The matrix is emptied first, so destinations the blob does not
// name end up without entries.
void Plugin::read_blob(const StateMap& in, bool compact) {
    for (MatrixList& list : matrix) list.clear();
    qor::SpanSource source(in.blob);
    BlobReader r(source);
    // Indexed by command code: modulator 2's MSEG list is 4 + 2 = 6. This works while kModulators
    // is 4, so that the two groups of shape commands fill 0..7 without a gap.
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
    // Before version 5 the matrix counts and destination numbers took four bytes; since then they
    // take one.
    auto read_count = [&](bool wide) { return wide ? r.get<std::uint32_t>() : r.get<std::uint8_t>(); };

    try {
        if (!compact) {
            const std::uint32_t length = r.count(r.get<std::uint32_t>(), 1);
            std::string path(length, '\0');
            r.bytes(path.data(), length);
            // Splits at the last slash, so write_blob's "/" + "/" + "INIT" comes back as folder
            // "/" and name "INIT".
            const auto slash = path.rfind('/');
            preset_folder = slash == std::string::npos ? "/" : path.substr(0, slash);
            preset_name = slash == std::string::npos ? path : path.substr(slash + 1);
        }
        for (WaveSlotRecord& w : wave_slots) {
            const auto n = r.get<std::uint32_t>();
            if (n < 1 || n > kMaxPoints) throw BlobError{};
            // Points and harmonics go into locals first, so a blob that ends inside this slot
            // leaves the slot's old contents whole.
            std::vector<ShapePoint> points = read_points(n, false);
            std::array<float, kHarmonicCount> harmonics;
            // The factor is 32769 / 2^30, very nearly 1 / 32767, so a stored 32767 comes back as
            // 1.0 after float rounding.
            for (float& h : harmonics) h = static_cast<float>(r.get<std::int16_t>()) * (0x8001 * 0x1p-30f);
            w.points.assign(points.begin(), points.end());   // into the room kept for edits
            w.harmonics = harmonics;
        }
        for (int k = 0; k < kModulators; ++k) {
            for (int list = 0; list < 2; ++list) {
                const auto n = r.get<std::uint32_t>();
                if (n > kMaxPoints) throw BlobError{};
                std::vector<ShapePoint> points = n == 0 ? kDefaultModulatorPoints : read_points(n, true);
                (list == 0 ? modulators[k].xlfo_points : modulators[k].mseg_points).assign(points.begin(), points.end());
                // Only noted here; the commands are posted after the catch, which may still
                // replace these lists.
                list_read[list == 0 ? kCommandXlfoShape + k : kCommandMsegShape + k] = true;
            }
        }
        for (int k = 0; k < kXforms; ++k) {
            const auto n = r.get<std::uint32_t>();
            if (n < 2 || n > kMaxPoints) throw BlobError{};
            const std::vector<ShapePoint> points = read_points(n, true);
            xforms[k].curve.assign(points.begin(), points.end());
            // Posted at once, because a curve already read stays in use even if a later part of
            // the blob fails.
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
                // An unknown source is cleared but its entry stays, so the entries after it keep
                // their places in the list.
                if (e.source >= kModSourceCount) e.source = kNoSource;
                // Must come before the range is chosen: a stray flag on a destination without
                // pitch units would select the cents range.
                if (!kModDestinations[d].pitch_units) e.unit_flag = 0;
                // std::clamp would let not-a-number through, so it is replaced first.
                if (!std::isfinite(e.amount)) e.amount = 0.0f;
                // No more than the editor can set: a stray amount would drive
                // the sound to infinity.
                const float range = e.unit_flag ? kCentsRange : kModDestinations[d].range;
                e.amount = std::clamp(e.amount, -range, range);
                // Same scale as the Distort Drive upgrade, but without its offset of 24, since an
                // amount is a difference: 12 dB becomes 25 percent.
                if (in.version < 6 && d == static_cast<std::uint32_t>(ModDestination::DistortGain))
                    e.amount *= 2.0833333f;
            }
            // If a destination appears twice, the later list replaces the earlier one.
            matrix[d] = std::move(list);
        }
    } catch (const BlobError&) {
        // Both lists of every modulator return to the defaults, even those read before the error.
        // Wave slots, curves and matrix lists already stored are kept.
        for (ModulatorRecord& m : modulators) {
            m.xlfo_points = kDefaultModulatorPoints;
            m.mseg_points = kDefaultModulatorPoints;
        }
        // Marks every shape, so the defaults just assigned reach the engine too.
        std::fill(std::begin(list_read), std::end(list_read), true);
    }

    for (int c = 0; c < 2 * kModulators; ++c)
        if (list_read[c]) post_command(static_cast<std::uint8_t>(c));
    // Covers emptied destinations as well, so modulation from the previous sound does not linger
    // in the engine.
    for (int d = 0; d < kModDestinationCount; ++d) apply_matrix_destination(d);
    // Done after the catch so that it also happens when reading stopped early and the slots hold a
    // mix of old and new shapes.
    for (int s = 0; s < kWaveSlots; ++s) {
        rebuild_wave_table(s);
        queue_key(key::WaveWaveform + s);
    }
}

} // namespace Morvane
