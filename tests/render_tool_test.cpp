// morvane render and info, run as a user runs them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sndfile.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Runs the built command-line tool through the shell and judges it by exit status, captured output
// and files left behind. Each test starts with an empty directory, since TearDown removes what the
// previous one left under the same name.
class RenderTool : public testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("morvane_render_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // A run that hangs is stopped after two minutes and fails with status 124.
    int run(const std::string& args, const std::string& log = "log.txt") {
        // The shell splits this string, so a value with spaces needs its own quotes inside `args`,
        // as "Filter1 Cutoff=440 Hz" has. The redirections truncate both files, so they hold the
        // latest run only. A tool that ignores the first signal is killed ten seconds later.
        const std::string command = "timeout -k 10 120 " + std::string(MORVANE_TOOL_PATH) + " " + args + " --plugin " +
                                    MORVANE_PLUGIN_PATH +
                                    " > " + (dir / "out.txt").string() + " 2> " + (dir / log).string();
        const int status = std::system(command.c_str());
        // The exit code means something only after a normal exit; otherwise -1 matches no status a
        // test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Gives an empty string for a file that cannot be opened, so check the exit status before
    // comparing contents.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(RenderTool, RendersAMidiFileReproducibly) {
    const std::string midi = std::string(MORVANE_FIXTURES) + "/tiny.mid";
    const fs::path a = dir / "a.wav", b = dir / "b.wav";
    // The second note starts at frame 11025, which is 25 frames into a block of 100, so events
    // need not fall on block edges.
    ASSERT_EQ(run("render --rate 44100 --block 100 --tail 0.5 " + midi + " " + a.string()), 0) << read(dir / "log.txt");
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(a.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Two notes of an eighth each at 120 BPM (the file sets no tempo), then the tail.
    EXPECT_EQ(info.frames, 22050 + 22050);

    // The same render a second later, in a fresh process, gives the same bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Anything taken from the clock in whole seconds, such as a time stamp in the header, would
    // now differ.
    ASSERT_EQ(run("render --rate 44100 --block 100 --tail 0.5 " + midi + " " + b.string()), 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
    EXPECT_TRUE(read(a) == read(b));

    // A parameter set from its text is accepted.
    EXPECT_EQ(run("render --tail 0 --param \"Filter1 Cutoff=440 Hz\" " + midi + " " + b.string()), 0)
        << read(dir / "log.txt");
}

TEST_F(RenderTool, ErrorsSayOneLineAndLeaveNoFile) {
    const std::string midi = std::string(MORVANE_FIXTURES) + "/tiny.mid";
    const fs::path out = dir / "x.wav";
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // tool runs. The tag is right, but " but" stands where the header length belongs.
    std::ofstream(dir / "garbage.mid") << "MThd but nothing that follows makes sense";
    // Serves both --preset and --state below, which fail with different messages.
    std::ofstream(dir / "bad.owp") << "not a preset";
    // Nobody ever writes to it: reading it would wait for good.
    ASSERT_EQ(::mkfifo((dir / "pipe.owp").c_str(), 0644), 0);
    // Arguments, then a piece of the message expected on stderr.
    const std::pair<std::string, std::string> cases[] = {
        {"render " + (dir / "missing.mid").string() + " " + out.string(), "cannot read the MIDI file"},
        {"render " + (dir / "garbage.mid").string() + " " + out.string(), "malformed MIDI file"},
        // A meta event running past the end of its track once crashed the SMF reader.
        {"render " + std::string(MORVANE_FIXTURES) + "/../fuzz/corpus/midi/meta_event_past_the_end.mid " +
             out.string(), "malformed MIDI file"},
        // A division of zero ticks per quarter note once tripped an assertion in the SMF reader.
        {"render " + std::string(MORVANE_FIXTURES) + "/../fuzz/corpus/midi/zero_division.mid " + out.string(),
         "malformed MIDI file"},
        {"render " + std::string(MORVANE_FIXTURES) + "/../fuzz/corpus/midi/unknown_type_zero_division.mid " +
             out.string(), "MIDI file type 511 is not supported"},
        {"render " + std::string(MORVANE_FIXTURES) + "/../fuzz/corpus/midi/smpte_division.mid " + out.string(),
         "SMPTE time division is not supported"},
        {"render --param \"Filter9 Cutoff=1\" " + midi + " " + out.string(), "unknown parameter \"Filter9 Cutoff\""},
        {"render --param \"Tune=sharp\" " + midi + " " + out.string(), "is not a value for \"Tune\""},
        {"render --preset " + (dir / "bad.owp").string() + " " + midi + " " + out.string(), "QOR chunk: malformed"},
        {"render --state " + (dir / "bad.owp").string() + " " + midi + " " + out.string(), "rejected the state"},
        {"render --preset " + (dir / "pipe.owp").string() + " " + midi + " " + out.string(), "pipe.owp\": not a regular file"},
        {"render --state " + (dir / "pipe.owp").string() + " " + midi + " " + out.string(), "pipe.owp\": not a regular file"},
        {"render --state " + (dir / "missing.owp").string() + " " + midi + " " + out.string(),
         "missing.owp\": No such file or directory"},
        {"render " + midi + " " + (dir / "no" / "such" / "x.wav").string(), "cannot write"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        // A hang on the pipe would come back as 124, not 2.
        EXPECT_EQ(run(args), 2);
        const std::string log = read(dir / "log.txt");
        EXPECT_NE(log.find(message), std::string::npos) << log;
        // Exactly one newline: the message ends its line and nothing follows it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(fs::path(out.string() + ".partial")));
    }
    // A library without clap_entry.
    std::ofstream(dir / "fake.clap") << "not a library";
    // Built by hand because run() would add the real plug-in's path.
    const std::string command = std::string(MORVANE_TOOL_PATH) + " info --plugin " + (dir / "fake.clap").string() +
                                " 2> " + (dir / "log.txt").string();
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
}

TEST_F(RenderTool, PresetsLoadThroughTheStateExtension) {
    const std::string midi = std::string(MORVANE_FIXTURES) + "/tiny.mid";
    const fs::path preset = dir / "init.owp";
    // Also bypasses run(), which would append --plugin. The raw status is zero only after a normal
    // exit with code 0.
    ASSERT_EQ(std::system((std::string(MORVANE_TOOL_PATH) + " preset init " + preset.string()).c_str()), 0);
    EXPECT_EQ(run("render --tail 0 --preset " + preset.string() + " " + midi + " " + (dir / "p.wav").string()), 0)
        << read(dir / "log.txt");
}

TEST_F(RenderTool, InfoListsThePlugInAndItsParameters) {
    ASSERT_EQ(run("info"), 0);
    const std::string out = read(dir / "out.txt");
    // Searching backwards from position 0 can match only at the very start, so these three lines
    // must come first, in this order.
    EXPECT_EQ(out.rfind("name\tMorvane3\nvendor\tOrlenwald Engineering\nversion\t3.0.0alpha\n", 0), 0u) << out;
    EXPECT_NE(out.find("features\tinstrument stereo\n"), std::string::npos);
    EXPECT_NE(out.find("params 47\n"), std::string::npos);
    // The leading newline ties the id to the start of a line, so 146 would not match. The limits
    // are base-2 logarithms of hertz: 2^4.3219 is 20 and 2^14.4252 is 22000, the value shown as
    // text.
    EXPECT_NE(out.find("\n46\tFilter1 Cutoff\t4.32192802\t14.4252157\t14.4252157\t22000.0 Hz\n"), std::string::npos);
    EXPECT_NE(out.find("\n91\tMod4 Rate\t-4\t4\t0\t1.00 x\n"), std::string::npos);
}

} // namespace
