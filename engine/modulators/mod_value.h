#pragma once

#include <array>
#include <cstdint>

#include "engine/modulators/mod_matrix.h"
#include "engine/vec4.h"

namespace Morvane {

// A modulatable value: base plus up to eight source * amount terms, evaluated
// once per sub-block against a voice's (or the global) source array.
struct ModValue {
    struct Entry {
        std::uint8_t source = 0;   // ModSlot index, 0..16
        float amount = 0.0f;       // engine units
    };

    float base = 0.0f;
    std::array<Entry, kMaxEntriesPerDestination> entries{};
    std::uint8_t count = 0;

    float evaluate(const float* sources) const {
        float v = base;
        for (int i = 0; i < count; ++i) v += entries[i].amount * sources[entries[i].source];
        return v;
    }
    F4 evaluate(const F4* sources) const {
        F4 v(base);
        for (int i = 0; i < count; ++i) v += F4(entries[i].amount) * sources[entries[i].source];
        return v;
    }
    bool names(int source) const {
        for (int i = 0; i < count; ++i)
            if (entries[i].source == source) return true;
        return false;
    }
};

} // namespace Morvane
