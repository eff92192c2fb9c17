#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "framework/params/parameter.h"

namespace qor::adapter {

// The host-visible parameters by id: hosts name a parameter by its id in
// every call, so the lookup is a bisection over a table sorted by id.
class ParameterIndex {
public:
    explicit ParameterIndex(std::span<Parameter* const> params) {
        entries_.reserve(params.size());
        for (Parameter* p : params) entries_.emplace_back(p->id, p);
        std::sort(entries_.begin(), entries_.end());
    }

    // Null for an id no parameter has.
    Parameter* find(std::uint32_t id) const {
        const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                         [](const auto& entry, std::uint32_t v) { return entry.first < v; });
        return it != entries_.end() && it->first == id ? it->second : nullptr;
    }

private:
    std::vector<std::pair<std::uint32_t, Parameter*>> entries_;
};

} // namespace qor::adapter
