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
    bool built;   // false: a blank table, which no lookup finds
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

// A new table, allocated apart from its count so that the cache's weak
// reference does not keep its memory, and its entry. The caller holds the lock.
std::shared_ptr<Wavetable> add_table(Cache& c) {
    std::shared_ptr<Wavetable> table(new Wavetable);
    c.entries.push_back({0, false, {}, table, false});
    return table;
}

// The entry of a table that the caller alone holds, or null. The caller
// holds the lock, so nobody can take the table from the cache meanwhile.
Entry* sole_holder(Cache& c, const std::shared_ptr<const Wavetable>& table) {
    // Taking a reference reads the latest count, and orders what the
    // table's other holders did before they let it go before the rebuild.
    const std::shared_ptr<const Wavetable> probe = table;
    if (probe.use_count() != 2) return nullptr;
    for (Entry& e : c.entries)
        if (!e.table.owner_before(table) && !table.owner_before(e.table)) return &e;
    return nullptr;
}

} // namespace

std::shared_ptr<const Wavetable> shared_wavetable(const WaveformSamples& cycle, bool integrate,
                                                  std::shared_ptr<const Wavetable>* reusable) {
    const std::uint64_t hash = hash_of(cycle);
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    std::erase_if(c.entries, [](const Entry& e) { return e.table.expired(); });
    for (const Entry& e : c.entries) {
        if (!e.built || e.hash != hash || e.integrate != integrate || e.cycle != cycle) continue;
        if (auto table = e.table.lock()) return table;
    }
    if (Entry* e = reusable && *reusable ? sole_holder(c, *reusable) : nullptr) {
        // Made as a mutable table (add_table); nobody else can read it now.
        build_wavetable(const_cast<Wavetable&>(**reusable), cycle.data(), integrate);
        e->hash = hash;
        e->integrate = integrate;
        e->cycle = cycle;
        e->built = true;
        return std::move(*reusable);
    }
    // Every row of a table is written by the build.
    std::shared_ptr<Wavetable> table = add_table(c);
    build_wavetable(*table, cycle.data(), integrate);
    Entry& e = c.entries.back();
    e.hash = hash;
    e.integrate = integrate;
    e.cycle = cycle;
    e.built = true;
    return table;
}

std::shared_ptr<const Wavetable> blank_wavetable() {
    Cache& c = cache();
    std::lock_guard guard(c.mutex);
    return add_table(c);
}

} // namespace Morvane
