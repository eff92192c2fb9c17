/*
 * Checks the chunk format from both sides: what the writer produces from a StateMap, and what the
 * reader accepts or rejects. The helpers write and read turn a map into bytes and back, and most
 * tests compare the result with one example map and its bytes. Damaged input is made by cutting or
 * changing those bytes or by appending raw fields to their start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"

namespace {

using qor::StateMap;
using Bytes = std::vector<std::uint8_t>;

// Other tests cut this after 22 bytes or change bytes 0 and 12, so a change to its layout must be
// carried over to them.
const Bytes kExample = {0x62, 0x60, 0x43, 0x2A, 0x11, 0xFB, 0x93, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x03,
                        0x07, 0x00, 0x00, 0x00, 0x49, 0x4E, 0x49, 0x54, 0x00, 0x88, 0x00, 0x00, 0x94,
                        0x1E, 0x00, 0x00, 0x48, 0x41, 0x08, 0x2C, 0x01, 0x00, 0x00, 0xFD, 0x00, 0x00};

// The values include a key too large for one byte (300) and a number that is not whole (12.5), so
// that more than one way of storing an entry is used.
StateMap example_map() {
    StateMap m;
    m.version = 7;
    m.name = "INIT";
    m.values = {{0, 0.0f}, {30, 12.5f}, {300, -3.0f}};
    return m;
}

Bytes write(const StateMap& m) {
    Bytes bytes;
    qor::VectorOutputStream out(bytes);
    qor::chunk::ChunkWriter writer(out, qor::chunk::kStateChunkType);
    writer.write_object(m);
    writer.finish();
    return bytes;
}

// A missing object throws a plain logic_error, which the FormatError handler of the
// malformed-input test does not catch, so the two outcomes cannot be mixed up.
StateMap read(const Bytes& bytes, std::uint64_t type = qor::chunk::kStateChunkType) {
    qor::SpanSource in(bytes);
    qor::chunk::ChunkReader reader(in);
    reader.open(type);
    StateMap m;
    if (!reader.read_object(m)) throw std::logic_error("no object");
    return m;
}

// Copies the value in the machine's own byte order.
template <class T> void append(Bytes& b, T v) {
    std::uint8_t raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    b.insert(b.end(), raw, raw + sizeof v);
}

TEST(Chunk, WritesTheDocumentedBytesAndReadsThemBack) {
    EXPECT_EQ(write(example_map()), kExample);
    const StateMap back = read(kExample);
    EXPECT_EQ(back, example_map());
    EXPECT_EQ(back.values.at(300), -3.0f);
}

TEST(Chunk, BlobAndWideValuesRoundTrip) {
    StateMap m = example_map();
    m.values[1] = 0.5f;       // not an int8: stored as float
    m.values[2] = 127.0f;     // largest int8
    m.values[3] = -128.0f;    // smallest int8
    m.values[4] = 128.0f;     // just outside
    // Holds a zero byte in the middle, so a blob cut at the first zero would not compare equal.
    m.blob = {1, 2, 3, 0, 255};
    EXPECT_EQ(read(write(m)), m);
}

TEST(Chunk, ReadsTheOlderFormWithTheVersionInTheHeader) {
    Bytes b;
    append<std::uint32_t>(b, qor::chunk::kOlderMagic);
    append<std::uint64_t>(b, qor::chunk::kStateChunkType);
    append<std::int32_t>(b, 5);
    b.insert(b.end(), {0x03, 'A', 0x00, 0x88, 0x02, 0x04, 0x00, 0x00});
    const StateMap m = read(b);
    EXPECT_EQ(m.version, 5);
    EXPECT_EQ(m.name, "A");
    EXPECT_EQ(m.values.at(2), 4.0f);
}

TEST(Chunk, ReadsDoubleAndInt32KindsAndKeepsTheFirstOfTwoEqualKeys) {
    Bytes b(kExample.begin(), kExample.begin() + 22);   // header, version and name
    b.push_back(0x81);   // double, short key 9
    b.push_back(9);
    append<double>(b, 2.5);
    b.push_back(0x10);   // int32, wide key 9: a second value for key 9
    append<std::uint32_t>(b, 9);
    append<std::int32_t>(b, -70000);
    b.push_back(0x90);   // int32, short key 10
    b.push_back(10);
    append<std::int32_t>(b, -70000);
    b.insert(b.end(), {0x00, 0x00});
    // Key 9 comes first as 2.5 and then as -70000, and the first value stays. Key 10 carries the
    // same int32 alone, which shows that this kind is really read and not just skipped.
    const StateMap m = read(b);
    EXPECT_EQ(m.values.at(9), 2.5f);
    EXPECT_EQ(m.values.at(10), -70000.0f);
}

TEST(Chunk, MalformedInputThrowsFormatError) {
    // The type defaults to the right one, so only the case about the type id has to name another.
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint64_t type = qor::chunk::kStateChunkType;
    };
    std::vector<Case> cases;
    Bytes wrong_magic = kExample;
    wrong_magic[0] = 0x63;
    cases.push_back({"other magic", wrong_magic});
    cases.push_back({"other type id", kExample, 0x1234});
    Bytes unknown_kind(kExample.begin(), kExample.begin() + 22);
    unknown_kind.insert(unknown_kind.end(), {0x85, 0x01, 0, 0, 0, 0, 0x00, 0x00});
    cases.push_back({"tag 0x85", unknown_kind});
    Bytes other_object_tag = kExample;
    // Byte 12 comes straight after the 4-byte magic and the 8-byte type id.
    other_object_tag[12] = 0x04;
    cases.push_back({"object tag 0x04", other_object_tag});
    // Every truncation before the object's end byte.
    for (std::size_t n = 0; n + 1 < kExample.size(); ++n)
        cases.push_back({"truncated", Bytes(kExample.begin(), kExample.begin() + static_cast<std::ptrdiff_t>(n))});

    // The truncated cases have 0 to 37 of the example's 39 bytes. Leaving off only the last byte
    // is no case, because the object is already complete by then.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        try {
            read(c.bytes, c.type);
            ADD_FAILURE() << "no error";
        } catch (const qor::chunk::FormatError& e) {
            EXPECT_STREQ(e.what(), "QOR chunk: malformed");
        }
    }
}

// Counts the largest single read a reader asks for.
class RecordingSource final : public qor::InputStream {
public:
    explicit RecordingSource(const Bytes& b) : inner_(b) {}
    bool read(void* d, std::uint32_t n) override {
        // Noted before the read is tried, so a request that fails counts as well.
        largest = std::max(largest, n);
        return inner_.read(d, n);
    }
    std::uint32_t largest = 0;

private:
    qor::SpanSource inner_;
};

TEST(Chunk, ALyingBlobLengthFailsWithoutAskingForTheWholeLength) {
    Bytes b(kExample.begin(), kExample.begin() + 22);
    b.push_back(0x05);
    // Claims a blob of 4,294,967,295 bytes when only three follow. The reader may ask for at most
    // 64 KiB at a time, so it finds the end of the input before it has reserved memory for the
    // claim.
    append<std::uint32_t>(b, 0xFFFFFFFF);
    b.insert(b.end(), {1, 2, 3});
    ASSERT_LE(b.size(), 30u);
    RecordingSource in(b);
    qor::chunk::ChunkReader reader(in);
    reader.open(qor::chunk::kStateChunkType);
    StateMap m;
    EXPECT_THROW(reader.read_object(m), qor::chunk::FormatError);
    EXPECT_LE(in.largest, 64u * 1024u);
    EXPECT_TRUE(m.blob.empty());
}

TEST(Chunk, FileStreamsCarryAChunk) {
    const auto path = (std::filesystem::temp_directory_path() / "morvane_chunk_test.owp").string();
    {
        // The scope closes the file, so that the bytes are on disk before it is opened for
        // reading.
        qor::FileOutputStream out(path);
        out.write(kExample.data(), static_cast<std::uint32_t>(kExample.size()));
    }
    {
        qor::FileInputStream in(path);
        qor::chunk::ChunkReader reader(in);
        reader.open(qor::chunk::kStateChunkType);
        StateMap m;
        ASSERT_TRUE(reader.read_object(m));
        EXPECT_EQ(m, example_map());
    }   // closed first: Windows removes no file that is open
    std::filesystem::remove(path);
    EXPECT_THROW(qor::FileInputStream(path + ".missing"), platform::FileError);
}

} // namespace
