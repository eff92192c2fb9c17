#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

namespace qor::adapter {

// Ids of parameters a host changed, marked on whatever thread delivered the
// change (the audio thread among them) without waiting or allocating, and
// taken by the editor on its own thread. The marks outlive any editor, so a
// block that ends while the editor is being closed writes only here.
template <std::uint32_t Count>
class ChangedIds {
public:
    void mark(std::uint32_t id) {
        if (id < Count) words_[id / 64].fetch_or(std::uint64_t{1} << (id % 64), std::memory_order_release);
    }

    // Calls f(id) for every id marked since the last take, in ascending order.
    template <class F>
    void take(F&& f) {
        for (std::uint32_t w = 0; w < kWords; ++w) {
            std::uint64_t bits = words_[w].exchange(0, std::memory_order_acquire);
            while (bits) {
                const int bit = std::countr_zero(bits);
                bits &= bits - 1;
                f(w * 64 + static_cast<std::uint32_t>(bit));
            }
        }
    }

    void clear() {
        for (auto& word : words_) word.store(0, std::memory_order_relaxed);
    }

private:
    static constexpr std::uint32_t kWords = (Count + 63) / 64;
    std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

} // namespace qor::adapter
