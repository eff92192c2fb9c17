// morvane presets list, rescan and import, run as a user runs them, and
// several tool processes adding to one library at the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "presets/preset_index_format.h"
#include "presets_test_library.h"

namespace {

using namespace presets_test;

// What one shell run left behind: the exit status and everything written to the two output
// streams, copied into strings so that a later run cannot change them.
struct ToolRun {
    int status;
    std::string out, err;
};

// Drives the built tool through the shell, in a data folder below the scratch folder. command()
// builds the line, run_in() runs it and reads back the files its output went to, and preset() uses
// run() itself to make the input files. The tests then compare that output with the files and
// index found in library().
class PresetsTool : public LibraryTest {
protected:
    // The tool gets a library of its own, like a separate user.
    fs::path home() const { return scratch_folder() / "home"; }
    fs::path library() const { return home() / "morvane"; }

    // whole: args is the whole command after the environment, not the tool's arguments.
    std::string command(const std::string& args, const std::string& tag, bool whole = false) const {
        // The assignment in front puts XDG_DATA_HOME into the environment of this one command, and
        // a runner such as setpriv hands it on to the tool. The shell opens both output files
        // before the command starts, so they are written with the test's own rights even when a
        // runner gives those up. The tag names the files: commands running at the same time need
        // different tags.
        return "XDG_DATA_HOME='" + home().string() + "' " + (whole ? "" : std::string(MORVANE_TOOL_PATH) + " ") + args +
               " > '" + (scratch_folder() / (tag + ".out")).string() + "' 2> '" +
               (scratch_folder() / (tag + ".err")).string() + "'";
    }
    ToolRun run(const std::string& args, bool whole = false) const { return run_in("", args, whole); }
    // shell: commands run before the tool's in the same shell (such as a ulimit).
    ToolRun run_in(const std::string& shell, const std::string& args, bool whole = false) const {
        // Each call overwrites run.out and run.err, so runs through here go one after another. The
        // prefix brings its own separator, as in "chmod ...; ".
        const int status = std::system((shell + command(args, "run", whole)).c_str());
        // A shell that did not exit by itself gives -1, which matches none of the exit codes the
        // tests expect.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(scratch_folder() / "run.out"),
                text(scratch_folder() / "run.err")};
    }
    // The file's bytes unchanged; a file that cannot be opened reads as an empty string.
    static std::string text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A valid preset file named name.owp in the scratch folder.
    std::string preset(const std::string& name) const {
        // The first call for a name has the tool make the file, later calls reuse it. The result
        // is the path in single quotes, ready to be pasted into a command; code that opens the
        // file itself builds the path from scratch_folder() instead.
        const fs::path path = scratch_folder() / (name + ".owp");
        if (!fs::exists(path)) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return a string.
            EXPECT_EQ(run(std::string("preset init '").append(path.string()).append("'")).status, 0);
        }
        return std::string("'").append(path.string()).append("'");
    }
};

