#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace morvane_tool {

// The steady clock in nanoseconds: the time messages arrive and blocks begin.
inline std::int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One channel message from a MIDI input and when it arrived, in nanoseconds
// of the steady clock.
struct LiveMidiMessage {
    std::int64_t arrival_ns = 0;
    std::uint8_t bytes[3] = {0, 0, 0};
};

// Hands messages from one MIDI input's thread to the audio thread without
// locks or allocation: a ring of fixed size with one writer and one reader.
// A message that finds the ring full is dropped and counted.
class LiveMidiQueue {
public:
    static constexpr std::size_t kCapacity = 1024;   // a power of two

    // The input's thread.
    bool push(const LiveMidiMessage& m) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kCapacity) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        ring_[tail & (kCapacity - 1)] = m;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The audio thread: the oldest message, if any.
    bool pop(LiveMidiMessage& m) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        m = ring_[head & (kCapacity - 1)];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // The arrival time of the oldest message without taking it; false when empty.
    bool peek_arrival(std::int64_t& arrival_ns) const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        arrival_ns = ring_[head & (kCapacity - 1)].arrival_ns;
        return true;
    }

    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    static_assert((kCapacity & (kCapacity - 1)) == 0);
    std::array<LiveMidiMessage, kCapacity> ring_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace morvane_tool
