#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Morvane {

// The two delay lines of a comb filter, left then right, each a power of two
// frames of four lanes holding about 100 ms. A filter slot owns them and
// lends them to the comb it installs, so that they outlive switches of
// filter type. Their memory is the slot's own, allocated as a rate needs
// it, or memory lent to the slot, prepared where allocating is allowed for
// the rate the engine runs at, which they never resize.
class CombLines {
public:
    CombLines() = default;
    CombLines(const CombLines&) = delete;
    CombLines& operator=(const CombLines&) = delete;

    // Frames per line at this rate: the next power of two >= rate / 10.
    static std::uint32_t frames_for(float sample_rate) {
        const auto wanted = static_cast<std::uint32_t>(std::ceil(sample_rate / 10.0f));
        std::uint32_t frames = 2;
        while (frames < wanted) frames <<= 1;
        return frames;
    }
    // The floats both lines take at this rate.
    static std::size_t floats_for(float sample_rate) { return floats_for_frames(frames_for(sample_rate)); }

    // Runs on silent `memory` from now on (empty: none yet). Lines in use
    // move onto it, silent, and shorten if it holds less.
    void lend(std::span<float> memory) {
        lent_ = true;
        memory_ = memory;
        place(frames_);
        written_ = data_ == spare_.data() ? spare_.size() : 0;
    }
    // Lines for this rate, silent. Memory of their own grows (allocating) as
    // the rate needs; lent memory too small for the rate (only between its
    // hand-over and the rate change that follows it) gives shorter lines.
    void resize(float rate) {
        if (!lent_) {
            own_.assign(floats_for(rate), 0.0f);
            written_ = 0;
        }
        place(frames_for(rate));
        clear();
    }
    // Clears only what was written since the last clear or the lending:
    // clearing the fresh memory of a rate change again would cost the audio
    // thread megabytes of writes.
    void clear() {
        std::fill(data_, data_ + written_, 0.0f);
        written_ = 0;
    }

    std::uint32_t frames() const { return frames_; }
    // For the comb that reads and writes them.
    float* line(int channel) {
        written_ = std::max(written_, floats_for_frames(frames_));
        return data_ + std::size_t{frames_} * 4 * static_cast<std::size_t>(channel);
    }

private:
    static std::size_t floats_for_frames(std::uint32_t frames) { return std::size_t{2} * frames * 4; }

    void place(std::uint32_t frames) {
        const std::span<float> memory = lent_ ? memory_ : std::span<float>(own_);
        while (frames > 2 && floats_for_frames(frames) > memory.size()) frames >>= 1;
        frames_ = frames;
        data_ = floats_for_frames(frames) <= memory.size() ? memory.data() : spare_.data();
    }

    std::vector<float> own_;
    std::span<float> memory_;
    bool lent_ = false;
    std::size_t written_ = 0;   // the floats from data_ on that may hold a signal
    // Two frames for a comb installed before any memory came.
    std::array<float, 16> spare_{};
    float* data_ = spare_.data();
    std::uint32_t frames_ = 2;
};

} // namespace Morvane
