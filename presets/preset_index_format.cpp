/*
 * Writes and reads the presets.db layout: a revision, a snapshot of folders with their names, then
 * a journal of add and remove operations. Parsing fills a node-based map from the snapshot,
 * replays the journal on it and converts the result to the flat FolderMap at the end. A record
 * that is cut short ends the reading but keeps what came before, while an unknown opcode or an
 * oversized string discards all entries.
 */
#include "presets/preset_index_format.h"

#include <map>
#include <set>

#include "presets/index_names.h"

namespace Morvane {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, to match read_le32: 0x0102 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length goes in front and no terminator follows, so "Bass" takes 4 + 4 = 8 bytes.
void put_string(std::vector<std::uint8_t>& out, const std::string& s) {
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Short and TooLong stay apart because the parser keeps earlier records after the first and
// rejects the whole file after the second.
enum class Field { Read, Short, TooLong };

// A cursor over the file's bytes; a field the data cannot supply in full is Short.
class Reader {
public:
    // The reader keeps a view, so the bytes must outlive it; strings it hands out are copies.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }

    std::uint8_t u8() { return bytes_[pos_++]; }   // caller checks at_end
    Field u32(std::uint32_t& v) {
        // Subtracting from the size cannot wrap, since pos_ never passes the end, whereas adding a
        // length read from the file to pos_ might.
        if (bytes_.size() - pos_ < 4) return Field::Short;
        v = read_le32(bytes_.data() + pos_);
        pos_ += 4;
        return Field::Read;
    }
    // too_long receives the length of a string over the limit.
    Field string(std::string& out, std::uint32_t& too_long) {
        std::uint32_t n = 0;
        // If the text after a length is missing, the cursor has already passed the length. Callers
        // therefore note a record's start before reading it.
        if (u32(n) == Field::Short) return Field::Short;
        if (n > kMaxIndexString) {
            too_long = n;
            return Field::TooLong;
        }
        if (bytes_.size() - pos_ < n) return Field::Short;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
        return Field::Read;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Node-based while reading, so that a file in any order (or a long journal)
// costs n log n rather than the n squared of inserting into flat containers.
using Building = std::map<std::string, std::set<std::string>>;

// Moves the names out of building, leaving its sets empty, so it can be used once per parse.
FolderMap finish(Building& building) {
    FolderMap presets;
    presets.reserve(building.size());
    for (auto& [folder, names] : building) {
        PresetNames sorted;
        sorted.reserve(names.size());
        // Set elements are const, so each node is extracted to move its string. The iterator
        // advances before its node leaves the set. Both containers sort alike, so inserting at the
        // end never shifts elements.
        for (auto it = names.begin(); it != names.end();)
            sorted.insert(sorted.end(), std::move(names.extract(it++).value()));
        presets.emplace_hint(presets.end(), folder, std::move(sorted));
    }
    return presets;
}

} // namespace

// Folders and names come out in sorted order, so equal maps give equal bytes. Revision, count, "/"
// and the single name "INIT" take 4 + 4 + 5 + 4 + 8 = 25 bytes.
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

// Appends without clearing out, so several records can be gathered in one buffer. Adding "INIT" to
// "/" takes 1 + 5 + 8 = 14 bytes.
void append_op_record(std::vector<std::uint8_t>& out, const Op& op) {
    out.push_back(op.opcode);
    put_string(out, op.folder);
    put_string(out, op.name);
}

IndexFileContents parse_index_file(std::span<const std::uint8_t> bytes) {
    using Status = IndexFileContents::Status;
    IndexFileContents result;
    if (bytes.size() < 4) return result;
    if (bytes.size() > kMaxIndexFileBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    Reader in(bytes);
    // The result needs no check, because at least four bytes are known to be there.
    in.u32(result.revision);
    Building building;

    // Ends the reading with everything before the record at `start`.
    auto stop = [&](Status status, std::size_t start) {
        result.status = status;
        result.end = start;
        result.presets = finish(building);
        return result;
    };
    // Damage that leaves no record trustworthy: nothing stands.
    auto reject = [&](Status status, std::uint32_t value) {
        // The presets stay empty because only stop fills them; the revision already read is kept.
        result.status = status;
        result.bad_value = value;
        result.end = in.position();
        result.op_count = 0;
        result.left_out = 0;
        return result;
    };

    std::uint32_t folder_count = 0;
    // A file of 4 to 7 bytes has a revision but no full folder count, so the cut is placed at byte
    // 4.
    if (in.u32(folder_count) == Field::Short) return stop(Status::CutOff, 4);
    std::string folder, name;
    std::uint32_t bad = 0;
    std::vector<std::string> names;
    // Every folder record takes at least 8 bytes, so a count beyond the data
    // ends at the data's end.
    for (std::uint32_t f = 0; f < folder_count; ++f) {
        const std::size_t start = in.position();
        Field field = in.string(folder, bad);
        if (field == Field::TooLong) return reject(Status::StringTooLong, bad);
        std::uint32_t name_count = 0;
        // A cut anywhere in a folder record points back to its start, so the folder is dropped
        // whole, including names already read.
        if (field == Field::Short || in.u32(name_count) == Field::Short) return stop(Status::CutOff, start);
        names.clear();
        for (std::uint32_t n = 0; n < name_count; ++n) {
            field = in.string(name, bad);
            if (field == Field::TooLong) return reject(Status::StringTooLong, bad);
            if (field == Field::Short) return stop(Status::CutOff, start);
            // Names wait here until the record is complete; putting them straight into building
            // would leave half a folder after a cut.
            names.push_back(name);
        }
        if (!is_index_folder(folder)) {
            // The folder counts along with its names: a bad folder holding two names adds 3. Its
            // bytes are already consumed, so the next record is read from the right place.
            result.left_out += 1 + names.size();
            continue;
        }
        // Creates the folder even when it has no names. A folder listed twice is merged, and
        // repeated names collapse in the set.
        std::set<std::string>& entry = building[folder];
        for (std::string& n : names) {
            if (is_index_preset_name(n))
                entry.insert(std::move(n));
            else
                ++result.left_out;
        }
    }

    while (!in.at_end()) {
        const std::size_t start = in.position();
        Op op;
        op.opcode = in.u8();
        // The layout of a record of another kind is unknown.
        if (op.opcode > Op::kRemove) return reject(Status::UnknownOpcode, op.opcode);
        // Folder before name, the order append_op_record writes them in.
        for (std::string* text : {&op.folder, &op.name}) {
            const Field field = in.string(*text, bad);
            if (field == Field::TooLong) return reject(Status::StringTooLong, bad);
            if (field == Field::Short) return stop(Status::CutOff, start);
        }
        // The record is well formed, so reading can go on after it; it counts in left_out and not
        // in op_count.
        if (!is_index_folder(op.folder) || !is_index_preset_name(op.name)) {
            ++result.left_out;
            continue;
        }
        // As in apply_op, a removal also creates a missing folder, and removing an absent name
        // changes nothing.
        std::set<std::string>& names_of_folder = building[op.folder];
        if (op.opcode == Op::kAdd)
            names_of_folder.insert(std::move(op.name));
        else
            names_of_folder.erase(op.name);
        ++result.op_count;
    }
    return stop(Status::Complete, bytes.size());
}

// Builds up to two lines. A cut-off file can have both a damage line and a left-out count, while
// reject has zeroed that count, so a rejected file gets one.
std::string describe_damage(const IndexFileContents& contents) {
    using Status = IndexFileContents::Status;
    std::string text;
    switch (contents.status) {
    case Status::Complete:
    case Status::NoRevision: break;
    case Status::CutOff:
        text = "presets.db is cut off in the record at byte " + std::to_string(contents.end) +
               ": reading stops there, the records before it stand\n";
        break;
    case Status::UnknownOpcode: text = "Unknown opcode " + std::to_string(contents.bad_value) + "\n"; break;
    case Status::StringTooLong:
        text = "String of " + std::to_string(contents.bad_value) + " bytes in presets.db\n";
        break;
    case Status::TooLarge: text = "presets.db is larger than " + std::to_string(kMaxIndexFileBytes >> 20) + " MiB: not read\n"; break;
    }
    if (contents.left_out > 0)
        text += "presets.db: left out " + std::to_string(contents.left_out) +
                " entries that name no valid folder or preset\n";
    return text;
}

} // namespace Morvane