TEST_F(PresetsTool, ImportThenListAndRescan) {
    ToolRun r = run("presets list");
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty library still lists its top folder: "/", the tab and an empty name.
    EXPECT_EQ(r.out, "/\t\n");
    EXPECT_EQ(r.err, "");

    const std::string lead = preset("Lead");
    r = run("presets import " + lead + " --folder Bass/Dark");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Bass/Dark\tLead\n");
    // The same name may exist once in every folder: this Lead goes to the top while Bass/Dark
    // keeps its own.
    EXPECT_EQ(run("presets import " + lead).status, 0);
    // Slashes around the folder are dropped: "/Bäss/" is held as "Bäss" in the index checked
    // below.
    EXPECT_EQ(run("presets import " + preset("Ümläut") + " --folder /Bäss/").status, 0);
    EXPECT_TRUE(fs::exists(library() / "presets" / "Bass" / "Dark" / "Lead.owp"));

    // The index as the file holds it, before any further scan.
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(library() / "presets.db")).presets,
              (Morvane::FolderMap{{"/", {"Lead"}}, {"Bass", {}}, {"Bass/Dark", {"Lead"}}, {"Bäss", {"Ümläut"}}}));
    // A folder without presets of its own gets one line with an empty name, as Bass does, which
    // exists only as the parent of Bass/Dark. Bäss follows Bass because names are ordered by
    // bytes: "a" is 61 hex, while "ä" begins with C3 in UTF-8.
    r = run("presets list");
    EXPECT_EQ(r.out, "/\tLead\nBass\t\nBass/Dark\tLead\nBäss\tÜmläut\n");

    // Deleted behind the tool's back, so presets.db still names the top Lead until the rescan.
    fs::remove(library() / "presets" / "Lead.owp");
    r = run("presets rescan");
    EXPECT_EQ(r.status, 0) << r.err;
    // The two presets are Bass/Dark's Lead and Ümläut; the four folders are the top itself, Bass,
    // Bass/Dark and Bäss.
    EXPECT_EQ(r.out, "scanned \"" + (library() / "presets").string() + "\": 2 presets in 4 folders\n");
    EXPECT_EQ(run("presets list").out, "/\t\nBass\t\nBass/Dark\tLead\nBäss\tÜmläut\n");
}

TEST_F(PresetsTool, FailuresExplainThemselvesAndExitWithTwo) {
    const std::string lead = preset("Lead");
    // Puts Lead into the library, so that the first case below meets an existing preset.
    ASSERT_EQ(run("presets import " + lead).status, 0);
    std::ofstream(scratch_folder() / "Garbage.owp") << "not a preset";
    std::ofstream(scratch_folder() / "INIT.owp") << "whatever";
    // Opening a FIFO for reading normally waits for a writer, and none comes here: a tool that did
    // so would hang the test instead of reporting an error.
    ASSERT_EQ(::mkfifo((scratch_folder() / "Pipe.owp").c_str(), 0644), 0);
    struct Case {
        std::string args, message;
    };
    // INIT.owp holds no valid preset either, yet the message expected for it is about the name, so
    // the name has to be judged before the content.
    const Case cases[] = {
        {"presets import " + lead, "already exists (use --force to replace it)"},
        {"presets import '" + (scratch_folder() / "Missing.owp").string() + "'", "No such file or directory"},
        {"presets import '" + (scratch_folder() / "Garbage.owp").string() + "'", "is not a valid preset: it does not begin with the chunk magic 62 60 43 2A"},
        {"presets import '" + (scratch_folder() / "INIT.owp").string() + "'", "the initial sound"},
        {"presets import '" + (scratch_folder() / "Pipe.owp").string() + "'", "Pipe.owp\": not a regular file\n"},
        {"presets import " + lead + " --folder ../outside", "are not part of the library"},
        {"presets import " + lead + " --folder Bass/.hidden", "are not part of the library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Exactly one line on the error stream: no second message and no usage text beside the
        // reason.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(home() / "outside"));
    // The command refused in the first case passes once --force is added.
    EXPECT_EQ(run("presets import " + lead + " --force").status, 0);
    EXPECT_EQ(run("presets import").status, 1);   // usage
}

TEST_F(PresetsTool, AForcedImportThatCannotFinishKeepsTheExistingPreset) {
    const std::string lead = preset("Lead");
    ASSERT_EQ(run("presets import " + lead).status, 0);
    const fs::path target = library() / "presets" / "Lead.owp";
    // These bytes are no preset the tool would write, so any part of the new file in the target
    // would show.
    const std::vector<std::uint8_t> existing(700, 0x5A);
    write_bytes(target, existing);
    // A source of 512 bytes or less would fit under the limit, the import would finish, and the
    // test would show nothing.
    ASSERT_GT(fs::file_size(scratch_folder() / "Lead.owp"), 512u);
    // A file size limit of 512 bytes stops the copy in the middle, as a full disk would.
    const int status = std::system(("ulimit -f 1; " + command("presets import " + lead + " --force", "limited")).c_str());
    // The raw status from the shell: a tool stopped by the limit's signal and one that reports the
    // failed write are both accepted.
    EXPECT_NE(status, 0);
    EXPECT_EQ(read_bytes(target), existing);
    EXPECT_EQ(run("presets list").out, "/\tLead\n");
}

// An import whose index update fails takes its copy back, so nothing is
// half imported and the retry is not refused as "already exists".
TEST_F(PresetsTool, AnImportThatCannotUpdateTheIndexTakesItsCopyBack) {
    const std::string lead = preset("Lead");
    const std::string old = preset("Old");
    const fs::path top = library() / "presets";
    const std::vector<std::uint8_t> existing(700, 0x5A);
    write_bytes(top / "Old.owp", existing);
    // remove() reports a file that is not there by its result and does not throw, so this works
    // whether or not an index exists yet.
    fs::remove(library() / "presets.db");
    fs::create_directories(library() / "presets.db");   // a folder where the index should be

    struct Case {
        std::string args;
        fs::path gone;   // must not exist afterwards
    };
    // The first case needs two new folders, and checking New covers New/Deep as well. The second
    // replaces a file, so there is no path that must be gone; its old bytes are compared after the
    // loop.
    for (const Case& c : {Case{"presets import " + lead + " --folder New/Deep", top / "New"},
                          Case{"presets import " + old + " --force", {}}}) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("morvane: cannot update \"" + (library() / "presets.db").string() +
                             "\": Is a directory; nothing was imported\n"),
                  std::string::npos)
            << r.err;
        if (!c.gone.empty()) {
            EXPECT_FALSE(fs::exists(c.gone));
        }
    }
    EXPECT_EQ(read_bytes(top / "Old.owp"), existing);
    // Names everything directly in the top folder, so a leftover temporary file or backup would
    // show up under whatever name it has.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(top)) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"Old.owp"}));   // no copy, no backup

    // remove() deletes a folder only when it is empty and throws otherwise, so this also shows
    // that the failed imports left nothing inside it.
    fs::remove(library() / "presets.db");
    // The same command as before, still without --force: it passes only if the first attempt left
    // no Lead in New/Deep.
    EXPECT_EQ(run("presets import " + lead + " --folder New/Deep").status, 0);
    EXPECT_EQ(run("presets import " + old + " --force").status, 0);
    EXPECT_EQ(read_bytes(top / "Old.owp"), read_bytes(scratch_folder() / "Old.owp"));
    EXPECT_EQ(run("presets list").out, "/\tOld\nNew\t\nNew/Deep\tLead\n");
}

