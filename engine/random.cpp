#include "engine/random.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Morvane {

namespace {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the random state must be lock-free for the audio thread");

// Knuth's MMIX multiplier; a distinct odd increment per lane keeps the lanes
// apart even if two of them ever met in the same state.
constexpr std::uint64_t kMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kIncrement[4] = {1442695040888963407ull, 7046029254386353131ull,
                                         3037000493ull, 12345678901234567891ull};

// Fixed start seed; each lane on a cache line of its own so that lanes drawn
// by different threads do not share one.
struct alignas(64) Lane {
    std::atomic<std::uint64_t> state;
};
constexpr std::uint64_t kSeeds[4] = {0x853c49e6748fea9bull, 0xda3e39cb94b95bdbull, 0x2545f4914f6cdd1dull,
                                     0x9e3779b97f4a7c15ull};
Lane lanes[4] = {{kSeeds[0]}, {kSeeds[1]}, {kSeeds[2]}, {kSeeds[3]}};

float step_lane(int lane) {
    const std::uint64_t next =
        lanes[lane].state.load(std::memory_order_relaxed) * kMultiplier + kIncrement[lane];
    lanes[lane].state.store(next, std::memory_order_relaxed);
    // The top bits of an LCG are the random ones.
    const std::uint32_t bits = 0x40000000u | static_cast<std::uint32_t>(next >> 41);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

void restart_random_stream() {
    for (int i = 0; i < 4; ++i) lanes[i].state.store(kSeeds[i], std::memory_order_relaxed);
}

F4 random_2_4() { return F4(step_lane(0), step_lane(1), step_lane(2), step_lane(3)); }

float random_scalar_2_4() { return step_lane(0); }

} // namespace Morvane
