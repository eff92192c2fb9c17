// The brisk file layer: exclusive opens across processes, open modes,
// folder creation and the directory iterator's failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include "presets/brisk/create_directories.h"
#include "presets/brisk/directory_iterator.h"
#include "presets/brisk/file.h"
#include "presets_test_library.h"

namespace {

using namespace presets_test;
using brisk::OpenMode;

class BriskFile : public LibraryTest {
protected:
    fs::path path = scratch_folder() / "file.bin";
};

TEST_F(BriskFile, AnOpenFileCannotBeOpenedAgainFromThisOrAnotherProcess) {
    write_bytes(path, {1, 2, 3});
    {
        brisk::File held(path, OpenMode::Read);
        for (OpenMode mode : {OpenMode::Read, OpenMode::Write, OpenMode::ReadWrite, OpenMode::ReadWriteCreate}) {
            try {
                brisk::File second(path, mode);
                ADD_FAILURE() << "opened twice in mode " << static_cast<int>(mode);
            } catch (const brisk::IOError& e) {
                EXPECT_TRUE(e.is_sharing_violation());
                EXPECT_STREQ(e.what(), "Resource temporarily unavailable");
            }
        }
        const pid_t child = ::fork();
        if (child == 0) {
            brisk::File other;
            ::_exit(other.try_open(path, OpenMode::ReadWrite) == EWOULDBLOCK ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process opened the file";
    }
    // Truncation waits for the lock: the failed opens above left the bytes alone.
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(count(log.err(), "IOError: Resource temporarily unavailable\n"), 4u);
    brisk::File again(path, OpenMode::ReadWrite);   // free once closed
}

TEST_F(BriskFile, ModesCreateTruncateOrRequireTheFile) {
    write_bytes(path, {1, 2, 3});
    {
        brisk::File keep(path, OpenMode::ReadWriteCreate);
        std::uint8_t byte = 0;
        EXPECT_EQ(keep.seek(-1, brisk::SeekOrigin::End), 2u);
        EXPECT_TRUE(keep.read(&byte, 1).complete);
        EXPECT_EQ(byte, 3);
        const brisk::Transfer past_end = keep.read(&byte, 1);
        EXPECT_EQ(past_end.bytes, 0u);
        EXPECT_FALSE(past_end.complete);
    }
    EXPECT_EQ(fs::file_size(path), 3u);
    brisk::File(path, OpenMode::Write).close();
    EXPECT_EQ(fs::file_size(path), 0u);

    const fs::path missing = scratch_folder() / "missing.bin";
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        brisk::File f;
        EXPECT_EQ(f.try_open(missing, mode), ENOENT);
    }
    brisk::File(missing, OpenMode::ReadWriteCreate).close();
    EXPECT_TRUE(fs::exists(missing));
    brisk::File f;
    EXPECT_EQ(f.try_open(scratch_folder(), OpenMode::Read), EISDIR);
}

TEST_F(BriskFile, CreateDirectoriesMakesEveryMissingLevel) {
    const fs::path deep = scratch_folder() / "a" / "b" / "c";
    EXPECT_TRUE(brisk::create_directories(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_FALSE(brisk::create_directories(deep));   // exists already
    touch(scratch_folder() / "file");
    EXPECT_FALSE(brisk::create_directories(scratch_folder() / "file" / "sub"));
}

TEST_F(BriskFile, DirectoryIteratorThatCannotOpenSaysSo) {
    try {
        brisk::DirectoryIterator it(scratch_folder() / "missing");
        ADD_FAILURE();
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::error_code(20, std::generic_category()));
        EXPECT_EQ(e.path1(), scratch_folder() / "missing");
        EXPECT_NE(std::string(e.what()).find("directory iterator cannot open directory"), std::string::npos);
    }
}

} // namespace
