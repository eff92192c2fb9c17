#include "engine/oscillators/oscillator.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/fast_math.h"

namespace Morvane {

namespace {

// Below this phase change per sample the box filter would divide rounding
// noise by almost nothing; the plain table is read instead.
constexpr float kMinIncrement = 0.0001f;
// Pitch range handed to the fast exponent (valid for -126 < x < 128). Both
// ends are far outside anything audible: the top one selects a silent level.
constexpr float kLowestPitch = -64.0f, kHighestPitch = 16.0f;
constexpr float kRatioExponentLimit = 32.0f;
// Window-sync reads B this many cycles in, so the position never goes
// negative for any ratio in range.
constexpr float kSyncCentre = 200.5f;

constexpr float kSamplesPerCycle = static_cast<float>(kTableSize);
constexpr float kPerFrame = 1.0f / kSubBlockFrames;

struct LaneRows {
    const float* row[4];
};

LaneRows rows_of(const float (&table)[kWaveLevels][kLevelStride], const std::int32_t level[4]) {
    return {{table[level[0]], table[level[1]], table[level[2]], table[level[3]]}};
}

F4 floor_f4(F4 x) {
    const F4 t = trunc(x);
    return select(x < t, t - F4(1.0f), t);
}

// Two-point interpolation at `position` cycles: entries floor(2048 p) & 2047
// and the next (index 2048 repeats sample 0). The fraction is clamped so
// that even an absurd position yields a value between two table entries.
[[gnu::always_inline]] inline F4 read_rows(const LaneRows& rows, F4 position) {
    const F4 x = position * F4(kSamplesPerCycle);
    const F4 whole = floor_f4(x);
    const F4 frac = clamp(x - whole, F4(0.0f), F4(1.0f));
    alignas(16) std::int32_t index[4];
    to_int(whole, index);
    alignas(16) float a[4], b[4];
    for (int lane = 0; lane < 4; ++lane) {
        const float* p = rows.row[lane] + (index[lane] & (kTableSize - 1));
        a[lane] = p[0];
        b[lane] = p[1];
    }
    const F4 va = F4::load(a), vb = F4::load(b);
    return va + (vb - va) * frac;
}

F4 clamp_pitch(F4 pitch) {
    // max() first so a NaN lane becomes the lowest pitch.
    return min(max(pitch, F4(kLowestPitch)), F4(kHighestPitch));
}

// Keeps the phase in (-1, 1), truncating toward zero; a lane whose phase
// became meaningless (non-finite input) restarts at 0 instead of staying NaN.
F4 wrap_phase(F4 phase) {
    const F4 usable = abs(phase) < F4(1.0e9f);
    return select(usable, frac_trunc(select(usable, phase, F4(0.0f))), F4(0.0f));
}

F4 phase_increment(const WavetableSlot& slot, F4 pitch, F4 phase_offset, F4 prev_phase_offset) {
    return F4(slot.frequency_scale) * exp2_accurate(pitch) + (phase_offset - prev_phase_offset) * F4(kPerFrame);
}

// The phase moves on by the block's increments; the offset just applied
// becomes the reference for the next block's frequency deviation.
void end_block(OscState& s, F4 inc, F4 phase_offset) {
    s.phase = wrap_phase(s.phase + F4(static_cast<float>(kSubBlockFrames)) * inc);
    s.prev_phase_offset = phase_offset;
}

void silence(F4 out[kSubBlockFrames]) {
    for (int n = 0; n < kSubBlockFrames; ++n) out[n] = F4(0.0f);
}

// Raised-cosine window over one master cycle: 0 at the cycle's ends, 1 in the middle.
struct SyncWindow {
    alignas(16) float table[kLevelStride];
    SyncWindow() {
        for (int i = 0; i < kLevelStride; ++i)
            table[i] = static_cast<float>(
                0.5 + 0.5 * std::cos(2.0 * std::numbers::pi * i / kTableSize - std::numbers::pi));
    }
};
const SyncWindow sync_window;

} // namespace

void read_plain(OscState& s, F4 pitch, F4 phase_offset, F4 out[kSubBlockFrames]) {
    if (s.slot == nullptr) return silence(out);
    const WavetableSlot& slot = *s.slot;
    const F4 p = clamp_pitch(pitch);
    alignas(16) std::int32_t level[4];
    choose_wave_levels(slot, p, level);
    const LaneRows integrated = rows_of(slot.table->integrated, level);

    const F4 inc = phase_increment(slot, p, phase_offset, s.prev_phase_offset);
    const F4 small = abs(inc) < F4(kMinIncrement);
    const F4 inv_inc = F4(1.0f) / select(small, F4(1.0f), inc);
    // Reads start at the phase itself (floor handles negative positions):
    // near zero the float grid is finest, which the box filter's division
    // by a small increment needs.
    const F4 start = s.phase;

    F4 h = read_rows(integrated, start);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const F4 y = read_rows(integrated, start + F4(static_cast<float>(n + 1)) * inc);
        out[n] = (y - h) * inv_inc;
        h = y;
    }
    if (any(small)) {
        const LaneRows plain = rows_of(slot.table->levels, level);
        for (int n = 0; n < kSubBlockFrames; ++n)
            out[n] = select(small, read_rows(plain, start + F4(static_cast<float>(n + 1)) * inc), out[n]);
    }

