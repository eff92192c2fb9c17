#include "engine/oscillators/wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/oscillators/real_fft.h"

namespace Morvane {

namespace {

// Far enough out that every pitch lands on the first or the last level,
// yet finite so level arithmetic never meets inf - inf or NaN.
constexpr float kLevelOffsetLimit = 64.0f;

void close_row(float* row) {
    // Index 2048 repeats sample 0 for interpolation; the guard floats continue
    // the cycle so a stray read still sees the waveform.
    for (int i = kTableSize; i < kLevelStride; ++i) row[i] = row[i - kTableSize];
}

void integrate_row(const float* level, float* out) {
    double mean = 0.0;
    for (int i = 0; i < kTableSize; ++i) mean += level[i];
    mean /= kTableSize;
    double sum = 0.0;
    for (int i = 0; i < kTableSize; ++i) {
        sum += level[i] - mean;
        out[i] = static_cast<float>(sum / kTableSize);
    }
    close_row(out);
}

} // namespace

void WavetableSlot::set_oversampling(std::uint32_t os) {
    oversampling = os;
    set_frequency_scale(frequency_scale);
}

void WavetableSlot::set_frequency_scale(float scale) {
    frequency_scale = scale;
    // A ratio of 0 (stopped) or a nonsensical one gives log2 = -inf or NaN:
    // keep the offset finite, picking the full-band level for a stopped
    // oscillator so it still shows the waveform under its phase.
    const float offset = std::log2(scale) + static_cast<float>(oversampling) + 11.5f;
    level_offset = std::isnan(offset) ? -kLevelOffsetLimit
                                      : std::clamp(offset, -kLevelOffsetLimit, kLevelOffsetLimit);
}

int wavetable_level_bins(int level) {
    if (level == 0) return kTableSize;
    const int e = (level + 1) / 2;   // level 1 is the odd step below level 0
    const int even = kTableSize >> (level / 2);
    if (level % 2 == 0) return even;
    const int above = kTableSize >> (e - 1);
    return static_cast<int>((static_cast<std::int64_t>(above) * 740172) >> 20);
}

const Wavetable& silent_wavetable() {
    // Zero-initialised storage: its pages are never written.
    static Wavetable silent{};
    return silent;
}

void build_wavetable(Wavetable& table, const float* samples, bool integrate) {
    const RealFft& fft = wavetable_fft();
    alignas(16) float spectrum[kTableSize];
    alignas(16) float work[kTableSize];

    // The 1/2048 pre-scale makes the unnormalised backward transform restore
    // the amplitude. Level 0's row serves as the scaled input buffer.
    float* scaled = table.levels[0];
    for (int i = 0; i < kTableSize; ++i) scaled[i] = samples[i] * (1.0f / kTableSize);
    fft.forward(scaled, spectrum);
    spectrum[0] = 0.0f;
    spectrum[1] = 0.0f;

    if (integrate) {
        // Integrating harmonic k divides it by i*k.
        for (int k = 1; k < kTableSize / 2; ++k) {
            const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
            const float inv_k = 1.0f / static_cast<float>(k);
            spectrum[2 * k] = im * inv_k;
            spectrum[2 * k + 1] = -re * inv_k;
        }
    }

    for (int level = 0; level < kWaveLevels; ++level) {
        float* row = table.levels[level];
        const int bins = wavetable_level_bins(level);
        if (bins <= 2) {
            // Only DC and Nyquist, both cleared: silent.
            std::memset(row, 0, sizeof(float) * kLevelStride);
        } else {
            std::memcpy(row, spectrum, sizeof(float) * static_cast<std::size_t>(bins));
            std::memset(row + bins, 0, sizeof(float) * static_cast<std::size_t>(kTableSize - bins));
            fft.backward(row, row, work);
            close_row(row);
        }
        integrate_row(row, table.integrated[level]);
    }
}

void choose_wave_levels(const WavetableSlot& slot, F4 pitch, std::int32_t out[4]) {
    // max() first: a NaN pitch then falls to level 0 instead of an undefined index.
    const F4 level = min(max(F4(2.0f) * (pitch + F4(slot.level_offset)), F4(0.0f)),
                         F4(static_cast<float>(kWaveLevels - 1)));
    to_int(level, out);
    for (int lane = 0; lane < 4; ++lane) out[lane] = std::clamp(out[lane], 0, kWaveLevels - 1);
}

} // namespace Morvane