// A listing line is FOLDER<TAB>NAME: new names with control characters are
// refused, and files put into the library by hand are listed escaped.
TEST_F(PresetsTool, NamesCannotForgeListingLines) {
    const std::string lead = preset("Lead");
    fs::copy_file(scratch_folder() / "Lead.owp", scratch_folder() / "Two\nLines.owp");
    struct Case {
        std::string args, message;
    };
    // The doubled backslashes reach the shell as \t and \n, and its printf turns them into a real
    // tab and line feed. The double quotes around $(...) keep the result one argument. Command
    // substitution strips line feeds only at the end, so the one inside "Two\nLines.owp" survives.
    const Case cases[] = {
        {"presets import " + lead + " --folder \"$(printf 'Bass\\tFake')\"",
         "a folder name must be UTF-8 text without control characters (such as tab or line feed)"},
        {"presets import \"$(printf '" + (scratch_folder() / "Two\\nLines.owp").string() + "')\"",
         "a preset name must be UTF-8 text without control characters (such as tab or line feed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A message that repeated the name unescaped would be broken into two lines by its line
        // feed.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(library() / "presets" / "Bass\tFake"));

    const fs::path top = library() / "presets";
    write_bytes(top / "New\nLine" / "Tab\there.owp", read_bytes(scratch_folder() / "Lead.owp"));
    write_bytes(top / "back\\slash.owp", read_bytes(scratch_folder() / "Lead.owp"));
    const ToolRun r = run("presets list");
    EXPECT_EQ(r.status, 0) << r.err;
    // Tab and line feed are listed as \t and \n, and a backslash is doubled. Without the doubling,
    // a name holding a real backslash followed by "n" would look the same as one holding a line
    // feed.
    EXPECT_EQ(r.out, "/\tback\\\\slash\nNew\\nLine\tTab\\there\n");
    EXPECT_EQ(r.err, "");
}

// Runs the tool without root's powers when this test has them, so that a
// folder without permissions cannot be listed.
std::string unprivileged(const fs::path& home) {
    // The result goes in front of the tool's path; it is empty when the test is not root, since
    // permission bits then apply already.
    if (::geteuid() != 0) return "";
    fs::create_directories(home);
    // Gives the whole tree to user 65534, so that the tool can still use its library. Files made
    // later would stay root's, so the caller fills the library first.
    EXPECT_EQ(std::system(("chown -R 65534:65534 '" + home.string() + "'").c_str()), 0);
    return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
}

TEST_F(PresetsTool, ScansSayWhatTheySkippedAndWhy) {
    const fs::path top = library() / "presets";
    // Called only to make Lead.owp in the scratch folder; the quoted path is not needed.
    preset("Lead");
    write_bytes(top / "Lead.owp", read_bytes(scratch_folder() / "Lead.owp"));
    touch(top / "Locked" / "Hidden.owp");
    // 64 bytes, one more than the 63 a name may have.
    touch(top / (std::string(64, 'n') + ".owp"));
    // A scan that followed this link would walk the whole file system.
    fs::create_directory_symlink("/", top / "Root");
    const std::string as_user = unprivileged(home());
    // Comes last, because without root's powers nothing could be created in Locked afterwards.
    fs::permissions(top / "Locked", fs::perms::none);

    // Both actions scan and name what they skipped on the error stream; only rescan adds the
    // summary to its output, while list keeps its output to listing lines. Locked is not counted
    // as a folder, so the top is the one folder reported.
    for (const char* action : {"rescan", "list"}) {
        SCOPED_TRACE(action);
        const ToolRun r = run(as_user + MORVANE_TOOL_PATH + std::string(" presets ") + action, true);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string expected =
            std::string(action) == "rescan"
                ? "scanned \"" + top.string() +
                      "\": 1 presets in 1 folders\n"
                      "skipped 3: 1 folder that cannot be listed, 1 name too long, 1 link to a folder\n"
                : "/\tLead\n";
        EXPECT_EQ(r.out, expected);
        for (const std::string& line : {std::string("morvane: skipped \"Locked\": cannot be listed: Permission denied\n"),
                                        "morvane: skipped \"" + std::string(64, 'n') + "\": name longer than 63 bytes\n",
                                        std::string("morvane: skipped \"Root\": a link to a folder, which the scan does "
                                                    "not follow\n")})
            EXPECT_NE(r.err.find(line), std::string::npos) << line << " in\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    }
    // Without this, a test that is not root could not empty the folder when cleaning up.
    fs::permissions(top / "Locked", fs::perms::owner_all);
}

// Every entry below root with its kind, size and time of last change: what
// a command that writes nothing leaves exactly as it was.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st;
        // lstat describes a link itself, not what it points to.
        EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0) << entry.path();
        // The inode number shows a file replaced by a new one of equal size. A folder's own time
        // of change shows an entry that was created in it and removed again.
        tree[entry.path().lexically_relative(root).string()] =
            std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return tree;
}

// The ways this machine can keep the tool from writing to its data folder,
// with the system's reason for a write that is tried. Root ignores
// permission bits, so there the tool runs as another user.
struct Unwritable {
    // Names the case in the trace of a failed check.
    std::string what;
    std::string shell;    // before the tool's command, in the same shell
    std::string runner;   // in front of the tool
    // The end of the expected error line; left empty by callers that expect no failure.
    std::string reason;
};

std::vector<Unwritable> unwritable_ways(const fs::path& home) {
    std::vector<Unwritable> ways;
    // In the inner sh, $0 is "sh" and $1 the data folder. The folder is bound onto itself, that
    // mount is made read-only, shift drops the path and exec runs what is left: the tool and its
    // arguments. It all happens in a mount namespace of its own, so the test still sees a writable
    // folder and the mount goes away with the process. A user who is not root needs a user
    // namespace, hence --map-root-user.
    const std::string mount_read_only =
        std::string("unshare --mount ") + (::geteuid() == 0 ? "" : "--map-root-user ") +
        "-- sh -c 'mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"' sh '" +
        home.string() + "' ";
    // Tries the wrapper on the command "true", as many containers refuse new namespaces.
    if (std::system((mount_read_only + "true 2> /dev/null").c_str()) == 0)
        ways.push_back({"a read-only mount", "", mount_read_only, "Read-only file system"});
    else
        std::cout << "[ NOTE     ] no mount namespace here: the read-only mount is left out\n";
    // Root hands the tool to user 65534 without a chown, unlike unprivileged(): the tree staying
    // root's is what denies the write. Otherwise the write bits are taken away, and the caller has
    // to give them back before it compares or deletes the tree.
    if (::geteuid() == 0)
        ways.push_back({"no write permission", "", "setpriv --reuid=65534 --regid=65534 --clear-groups ",
                        "Permission denied"});
    else
        ways.push_back({"no write permission", "chmod -R a-w '" + home.string() + "'; ", "", "Permission denied"});
    return ways;
}

// A small tmpfs over a folder, with no room left once filled; gone again
// with this object.
class FullDisk {
public:
    // A mount that is refused, as it is without root's powers, is only recorded: ask mounted()
    // before relying on the object.
    explicit FullDisk(const fs::path& folder)
        : folder_(folder), mounted_(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0) {}
    ~FullDisk() {
        // MNT_DETACH takes the mount out of the tree at once, even while something still uses it.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Only for a mounted object: otherwise it would write to the real disk until that is full.
    // Blocks of 4096 bytes are added until one fails, at most 64 in 256k; the flush after each
    // makes the failure show at once. The filler file stays, to keep the space taken.
    void fill() const {
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        const std::vector<char> block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    fs::path folder_;
    bool mounted_;
};

// Listing writes nothing, neither presets.db nor a folder, so it works on
// a library that cannot be written and on a full disk, even when the index
// is missing or behind the folder (the scan then stays in memory).
TEST_F(PresetsTool, ListingWritesNothingSoReadOnlyAndFullLibrariesList) {
    const fs::path top = library() / "presets";
    const std::string lead = preset("Lead");
    // A starting state: make runs in an empty data folder while it can still be written, and the
    // listing must come out the same in every way tried.
    struct Library {
        const char* what;
        std::function<void()> make;
        std::string listing;
    };
    const Library libraries[] = {
        {"no library yet", [] {}, "/\t\n"},
        {"no presets.db",
         [&] {
             write_bytes(top / "Lead.owp", read_bytes(scratch_folder() / "Lead.owp"));
             write_bytes(top / "Bass" / "Sub.owp", read_bytes(scratch_folder() / "Lead.owp"));
         },
         "/\tLead\nBass\tSub\n"},
        {"presets.db behind the folder",
         [&] {
             ASSERT_EQ(run("presets import " + lead).status, 0);
             // Put there by hand, so the index knows only Lead; Pads and Glass can come only from
             // a scan.
             write_bytes(top / "Pads" / "Glass.owp", read_bytes(scratch_folder() / "Lead.owp"));
         },
         "/\tLead\nPads\tGlass\n"},
    };
    std::vector<Unwritable> ways = unwritable_ways(home());
    // Shows that listing leaves the folder alone even where a write would succeed.
    ways.insert(ways.begin(), {"a library that could be written", "", "", ""});
    fs::create_directories(home());
    // The temporary object is unmounted again at the end of this statement; it only tells whether
    // mounting works.
    const bool can_fill = FullDisk(home()).mounted();
    if (!can_fill) std::cout << "[ NOTE     ] cannot mount a small tmpfs here: the full disk is left out\n";

    for (const Library& library : libraries) {
        auto list = [&](const Unwritable& way, const FullDisk* full) {
            SCOPED_TRACE(std::string(library.what) + ", " + way.what);
            library.make();
            if (full) full->fill();
            // Taken after the library is made and the disk filled, but before way.shell runs, so
            // it holds the original permissions.
            const auto before = tree_of(home());
            const ToolRun r = run_in(way.shell, way.runner + MORVANE_TOOL_PATH + " presets list", true);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, library.listing);
            EXPECT_EQ(r.err, "");
            // Gives back the write bits a way may have removed: they are part of what tree_of()
            // compares, and the next remove_all() needs them.
            std::system(("chmod -R u+w '" + home().string() + "'").c_str());
            EXPECT_EQ(tree_of(home()), before);
        };
        for (const Unwritable& way : ways) {
            fs::remove_all(home());
            fs::create_directories(home());
            list(way, nullptr);
        }
        if (can_fill) {
            fs::remove_all(home());
            fs::create_directories(home());
            // Mounted over the emptied folder, so the library is made inside the tmpfs. It is
            // unmounted at the end of this block, before the next round deletes the folder, which
            // could not be removed as a mount point.
            const FullDisk full(home());
            list({"a full disk", "", "", ""}, &full);
        }
    }
}

// An import that cannot write says why in the system's words, also when the
// folder it needs cannot be made.
TEST_F(PresetsTool, AnImportIntoALibraryThatCannotBeWrittenSaysWhy) {
    const std::string lead = preset("Lead");
    struct Case {
        const char* what;
        bool library_made;
        std::string args;
    };
    const Case cases[] = {
        {"into a new folder", true, "presets import " + lead + " --folder New"},
        {"into a library not made yet", false, "presets import " + lead},
    };
    for (const Unwritable& way : unwritable_ways(home())) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.what);
            fs::remove_all(home());
            fs::create_directories(home());
            // With a library in place the import fails at the folder New; without one it already
            // fails at the library's own folders.
            if (c.library_made) {
                ASSERT_EQ(run("presets import " + preset("Old")).status, 0);
            }
            const auto before = tree_of(home());
            const ToolRun r = run_in(way.shell, way.runner + MORVANE_TOOL_PATH + " " + c.args, true);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.out, "");
            // The system's reason must end the line, with nothing after it.
            EXPECT_NE(r.err.find(": " + way.reason + "\n"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            std::system(("chmod -R u+w '" + home().string() + "'").c_str());
            EXPECT_EQ(tree_of(home()), before);
        }
    }
}

