#include "presets/preset_index_format.h"

#include <cstring>
#include <string>

namespace Morvane {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_string(std::vector<std::uint8_t>& out, const std::string& s) {
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A cursor over the file's bytes. What the data cannot supply reads as zero
// or empty, as a short read of the file would.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::uint8_t u8() { return bytes_[pos_++]; }   // caller checks at_end
    std::uint32_t u32() {
        if (remaining() < 4) {
            pos_ = bytes_.size();
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    // False (with the length in too_long) for a string over the limit.
    bool string(std::string& out, std::uint32_t& too_long) {
        const std::uint32_t n = u32();
        if (n > kMaxIndexString) {
            too_long = n;
            return false;
        }
        if (remaining() < n) {   // cut off by the end of the file
            pos_ = bytes_.size();
            out.clear();
            return true;
        }
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace

std::vector<std::uint8_t> encode_snapshot(std::uint32_t revision, const FolderMap& presets) {
    std::vector<std::uint8_t> out;
    put_u32(out, revision);
    put_u32(out, static_cast<std::uint32_t>(presets.size()));
    for (const auto& [folder, names] : presets) {
        put_string(out, folder);
        put_u32(out, static_cast<std::uint32_t>(names.size()));
        for (const std::string& name : names) put_string(out, name);
    }
    return out;
}

void append_op_record(std::vector<std::uint8_t>& out, const Op& op) {
    out.push_back(op.opcode);
    put_string(out, op.folder);
    put_string(out, op.name);
}

IndexFileContents parse_index_file(std::span<const std::uint8_t> bytes) {
    IndexFileContents result;
    if (bytes.size() < 4) return result;
    Reader in(bytes);
    result.revision = in.u32();

    auto too_long = [&](std::uint32_t length) {
        result.status = IndexFileContents::Status::StringTooLong;
        result.bad_value = length;
        result.presets.clear();
        result.op_count = 0;
        return result;
    };

    FolderMap& presets = result.presets;
    std::string folder, name;
    std::uint32_t bad = 0;
    const std::uint32_t folder_count = in.u32();
    for (std::uint32_t f = 0; f < folder_count; ++f) {
        // Past the end every further record reads as the same empty folder.
        const bool last = in.at_end();
        if (!in.string(folder, bad)) return too_long(bad);
        PresetNames& names = presets[folder];
        const std::uint32_t name_count = in.u32();
        for (std::uint32_t n = 0; n < name_count; ++n) {
            const bool last_name = in.at_end();
            if (!in.string(name, bad)) return too_long(bad);
            names.insert(name);
            if (last_name) break;
        }
        if (last) break;
    }

    while (!in.at_end()) {
        Op op;
        op.opcode = in.u8();
        if (!in.string(op.folder, bad) || !in.string(op.name, bad)) return too_long(bad);
        if (op.opcode > Op::kRemove) {
            result.status = IndexFileContents::Status::UnknownOpcode;
            result.bad_value = op.opcode;
            result.presets.clear();
            result.op_count = 0;
            return result;
        }
        apply_op(presets, op);
        ++result.op_count;
    }
    result.status = IndexFileContents::Status::Complete;
    return result;
}

} // namespace Morvane
