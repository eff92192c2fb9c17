#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/container/flat_map.hpp>

namespace qor {

// The in-memory form of a sound: format version, name, key -> value map and
// a little-endian byte blob for the variable-length data.
struct StateMap {
    std::int32_t version = 0;
    std::string name;
    boost::container::flat_map<std::uint32_t, float> values;
    std::vector<std::uint8_t> blob;

    bool operator==(const StateMap&) const = default;
};

} // namespace qor
