#include "core/shared_wavetables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Morvane {

namespace {

struct Entry {
    std::uint64_t hash;
    bool integrate;
    WaveformSamples cycle;
    std::weak_ptr<const Wavetable> table;
};

struct Cache {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Cache& cache() {
    static Cache c;
    return c;
}

// FNV-1a over the bits of the samples: tells most cycles apart before the
// full comparison.
std::uint64_t hash_of(const WaveformSamples& cycle) {
    std::uint64_t h = 14695981039346656037ull;
    for (float x : cycle) h = (h ^ std::bit_cast<std::uint32_t>(x)) * 1099511628211ull;
    return h;
}

} // namespace

std::shared_ptr<const Wavetable> shared_wavetable(const WaveformSamples& cycle, bool integrate) {
    const std::uint64_t hash = hash_of(cycle);
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    std::erase_if(c.entries, [](const Entry& e) { return e.table.expired(); });
    for (const Entry& e : c.entries) {
        if (e.hash != hash || e.integrate != integrate || e.cycle != cycle) continue;
        if (auto table = e.table.lock()) return table;
    }
    // Every row of a table is written by the build. Allocated apart from its
    // count, so that the cache's weak reference does not keep it.
    std::shared_ptr<Wavetable> table(new Wavetable);
    build_wavetable(*table, cycle.data(), integrate);
    c.entries.push_back({hash, integrate, cycle, table});
    return table;
}

} // namespace Morvane
