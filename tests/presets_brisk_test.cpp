// The brisk file layer: exclusive opens across processes, open modes,
// folder creation, the directory iterator's failures and the UTF-8 decoder.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/system_error.h"

#include "files/create_directories.h"
#include "files/directory_iterator.h"
#include "files/file.h"
#include "files/replace_file.h"
#include "presets_test_library.h"
#include "text/utf8_decoder.h"

namespace {

using namespace presets_test;
using brisk::OpenMode;

// Counts what lies directly in the folder, dot files included but not the contents of subfolders,
// so a temporary file left beside the target raises the result.
std::size_t entries_count(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class BriskFile : public LibraryTest {
protected:
    // Evaluated while the fixture is constructed, before SetUp runs, so scratch_folder() has to
    // work by then.
    fs::path path = scratch_folder() / "file.bin";
};

TEST_F(BriskFile, AnOpenFileCannotBeOpenedAgainFromThisOrAnotherProcess) {
    write_bytes(path, {1, 2, 3});
    {
        // Held for reading only, and still no second open may succeed, not even another read.
        brisk::File held(path, OpenMode::Read);
        // Write is among the modes on purpose: it empties a file on opening, so a refusal that
        // came after the truncation would show in the bytes read back below.
        for (OpenMode mode : {OpenMode::Read, OpenMode::Write, OpenMode::ReadWrite, OpenMode::ReadWriteCreate}) {
            try {
                brisk::File second(path, mode);
                ADD_FAILURE() << "opened twice in mode " << static_cast<int>(mode);
            } catch (const brisk::IOError& e) {
                EXPECT_TRUE(e.is_sharing_violation());
                EXPECT_EQ(std::string(e.what()), kFileBusy);
            }
        }
        // The other process tries to open it for reading and writing.
        test_process::SecondProcess other(as_second_process({"open-held-file", path.filename().string()}));
        EXPECT_EQ(other.wait(), 0) << "the other process opened the file, or could not try";
    }
    // Truncation waits for the lock: the failed opens above left the bytes alone.
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // Four lines for the four modes tried in this process; the refusal in the other process is not
    // expected in this log.
    EXPECT_EQ(count(log.err(), std::string("IOError: ") + kFileBusy + "\n"), 4u);
    brisk::File again(path, OpenMode::ReadWrite);   // free once closed
}

TEST_F(BriskFile, ModesCreateTruncateOrRequireTheFile) {
    write_bytes(path, {1, 2, 3});
    {
        // ReadWriteCreate keeps the contents of a file that exists. With three bytes, seeking to
        // -1 from the end gives position 2, and the byte read there is 3.
        brisk::File keep(path, OpenMode::ReadWriteCreate);
        std::uint8_t byte = 0;
        EXPECT_EQ(keep.seek(-1, brisk::SeekOrigin::End), 2u);
        EXPECT_TRUE(keep.read(&byte, 1).complete);
        EXPECT_EQ(byte, 3);
        // The position is now 3, the end of the file. Reading there is no exception but a short
        // transfer: no bytes, and complete is false.
        const brisk::Transfer past_end = keep.read(&byte, 1);
        EXPECT_EQ(past_end.bytes, 0u);
        EXPECT_FALSE(past_end.complete);
    }
    EXPECT_EQ(fs::file_size(path), 3u);
    // Opening for Write is enough to empty the file; nothing is written before the close.
    brisk::File(path, OpenMode::Write).close();
    EXPECT_EQ(fs::file_size(path), 0u);

    const fs::path missing = scratch_folder() / "missing.bin";
    // These two modes need an existing file. They have to be tried before ReadWriteCreate makes it
    // below, and try_open reports the failure as a returned code instead of throwing.
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        brisk::File f;
        const int code = f.try_open(missing, mode);
        EXPECT_TRUE(platform::is_not_found(code)) << code;
    }
    brisk::File(missing, OpenMode::ReadWriteCreate).close();
    EXPECT_TRUE(fs::exists(missing));
    brisk::File f;
#ifdef _WIN32
    EXPECT_EQ(f.try_open(scratch_folder(), OpenMode::Read), ERROR_ACCESS_DENIED);
#else
    // A plain read-only open() of a folder succeeds on Linux and only a later read fails with
    // EISDIR; here the open itself has to report it.
    EXPECT_EQ(f.try_open(scratch_folder(), OpenMode::Read), EISDIR);
#endif
}

// A pipe's reader waits for a writer, a device may never end: the open
// refuses what is not a regular file at once, and says so.
TEST_F(BriskFile, WhatIsNotARegularFileIsRefusedAtOnce) {
#ifdef _WIN32
    // NUL can be opened on any Windows system without setting anything up, so the refusal has to
    // come from the check of the file's kind.
    const fs::path device = "NUL";
#else
    const fs::path device = scratch_folder() / "pipe";
    ASSERT_EQ(::mkfifo(device.c_str(), 0644), 0);   // nobody writes to it
#endif
    brisk::File f;
    const int code = f.try_open(device, OpenMode::Read);
    // Compared by its text, which has to be the same on both platforms; the number is printed only
    // when the check fails. system_error_text therefore has to know this code as well as the
    // system's own.
    EXPECT_EQ(platform::system_error_text(code), "not a regular file") << code;
    EXPECT_FALSE(f.is_open());
}

TEST_F(BriskFile, CreateDirectoriesMakesEveryMissingLevel) {
    const fs::path deep = scratch_folder() / "a" / "b" / "c";
    EXPECT_TRUE(brisk::create_directories(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_FALSE(brisk::create_directories(deep));   // exists already
    touch(scratch_folder() / "file");
    // A regular file cannot have a child, so this false means failure, while the one above meant
    // that nothing had to be made. The return value alone does not tell them apart; the overload
    // with an error code does.
    EXPECT_FALSE(brisk::create_directories(scratch_folder() / "file" / "sub"));
    // The system's reason comes with a failure, and only with one.
    std::error_code error;
    EXPECT_FALSE(brisk::create_directories(scratch_folder() / "file" / "sub", error));
    EXPECT_TRUE(error);
    // error still holds the failure from the call before, so this also checks that a call without
    // a failure clears it.
    EXPECT_FALSE(brisk::create_directories(deep, error));
    EXPECT_FALSE(error) << error.message();
}

#ifdef _WIN32
TEST_F(BriskFile, DirectoryIteratorSaysWhyAFolderCannotBeListed) {
    touch(scratch_folder() / "file");
    struct Case {
        fs::path folder;
        int code;
        std::string reason;
    };
    // Nothing creates "missing", and "file" is a regular file made by touch, so the two cases fail
    // for different reasons and must carry different codes.
    for (const Case& c : {Case{scratch_folder() / "missing", ERROR_FILE_NOT_FOUND, kNoSuchFile},
                          Case{scratch_folder() / "file", ERROR_DIRECTORY, kNotAFolder}}) {
        // std::filesystem's message is the system's without its full stop.
        ASSERT_TRUE(c.reason.ends_with('.'));
        const std::string reason = c.reason.substr(0, c.reason.size() - 1);
        SCOPED_TRACE(c.folder);
        try {
            brisk::DirectoryIterator it(c.folder);
            ADD_FAILURE() << "listed";
        } catch (const fs::filesystem_error& e) {
            EXPECT_EQ(e.code().value(), c.code);
            EXPECT_EQ(e.path1(), c.folder);
            EXPECT_EQ(std::string(e.what()), std::string("filesystem error: directory iterator cannot open directory: ") +
                                                 reason + " [" + c.folder.string() + "]");
        }
    }
}

// The journal and every save rely on the rename replacing the file it lands
// on. A file held open cannot be replaced: the save fails whole.
TEST_F(BriskFile, AReplacedFileIsSwappedWholeOrNotAtAll) {
    write_bytes(path, {1, 2, 3});
    // The new contents are shorter than the old, so a write over the old bytes without truncation
    // would leave the 3 behind.
    brisk::replace_file(path, std::vector<std::uint8_t>{4, 5});
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{4, 5}));
    {
        brisk::File held(path, OpenMode::Read);
        try {
            brisk::replace_file(path, std::vector<std::uint8_t>{6});
            ADD_FAILURE() << "replaced a file held open";
        } catch (const brisk::IOError& e) {
            // Either code may come back for a target that is held open, but the message has to be
            // the same for both.
            EXPECT_TRUE(e.is_sharing_violation() || platform::is_access_denied(e.code())) << e.code();
            EXPECT_EQ(std::string(e.what()), kAccessDenied);
        }
    }
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(entries_count(scratch_folder()), 1u);   // no hidden file left beside it
}
#else
TEST_F(BriskFile, DirectoryIteratorSaysWhyAFolderCannotBeListed) {
    touch(scratch_folder() / "file");
    const fs::path locked = scratch_folder() / "locked";
    fs::create_directories(locked);
    // Takes the right to list the folder from its owner too, which gives the EACCES case.
    fs::permissions(locked, fs::perms::none);
    struct Case {
        fs::path folder;
        int code;
    };
    for (const Case& c : {Case{scratch_folder() / "missing", ENOENT}, Case{scratch_folder() / "file", ENOTDIR},
                          Case{locked, EACCES}}) {
        SCOPED_TRACE(c.folder);
        // Permissions do not hold root back: the iterator runs without its powers.
        const std::string said = run_unprivileged([&] {
            // The outcome leaves the lambda as one string, either "listed" or code, path and
            // message joined by spaces, and is compared outside, in the test itself.
            try {
                brisk::DirectoryIterator it(c.folder);
                return std::string("listed");
            } catch (const fs::filesystem_error& e) {
                return std::to_string(e.code().value()) + " " + e.path1().string() + " " + e.what();
            }
        });
        EXPECT_EQ(said, std::to_string(c.code) + " " + c.folder.string() +
                            " filesystem error: directory iterator cannot open directory: " +
                            std::error_code(c.code, std::generic_category()).message() + " [" + c.folder.string() +
                            "]");
    }
    // Given back so that the folder can be opened and removed again during cleanup.
    fs::permissions(locked, fs::perms::owner_all);
}

// presets.db and presets are replaced by renaming a new file over them: the
// new one keeps the old one's rights, and its owner when root writes it.
TEST_F(BriskFile, AReplacedFileKeepsItsRightsAndOwner) {
    write_bytes(path, {1, 2, 3});
    // These rights are 0640, which differ from the 0644 a new file usually gets under umask 022,
    // so they survive only if the replacement copies them.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const bool root = ::geteuid() == 0;
    // Only root may give a file to another user. Without root the file stays with the effective
    // user, and the owner check below expects that instead.
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    brisk::replace_file(path, std::vector<std::uint8_t>{4, 5});
    EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, root ? 65534u : ::geteuid());
    EXPECT_EQ(entries_count(scratch_folder()), 1u);   // no hidden file left beside it
}
#endif

