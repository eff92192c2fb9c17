// morvane render and info through the VST3 bundle, run as a user runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <sndfile.h>

namespace {

namespace fs = std::filesystem;

// Runs the render and info commands of the command-line tool as child processes and judges them by
// exit code, captured text and the files they write. The vst3 helper builds the arguments, run
// hands them to a shell and leaves the two output streams in files, and read loads those files or
// the rendered audio for comparison. A run overwrites the captured streams of the one before it,
// so each log has to be read before the next run. Everything lives in one directory that is
// created before a test and removed after it.
class Vst3Tool : public testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's
    // directories.
    fs::path dir = fs::temp_directory_path() / ("morvane_vst3_tool_" + std::to_string(::getpid()));
    const std::string midi = std::string(MORVANE_FIXTURES) + "/tiny.mid";

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool in a process of its own; standard output and error go to files.
    int run(const std::string& args) {
        // The shell splits this string at spaces, so a caller quotes a value that contains them,
        // as in --param "Filter1 Cutoff=440 Hz".
        const std::string command = std::string(MORVANE_TOOL_PATH) + " " + args + " > " + (dir / "out.txt").string() +
                                    " 2> " + (dir / "log.txt").string();
        const int status = std::system(command.c_str());
        // A process ended by a signal has no exit code; -1 then matches none of the codes the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string vst3(const std::string& args) {
        return "--format vst3 --plugin " + std::string(MORVANE_VST3_PATH) + " " + args;
    }
    // A file that cannot be opened reads as an empty string.
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(Vst3Tool, ClapAndVst3RendersAreBitIdentical) {
    // The same engine sits behind both standards; each render is a fresh process.
    const fs::path clap = dir / "clap.wav", vst = dir / "vst3.wav";
    const std::string common = "--rate 44100 --block 100 --tail 0.5 " + midi + " ";
    ASSERT_EQ(run("render --plugin " + std::string(MORVANE_PLUGIN_PATH) + " " + common + clap.string()), 0)
        << read(dir / "log.txt");
    ASSERT_EQ(run("render " + vst3(common + vst.string())), 0) << read(dir / "log.txt");
    SF_INFO info{};
    SNDFILE* f = sf_open(vst.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    // At 44100 frames a second the tail of 0.5 gives 22050 frames, and the music before it gives
    // the other 22050.
    EXPECT_EQ(info.frames, 22050 + 22050);
    EXPECT_EQ(info.channels, 2);
    // Whole files are compared, headers included. EXPECT_TRUE keeps the binary contents out of a
    // failure message.
    EXPECT_TRUE(read(clap) == read(vst));
}

TEST_F(Vst3Tool, ParametersStatesAndPresetsTravelThroughTheFactory) {
    const fs::path out = dir / "p.wav";
    EXPECT_EQ(run("render " + vst3("--tail 0 --param \"Filter1 Cutoff=440 Hz\" " + midi + " " + out.string())), 0)
        << read(dir / "log.txt");
    const fs::path preset = dir / "init.owp";
    ASSERT_EQ(run("preset init " + preset.string()), 0);
    EXPECT_EQ(run("render " + vst3("--tail 0 --preset " + preset.string() + " " + midi + " " + out.string())), 0)
        << read(dir / "log.txt");

    // The same file serves two cases below: as a state to load and as a plugin path that holds no
    // plugin.
    std::ofstream(dir / "bad.state") << "not a state";
    const std::pair<std::string, std::string> failures[] = {
        {"render " + vst3("--param \"Filter9 Cutoff=1\" " + midi + " " + out.string()), "unknown parameter \"Filter9 Cutoff\""},
        {"render " + vst3("--param \"Tune=sharp\" " + midi + " " + out.string()), "is not a value for \"Tune\""},
        {"render " + vst3("--state " + (dir / "bad.state").string() + " " + midi + " " + out.string()), "rejected the state"},
        {"render --format vst3 --plugin " + (dir / "bad.state").string() + " " + midi + " " + out.string(), "cannot load"},
    };
    for (const auto& [args, message] : failures) {
        SCOPED_TRACE(args);
        // The renders above wrote this file, so it must go first for the check that a failed run
        // leaves none.
        fs::remove(out);
        EXPECT_EQ(run(args), 2);
        const std::string log = read(dir / "log.txt");
        EXPECT_NE(log.find(message), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(out));
    }
    // An unknown format ends with 1, unlike the 2 of the failures above.
    EXPECT_EQ(run("render --format aiff " + midi + " " + out.string()), 1);
    EXPECT_NE(read(dir / "log.txt").find("--format needs clap or vst3"), std::string::npos);
}

TEST_F(Vst3Tool, InfoListsTheFiftyVst3Parameters) {
    ASSERT_EQ(run("info " + vst3("")), 0) << read(dir / "log.txt");
    const std::string out = read(dir / "out.txt");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(out.rfind("name\tMorvane3\nvendor\tOrlenwald Engineering\nversion\t3.0.0alpha\n"
                        "id\t4D6F7276616E65334F726C656E77616C\nfeatures\tInstrument|Synth\n", 0), 0u) << out;
    // The newlines at both ends make each of these searches match a whole line.
    EXPECT_NE(out.find("\naudio-bus\tout\t0\tMain Out\t2\n"), std::string::npos);
    EXPECT_NE(out.find("\nevent-bus\tin\t0\tEvents In\t1\n"), std::string::npos);
    EXPECT_NE(out.find("\nparams 50\n"), std::string::npos);
    EXPECT_NE(out.find("\n46\tFilter1 Cutoff\t0\t1\t1\t22000.0 Hz\n"), std::string::npos);
    EXPECT_NE(out.find("\n131\tMaster Volume\t0\t1\t0.75\t-6.0 dB\n"), std::string::npos);
    EXPECT_NE(out.find("\n16384\tPitch Wheel\t0\t1\t0.5\t0.00\n"), std::string::npos);   // at rest: no bend
    EXPECT_EQ(run("info --format au"), 1);
}

} // namespace
