#include "presets_test_library.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"

namespace presets_test {

namespace {

fs::path test_root() {
    static const fs::path root = fs::temp_directory_path() / ("morvane-presets-test-" + std::to_string(::getpid()));
    return root;
}

// Set before main, so the library's locations, computed once per process,
// land in the test folder.
const bool kDataHomeSet = [] {
    ::setenv("XDG_DATA_HOME", (test_root() / "data").c_str(), 1);
    return true;
}();

class RemoveTestRoot final : public testing::Environment {
public:
    void TearDown() override { fs::remove_all(test_root()); }
};
testing::Environment* const kCleanUp = testing::AddGlobalTestEnvironment(new RemoveTestRoot);

} // namespace

fs::path data_folder() { return test_root() / "data"; }
fs::path scratch_folder() { return test_root() / "scratch"; }

void LibraryTest::SetUp() {
    ASSERT_TRUE(kDataHomeSet && kCleanUp);
    ASSERT_EQ(Morvane::library_folder(), data_folder() / "morvane");
    fs::remove_all(test_root());
    fs::create_directories(data_folder());
    fs::create_directories(scratch_folder());
}

void LibraryTest::TearDown() { fs::remove_all(test_root()); }

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void touch(const fs::path& path) { write_bytes(path, {0x62, 0x60, 0x43, 0x2A}); }

Morvane::FolderMap index_of(Morvane::Database& db) {
    std::lock_guard guard(db.lock());
    return db.presets();
}

std::vector<std::uint8_t> journal(std::uint32_t revision, const Morvane::FolderMap& snapshot,
                                  const std::vector<Morvane::Op>& ops) {
    std::vector<std::uint8_t> bytes = Morvane::encode_snapshot(revision, snapshot);
    for (const Morvane::Op& op : ops) Morvane::append_op_record(bytes, op);
    return bytes;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

} // namespace presets_test
