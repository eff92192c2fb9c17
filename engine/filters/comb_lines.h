#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Morvane {

// The two delay lines of a comb filter, left then right, each a power of two
// frames of four lanes holding about 100 ms. A filter slot owns them and
// lends them to the comb it installs, so that their room, reserved where
// allocating is allowed for the highest rate the engine may run at (the
// oversampled one), outlives switches of filter type and of sample rate.
class CombLines {
public:
    // Frames per line at this rate: the next power of two >= rate / 10.
    static std::uint32_t frames_for(float sample_rate) {
        const auto wanted = static_cast<std::uint32_t>(std::ceil(sample_rate / 10.0f));
        std::uint32_t frames = 2;
        while (frames < wanted) frames <<= 1;
        return frames;
    }

    // Room for rates up to max_rate; allocates only when it has less.
    void reserve(float max_rate) { storage_.reserve(floats_for(frames_for(max_rate))); }
    // Lines for this rate, silent. Allocates only beyond the reserved rate.
    void resize(float rate) {
        frames_ = frames_for(rate);
        storage_.assign(floats_for(frames_), 0.0f);
    }
    void clear() { std::fill(storage_.begin(), storage_.end(), 0.0f); }

    std::uint32_t frames() const { return frames_; }
    float* line(int channel) { return storage_.data() + std::size_t{frames_} * 4 * static_cast<std::size_t>(channel); }

private:
    static std::size_t floats_for(std::uint32_t frames) { return std::size_t{2} * frames * 4; }

    std::vector<float> storage_;
    std::uint32_t frames_ = 0;
};

} // namespace Morvane