TEST_F(PresetsTool, ProcessesAddingAtTheSameTimeLoseNoEntry) {
    constexpr int kProcesses = 8;
    std::string script;
    for (int i = 0; i < kProcesses; ++i) {
        const std::string name = std::string("P").append(std::to_string(i));
        // Made one at a time before the script starts, because preset() goes through run() and its
        // shared output files.
        preset(name);
        // The name as tag gives each process output files of its own. The "&" sends the whole
        // "import || echo" into the background, so the name is added to "failed" only when that
        // import fails.
        script += command("presets import '" + (scratch_folder() / (name + ".owp")).string() + "' --folder " +
                              (i % 2 ? "Odd" : "Even"),
                          name) +
                  " || echo " + name + " >> '" + (scratch_folder() / "failed").string() + "' &\n";
    }
    // A plain wait returns 0 whatever its jobs returned, so the status checked next says nothing
    // about the imports; the file "failed" does.
    script += "wait\n";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_FALSE(fs::exists(scratch_folder() / "failed")) << text(scratch_folder() / "failed");

    Morvane::FolderMap all{{"/", {}}, {"Even", {}}, {"Odd", {}}};
    // P0, P2, P4 and P6 belong in Even, P1, P3, P5 and P7 in Odd.
    for (int i = 0; i < kProcesses; ++i) all[i % 2 ? "Odd" : "Even"].insert(std::string("P").append(std::to_string(i)));
    // Reads presets.db itself: a listing scans the folders and would find all eight files even if
    // one process had overwritten another's entry.
    EXPECT_EQ(Morvane::parse_index_file(read_bytes(library() / "presets.db")).presets, all);
}

} // namespace