// Text that is not UTF-8 is refused whole, never cut short or passed on.
TEST(BriskText, Utf8DecoderRefusesWhatIsNotUtf8) {
    // The refused rows leave decoded empty; it is compared only when decoding ends without an
    // exception.
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string decoded;   // when valid
        bool valid;
    };
    // The rows sit on both sides of each limit. C3 A4 carries the bits 00011 and 100100, which
    // make U+00E4. C0 AF would make 2F, which fits in one byte and is therefore overlong. ED A0 80
    // would make the surrogate D800, and F4 90 80 80 would make 110000, one past the largest code
    // point.
    const Case cases[] = {
        {"ASCII", "Lead", U"Lead", true},
        {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB9", U"\u00E4\u20AC\U0001F3B9", true},
        {"the smallest of each length", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", U"\u0080\u0800\U00010000", true},
        {"the largest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", U"\u007F\u07FF\uFFFF\U0010FFFF", true},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000", true},
        {"a lone continuation byte", "\x80", {}, false},
        {"a lead byte followed by ASCII", "\xC3\x41", {}, false},
        {"two bytes cut off at the end", "a\xC3", {}, false},
        {"three bytes cut off at the end", "a\xE2\x82", {}, false},
        {"four bytes cut off at the end", "\xF0\x9F\x8E", {}, false},
        {"overlong NUL", "\xC0\x80", {}, false},
        {"overlong slash", "\xC0\xAF", {}, false},
        {"overlong with C1", "\xC1\xBF", {}, false},
        {"overlong three bytes", "\xE0\x80\xAF", {}, false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {}, false},
        {"high surrogate", "\xED\xA0\x80", {}, false},
        {"low surrogate", "\xED\xBF\xBF", {}, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {}, false},
        {"lead F5", "\xF5\x80\x80\x80", {}, false},
        {"lead F8", "\xF8\x80", {}, false},
        {"lead FE", "\xFE", {}, false},
        {"lead FF", "\xFF", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Constructed outside the try block, so a refusal has to come from next(); an exception
        // from the constructor would fail the test.
        brisk::text::Utf8Decoder decoder(c.bytes);
        std::u32string decoded;
        try {
            // next() returns 0 at the end of the text, which is why no valid row contains a NUL
            // character: the loop would stop there.
            for (char32_t cp = decoder.next(); cp != 0; cp = decoder.next()) decoded += cp;
            EXPECT_TRUE(c.valid) << "accepted";
            EXPECT_EQ(decoded, c.decoded);
        } catch (const brisk::text::DecodeError& e) {
            // Characters decoded before the bad byte do not count: in "a\xC3" the a may already
            // have been appended, and the text is refused all the same.
            EXPECT_FALSE(c.valid) << "refused";
            EXPECT_STREQ(e.what(), "Illegal text encoding");
        }
    }
}

} // namespace
