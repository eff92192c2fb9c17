// Feeds arbitrary bytes to the presets.db reader. What it reads must survive
// the ways the file is written again: a snapshot of it reads back the same
// presets, and a record appended to a file that read cleanly (the only kind
// the library appends to) adds exactly that record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "presets/preset_index_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Morvane::IndexFileContents;
    const IndexFileContents contents = Morvane::parse_index_file(std::span<const std::uint8_t>(data, size));
    if (contents.end > size) __builtin_trap();
    if (!contents.usable()) return 0;

    const std::vector<std::uint8_t> snapshot = Morvane::encode_snapshot(contents.revision, contents.presets);
    const IndexFileContents reread = Morvane::parse_index_file(snapshot);
    if (!reread.clean() || reread.presets != contents.presets || reread.revision != contents.revision)
        __builtin_trap();

    if (!contents.clean()) return 0;
    const Morvane::Op op{Morvane::Op::kAdd, "Fuzz", "Probe"};
    std::vector<std::uint8_t> appended(data, data + size);
    Morvane::append_op_record(appended, op);
    Morvane::FolderMap expected = contents.presets;
    Morvane::apply_op(expected, op);
    const IndexFileContents grown = Morvane::parse_index_file(appended);
    if (grown.status != IndexFileContents::Status::Complete || grown.presets != expected) __builtin_trap();
    return 0;
}
