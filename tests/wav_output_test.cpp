// The render's WAV writers: this tree's own must write what libsndfile
// writes, and neither may leave a file behind unless it was finished.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tools/formats/wav_output.h"

namespace {

namespace fs = std::filesystem;
using morvane_tool::WavOutput;
using Open = std::unique_ptr<WavOutput> (*)(const std::string&, int);

// Gives each test an empty directory of its own, named after the test, so tests running side by
// side under different names don't touch each other's files.
class WavOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("wav_output_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // GoogleTest's seed is 0 unless shuffling is on, so runs usually share this name, and
        // files left by a run that ended before TearDown would still be here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as empty, just like a file of no bytes, so callers must
    // check size or content themselves.
    static std::vector<char> bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
    }

    fs::path dir_;
};

// Writes frames of a test signal in blocks of at most `block` frames.
void write_signal(WavOutput& out, std::uint32_t frames, std::uint32_t block) {
    // Interleaved stereo, reused for each block. `block` must be at least 1, or `done` would never
    // advance.
    std::vector<float> samples(2 * block);
    for (std::uint32_t done = 0; done < frames;) {
        // The last block may be short: 1000 frames in blocks of 64 make 15 full ones and one of
        // 40.
        const std::uint32_t n = std::min(block, frames - done);
        for (std::uint32_t i = 0; i < n; ++i) {
            // The phase counts from the start of the signal, not of the block, so block size does
            // not change the samples.
            samples[2 * i] = std::sin(0.01f * static_cast<float>(done + i));
            samples[2 * i + 1] = -1.5f + 1e-30f * static_cast<float>(done + i);   // out of range and tiny values too
        }
        out.write(samples.data(), n);
        done += n;
    }
}

TEST_F(WavOutputTest, OwnWriterWritesTheBytesLibsndfileWrites) {
    struct Case {
        std::uint32_t frames, block;
        int rate;
    };
    for (const Case c : {Case{0, 1, 48000}, Case{1, 1, 44100}, Case{1000, 64, 48000}, Case{4097, 512, 96000}}) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames at " + std::to_string(c.rate));
        for (auto [open, name] : {std::pair<Open, const char*>{morvane_tool::open_riff_wav_output, "own.wav"},
                                  {morvane_tool::open_sndfile_wav_output, "sndfile.wav"}}) {
            const auto out = open(path(name), c.rate);
            write_signal(*out, c.frames, c.block);
            out->commit();
        }
        const std::vector<char> own = bytes(path("own.wav")), reference = bytes(path("sndfile.wav"));
        // Two 4-byte samples per frame follow 88 bytes of header, so 4097 frames give 32864 bytes.
        // This also catches both files missing, which the comparison below would pass as equal.
        EXPECT_EQ(own.size(), 88 + 8 * std::size_t{c.frames});
        EXPECT_TRUE(own == reference);
    }
}

TEST_F(WavOutputTest, OnlyAFinishedFileTakesItsName) {
    for (Open open : {morvane_tool::open_riff_wav_output, morvane_tool::open_sndfile_wav_output}) {
        {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the writer opens. On the second pass it replaces the first writer's finished
            // file.
            std::ofstream(path("out.wav")) << "an earlier render";
            const auto out = open(path("out.wav"), 48000);
            write_signal(*out, 100, 100);
            EXPECT_TRUE(fs::exists(path("out.wav.partial")));
        }   // dropped unfinished
        EXPECT_FALSE(fs::exists(path("out.wav.partial")));
        EXPECT_EQ(bytes(path("out.wav")), std::vector<char>(std::string_view("an earlier render").begin(),
                                                            std::string_view("an earlier render").end()));
        const auto out = open(path("out.wav"), 48000);
        write_signal(*out, 100, 100);
        out->commit();
        // The writer is still alive here, so commit itself, not the destructor, must have
        // completed and renamed the file.
        EXPECT_FALSE(fs::exists(path("out.wav.partial")));
        EXPECT_EQ(fs::file_size(path("out.wav")), 88u + 800u);
    }
}

} // namespace
