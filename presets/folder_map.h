#pragma once

#include <cstdint>
#include <string>

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>

namespace Morvane {

// Names are UTF-8 byte strings compared byte by byte (std::string compares
// its chars as unsigned), so "Zed" comes before "alpha".
using PresetNames = boost::container::flat_set<std::string>;
// Folder ("/" for the top of the library, else "Bass/Dark") -> its presets.
using FolderMap = boost::container::flat_map<std::string, PresetNames>;

// One operation of the presets.db journal.
struct Op {
    static constexpr std::uint8_t kAdd = 0;
    static constexpr std::uint8_t kRemove = 1;

    std::uint8_t opcode = kAdd;
    std::string folder;
    std::string name;

    bool operator==(const Op&) const = default;
};

// The folder is created when missing (for both opcodes) and stays when it empties.
inline void apply_op(FolderMap& presets, const Op& op) {
    PresetNames& names = presets[op.folder];
    if (op.opcode == Op::kAdd)
        names.insert(op.name);
    else if (op.opcode == Op::kRemove)
        names.erase(op.name);
}

} // namespace Morvane
