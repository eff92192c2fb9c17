// morvane presets list, rescan and import, run as a user runs them, and
// several tool processes adding to one library at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "presets/preset_index_format.h"
#include "presets_test_library.h"

namespace {

using namespace presets_test;

struct ToolRun {
    int status;
    std::string out, err;
};

class PresetsTool : public LibraryTest {
protected:
    // The tool gets a library of its own, like a separate user.
    fs::path home() const { return scratch_folder() / "home"; }
    fs::path library() const { return home() / "morvane"; }

    std::string command(const std::string& args, const std::string& tag) const {
        return "XDG_DATA_HOME='" + home().string() + "' " + MORVANE_TOOL_PATH + " " + args + " > '" +
               (scratch_folder() / (tag + ".out")).string() + "' 2> '" + (scratch_folder() / (tag + ".err")).string() +
               "'";
    }
    ToolRun run(const std::string& args) const {
        const int status = std::system(command(args, "run").c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(scratch_folder() / "run.out"),
                text(scratch_folder() / "run.err")};
    }
    static std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A valid preset file named name.owp in the scratch folder.
    std::string preset(const std::string& name) const {
        const fs::path path = scratch_folder() / (name + ".owp");
        if (!fs::exists(path)) {
            EXPECT_EQ(run(std::string("preset init '").append(path.string()).append("'")).status, 0);
        }
        return std::string("'").append(path.string()).append("'");
    }
};

TEST_F(PresetsTool, ImportThenListAndRescan) {
    ToolRun r = run("presets list");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "/\t\n");
    EXPECT_EQ(r.err, "");

    const std::string lead = preset("Lead");
    r = run("presets import " + lead + " --folder Bass/Dark");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Bass/Dark\tLead\n");
    EXPECT_EQ(run("presets import " + lead).status, 0);
    EXPECT_EQ(run("presets import " + preset("Ümläut") + " --folder /Bäss/").status, 0);
    EXPECT_TRUE(fs::exists(library() / "presets" / "Bass" / "Dark" / "Lead.owp"));

    // The index as the file holds it, before any further scan.
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(library() / "presets.db")).presets,
              (Morvane::FolderMap{{"/", {"Lead"}}, {"Bass", {}}, {"Bass/Dark", {"Lead"}}, {"Bäss", {"Ümläut"}}}));
    r = run("presets list");
    EXPECT_EQ(r.out, "/\tLead\nBass\t\nBass/Dark\tLead\nBäss\tÜmläut\n");

    fs::remove(library() / "presets" / "Lead.owp");
    r = run("presets rescan");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "scanned \"" + (library() / "presets").string() + "\": 2 presets in 4 folders\n");
    EXPECT_EQ(run("presets list").out, "/\t\nBass\t\nBass/Dark\tLead\nBäss\tÜmläut\n");
}

TEST_F(PresetsTool, FailuresExplainThemselvesAndExitWithTwo) {
    const std::string lead = preset("Lead");
    ASSERT_EQ(run("presets import " + lead).status, 0);
    std::ofstream(scratch_folder() / "Garbage.owp") << "not a preset";
    std::ofstream(scratch_folder() / "INIT.owp") << "whatever";
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {"presets import " + lead, "already exists (use --force to replace it)"},
        {"presets import '" + (scratch_folder() / "Missing.owp").string() + "'", "No such file or directory"},
        {"presets import '" + (scratch_folder() / "Garbage.owp").string() + "'", "is not a valid preset: it does not begin with the chunk magic 62 60 43 2A"},
        {"presets import '" + (scratch_folder() / "INIT.owp").string() + "'", "the initial sound"},
        {"presets import " + lead + " --folder ../outside", "are not part of the library"},
        {"presets import " + lead + " --folder Bass/.hidden", "are not part of the library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(home() / "outside"));
    EXPECT_EQ(run("presets import " + lead + " --force").status, 0);
    EXPECT_EQ(run("presets import").status, 1);   // usage
}

TEST_F(PresetsTool, AForcedImportThatCannotFinishKeepsTheExistingPreset) {
    const std::string lead = preset("Lead");
    ASSERT_EQ(run("presets import " + lead).status, 0);
    const fs::path target = library() / "presets" / "Lead.owp";
    const std::vector<std::uint8_t> existing(700, 0x5A);
    write_bytes(target, existing);
    ASSERT_GT(fs::file_size(scratch_folder() / "Lead.owp"), 512u);
    // A file size limit of 512 bytes stops the copy in the middle, as a full disk would.
    const int status = std::system(("ulimit -f 1; " + command("presets import " + lead + " --force", "limited")).c_str());
    EXPECT_NE(status, 0);
    EXPECT_EQ(read_bytes(target), existing);
    EXPECT_EQ(run("presets list").out, "/\tLead\n");
}

TEST_F(PresetsTool, ProcessesAddingAtTheSameTimeLoseNoEntry) {
    constexpr int kProcesses = 8;
    std::string script;
    for (int i = 0; i < kProcesses; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        preset(name);
        script += command("presets import '" + (scratch_folder() / (name + ".owp")).string() + "' --folder " +
                              (i % 2 ? "Odd" : "Even"),
                          name) +
                  " || echo " + name + " >> '" + (scratch_folder() / "failed").string() + "' &\n";
    }
    script += "wait\n";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_FALSE(fs::exists(scratch_folder() / "failed")) << text(scratch_folder() / "failed");

    Morvane::FolderMap all{{"/", {}}, {"Even", {}}, {"Odd", {}}};
    for (int i = 0; i < kProcesses; ++i) all[i % 2 ? "Odd" : "Even"].insert(std::string("P").append(std::to_string(i)));
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(library() / "presets.db")).presets, all);
}

} // namespace