    end_block(s, inc, phase_offset);
}

void advance_plain(OscState& s, F4 pitch, F4 phase_offset) {
    if (s.slot == nullptr) return;
    const F4 inc = phase_increment(*s.slot, clamp_pitch(pitch), phase_offset, s.prev_phase_offset);
    end_block(s, inc, phase_offset);
}

void read_phase_modulated(OscState& s, F4 pitch, F4 phase_offset, const F4 modulation[kSubBlockFrames],
                          F4 out[kSubBlockFrames]) {
    if (s.slot == nullptr) return silence(out);
    const WavetableSlot& slot = *s.slot;
    const F4 p = clamp_pitch(pitch);
    alignas(16) std::int32_t level[4];
    choose_wave_levels(slot, p, level);
    const LaneRows integrated = rows_of(slot.table->integrated, level);
    const LaneRows plain = rows_of(slot.table->levels, level);

    const F4 inc = phase_increment(slot, p, phase_offset, s.prev_phase_offset);
    const F4 start = s.phase;

    F4 m_prev = s.prev_modulation;
    F4 h = read_rows(integrated, start + m_prev);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        const F4 m = modulation[n];
        const F4 position = start + F4(static_cast<float>(n + 1)) * inc + m;
        const F4 y = read_rows(integrated, position);
        const F4 change = inc + (m - m_prev);
        const F4 small = abs(change) < F4(kMinIncrement);
        F4 v = (y - h) / select(small, F4(1.0f), change);
        if (any(small)) v = select(small, read_rows(plain, position), v);
        out[n] = v;
        h = y;
        m_prev = m;
    }

    s.prev_modulation = m_prev;
    end_block(s, inc, phase_offset);
}

void read_window_synced(OscState& b, F4 master_pitch, F4 master_phase_offset, F4 ratio_exponent,
                        const OscState& a, F4 out[kSubBlockFrames]) {
    const F4 exponent = min(max(ratio_exponent, F4(-kRatioExponentLimit)), F4(kRatioExponentLimit));
    const F4 ratio = exp2_accurate(exponent);
    if (b.slot == nullptr || a.slot == nullptr) {
        b.prev_ratio = ratio;
        return silence(out);
    }
    const F4 p = clamp_pitch(master_pitch);
    alignas(16) std::int32_t level[4];
    choose_wave_levels(*b.slot, p + exponent, level);
    const LaneRows plain = rows_of(b.slot->table->levels, level);
    const LaneRows window = {{sync_window.table, sync_window.table, sync_window.table, sync_window.table}};

    const F4 u = phase_increment(*a.slot, p, master_phase_offset, a.prev_phase_offset);
    const F4 ratio_step = (ratio - b.prev_ratio) * F4(kPerFrame);

    F4 phi = a.phase;
    for (int n = 0; n < kSubBlockFrames; ++n) {
        phi = phi - floor_f4(phi);
        const F4 r = b.prev_ratio + ratio_step * F4(static_cast<float>(n + 1));
        const F4 slave = read_rows(plain, (phi - F4(0.5f)) * r + F4(kSyncCentre));
        out[n] = slave * read_rows(window, phi);
        phi += u;
    }
    b.prev_ratio = ratio;
}

} // namespace Morvane
