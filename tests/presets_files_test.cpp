// Preset files: where a preset lives, saving and loading the plug-in's sound.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "presets/preset_file_reader.h"
#include "presets/preset_files.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets_test_library.h"
#include "text/path_text.h"

namespace {

using Morvane::PresetIdentity;
using namespace presets_test;

// Checks the mapping both ways: preset_path turns a folder and name into a file under the presets
// folder, and preset_identity turns such a file back into its folder and name. Anything that would
// leave the folder must give no value rather than a trimmed path.
TEST(PresetPaths, IdentityMapsToAFileInsideThePresetsFolderOnly) {
    const fs::path top = Morvane::presets_folder();
    struct Case {
        std::string folder, name;
        std::optional<fs::path> path;
    };
    // INIT lands at the top whatever folder comes with it. "Bass/.." is refused although it would
    // only lead back to the top, so a ".." part is enough for refusal. The strings with a zero
    // byte are built with an explicit length; as plain literals they would end at the zero, and
    // "Ba" would be a valid folder.
    const Case cases[] = {
        {"/", "Lead 1", top / "Lead 1.owp"},
        {"Bass/Dark", "Sub", top / "Bass" / "Dark" / "Sub.owp"},
        {"Bass/Dark", "INIT", top / "INIT.owp"},
        {"/Bass", "x.y", top / "x.y.owp"},   // a folder starting with "/" is the top
        {"Bäss", "Ümläut", top / brisk::path_of_utf8("Bäss") / brisk::path_of_utf8("Ümläut.owp")},
        {"..", "passwd", std::nullopt},
        {"Bass/../..", "x", std::nullopt},
        {"Bass/..", "x", std::nullopt},
        {"/", "../../x", std::nullopt},
        {"/", "/etc/passwd", std::nullopt},
        {std::string("Ba\0ss", 5), "x", std::nullopt},
        {"/", std::string("x\0y", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " - " + c.name);
        EXPECT_EQ(Morvane::preset_path(c.folder, c.name), c.path);
    }

    using Identity = std::optional<PresetIdentity>;
    EXPECT_EQ(Morvane::preset_identity(top / "Lead 1.owp"), (Identity{{"/", "Lead 1"}}));
    EXPECT_EQ(Morvane::preset_identity(top / "Bass" / "Dark" / "Sub.owp"), (Identity{{"Bass/Dark", "Sub"}}));
    // Unlike preset_path, this direction resolves ".." first: Bass/../Sub.owp is still inside and
    // becomes "Sub" at the top, while Bass/../../x.owp ends up outside and has no identity.
    EXPECT_EQ(Morvane::preset_identity(top / "Bass" / ".." / "Sub.owp"), (Identity{{"/", "Sub"}}));
    EXPECT_EQ(Morvane::preset_identity(top / ".." / "x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity(top / "Bass" / ".." / ".." / "x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity("/tmp/x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity("x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity(top), std::nullopt);
}

#ifdef _WIN32
// Windows reads some names as a drive, a stream, a device or another name
// (trailing dots and spaces are dropped), and the plain calls open no path
// of 260 UTF-16 units or more: none of them may become a preset's path.
TEST(PresetPaths, WindowsNamesWithAMeaningOfTheirOwnAreRefused) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // A device name counts only as the whole name or the part before the first dot: "com1.x" is
    // refused, while "x.con", "CONSOLE" and a "COM" without a digit are ordinary names.
    const Case cases[] = {
        {"Bass", true}, {"Été", true}, {"Lead 1.5", true}, {"CONSOLE", true}, {"COM", true}, {"x.con", true},
        {"CON", false}, {"nul", false}, {"com1.x", false}, {"LPT9", false}, {"Aux ", false}, {"C:", false},
        {"a:b", false}, {"x\\y", false}, {"..", false}, {"name.", false}, {"name ", false}, {"a*", false},
        {"a?", false}, {"a\"b", false}, {"a<", false}, {"a>", false}, {"a|b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is tried as a name, as a top folder and as a nested folder, because the same
        // rule has to hold for every part of the path.
        EXPECT_EQ(Morvane::preset_path("/", c.text).has_value(), c.accepted);   // as a name
        EXPECT_EQ(Morvane::preset_path(c.text, "Lead").has_value(), c.accepted);   // as a folder
        EXPECT_EQ(Morvane::preset_path("Pads/" + c.text, "Lead").has_value(), c.accepted);   // deeper down
    }
    // Whole folders, as presets.db names them.
    for (const std::string folder : {"Pads/Été", "Bass/Dark"}) EXPECT_TRUE(Morvane::preset_path(folder, "Lead")) << folder;
    for (const std::string folder : {"C:/x", "a/../b", "Bass/CON", "Bass/name."})
        EXPECT_FALSE(Morvane::preset_path(folder, "Lead")) << folder;

    // The limit counts UTF-16 units, not UTF-8 bytes: "é" is one unit and two bytes.
    const std::size_t room = 259 - (Morvane::presets_folder() / "Lead.owp").native().size() - 1;
    std::string longest;
    for (std::size_t i = 0; i < room; ++i) longest += "é";
    const std::optional<fs::path> fits = Morvane::preset_path(longest, "Lead");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->native().size(), 259u);
    // One more unit makes 260, the first length that is refused.
    EXPECT_FALSE(Morvane::preset_path(longest + "é", "Lead"));
}
#endif

// A host that only counts: tests compare dirty and value_changes to see whether a load told the
// host about a new sound or left it alone.
class CountingHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {}; }
    void mark_dirty() override { ++dirty; }
    void values_changed() override { ++value_changes; }
    int dirty = 0;
    int value_changes = 0;
};

// Stands in for the editor's save dialog and refresh calls. It returns a path chosen beforehand
// and records what it was asked, so a save runs without any window.
class FakeEditor final : public Morvane::PresetEditor {
public:
    fs::path choose_save_file(const std::string& title, const fs::path& proposal) override {
        asked_title = title;
        asked_proposal = proposal;
        return answer;
    }
    void refresh_browser() override { ++browser_refreshes; }
    void refresh_controls() override { ++control_refreshes; }

    // The path the dialog hands back; left empty, it plays a user who cancels.
    fs::path answer;
    std::string asked_title;
    fs::path asked_proposal;
    int browser_refreshes = 0, control_refreshes = 0;
};

// Gives each test a fresh library and a plug-in of its own. Tests change the tune value, then save
// or load through the fake editor and look at the plug-in, host, log and disk.
class PresetFiles : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();   // the plug-in's database starts in the fresh library
        plugin = std::make_unique<Morvane::Plugin>(host);
    }
    void TearDown() override {
        // The plug-in goes first, while the folder holding its database still exists; the base
        // class then removes that folder.
        plugin.reset();
        LibraryTest::TearDown();
    }
    float tune() const { return plugin->tune.display(); }
    // Changes the sound as an edit would, under the command lock, and raises preset_modified by
    // hand. A test can then tell whether a later save or load cleared the flag.
    void set_tune(float st) {
        std::lock_guard guard(plugin->command_lock());
        plugin->tune.set_display(st);
        plugin->preset_modified = true;
    }
    // The path goes in through the editor's answer, because save_preset takes no path and asks the
    // editor for one.
    void save_as(const fs::path& path) {
        editor.answer = path;
        Morvane::save_preset(*plugin, editor);
    }
    void load(const std::string& folder, const std::string& name) {
        Morvane::load_preset(*plugin, editor, folder, name);
    }

    // Declared before plugin, which is constructed with it, so that the host is destroyed after
    // the plug-in.
    CountingHost host;
    std::unique_ptr<Morvane::Plugin> plugin;
    FakeEditor editor;
};

// Runs one preset through a failed save, a good save and a load, with non-ASCII folder and file
// names all the way.
TEST_F(PresetFiles, SaveIndexesAndLoadRestoresANonAsciiPreset) {
    set_tune(7.0f);
    save_as(Morvane::presets_folder() / brisk::path_of_utf8("Bäss") / brisk::path_of_utf8("Ümläut.txt"));   // no such folder yet: created below
    EXPECT_EQ(editor.asked_title, "Save preset");
    // With nothing loaded yet, the current preset is INIT at the top, so that is the file
    // proposed.
    EXPECT_EQ(editor.asked_proposal, Morvane::presets_folder() / "INIT.owp");
    EXPECT_NE(log.err().find("Error writing preset"), std::string::npos);   // no such folder yet
    EXPECT_EQ(plugin->preset_name, "INIT");
    EXPECT_EQ(editor.browser_refreshes, 0);

    fs::create_directories(Morvane::presets_folder() / brisk::path_of_utf8("Bäss"));
    set_tune(7.0f);
    save_as(Morvane::presets_folder() / brisk::path_of_utf8("Bäss") / brisk::path_of_utf8("Ümläut.txt"));
    // The dialog's answer ended in .txt, but the file is written with .owp in its place.
    const fs::path file = Morvane::presets_folder() / brisk::path_of_utf8("Bäss") / brisk::path_of_utf8("Ümläut.owp");
    ASSERT_TRUE(fs::exists(file));
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    // Must stop the test when the file is shorter, since the next check steps twelve bytes from
    // the start.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<std::uint8_t>{0x62, 0x60, 0x43, 0x2A, 0x11, 0xFB, 0x93, 0xB4, 0, 0, 0, 0}));
    EXPECT_NE(log.out().find("Save '" + brisk::utf8_of(file) + "'\n"), std::string::npos);
    EXPECT_EQ(plugin->preset_folder, "Bäss");
    EXPECT_EQ(plugin->preset_name, "Ümläut");
    EXPECT_FALSE(plugin->preset_modified);
    EXPECT_EQ(editor.browser_refreshes, 1);
    // The index is written separately from the preset file, so the test waits for that to finish
    // before it looks at the index.
    ASSERT_EQ(plugin->database->wait_until_written(), "");
    EXPECT_EQ(index_of(*plugin->database).at("Bäss"), Morvane::PresetNames{"Ümläut"});

    // Moves the value away from the saved 7, so that only a load that really restores it can pass.
    set_tune(-3.0f);
    load("Bäss", "Ümläut");
    EXPECT_FLOAT_EQ(tune(), 7.0f);
    EXPECT_FALSE(plugin->preset_modified);
    // The single count comes from the load; neither the two saves nor set_tune marks the host's
    // project dirty.
    EXPECT_EQ(host.dirty, 1);
    EXPECT_EQ(editor.control_refreshes, 1);
    EXPECT_NE(log.out().find("Load " + brisk::quoted(brisk::utf8_of(file)) + "\n"), std::string::npos);

    // The next save proposes the current preset.
    save_as({});
    EXPECT_EQ(editor.asked_proposal, file);
}

#ifndef _WIN32
// Lowers this process's file size limit, so that a write past it fails with
// "File too large" as a full disk would, even for root.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because its default action would end the process.
    // With the signal ignored, the oversized write returns an error that the save can report.
    explicit FileSizeLimit(rlim_t bytes) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    // Undoes the steps in reverse: the limit goes back up while the signal is still ignored, and
    // only then does the old handler return.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    // A copy would restore the limit and the handler a second time, so copying is ruled out.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int);
};
#endif

std::set<std::string> entries_of(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(brisk::utf8_of(entry.path().filename()));
    return names;
}

// Saves one good preset, then makes saves fail in different ways. After each, the current preset,
// the index and the good file must be as before, and the log must give the system's reason.
TEST_F(PresetFiles, AFailedSaveChangesNothingAndSaysWhy) {
    ASSERT_EQ(plugin->database->wait_for_scan(), "");   // no scan changes the index below
    const fs::path top = Morvane::presets_folder();
    const fs::path kept = top / "Kept.owp";
    set_tune(7.0f);
    save_as(kept);
    ASSERT_EQ(plugin->preset_name, "Kept");
    const std::vector<std::uint8_t> kept_bytes = read_bytes(kept);
    touch(top / "Plain");                       // a file where a folder would be
    fs::create_directories(top / "Taken.owp");  // a folder where the file would be

    struct Case {
        const char* what;
        fs::path path;
        // The cases use 8 bytes, less than the header alone, so the write always breaks off
        // partway.
        std::uint64_t size_limit;   // 0: none
        std::string reason;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"the folder cannot be entered", top / "Plain" / "New.owp", 0, kNoSuchPath},
        {"a folder stands where the file would go", top / "Taken.owp", 0, kAccessDenied},
    };
#else
    const Case cases[] = {
        {"the folder cannot be entered", top / "Plain" / "New.owp", 0, "Not a directory"},
        {"the disk fills up while a new preset is written", top / "Fresh.owp", 8, "File too large"},
        {"the disk fills up while the current preset is replaced", kept, 8, "File too large"},
        {"a folder stands where the file would go", top / "Taken.owp", 0, "Is a directory"},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pending index writes must finish first: the file size limit set below holds for the
        // whole process and would hit them too. It also gives a settled index to compare with.
        ASSERT_EQ(plugin->database->wait_until_written(), "");
        const Morvane::FolderMap index = index_of(*plugin->database);
        const int refreshes = editor.browser_refreshes;
        // Differs from the 7 stored in Kept.owp, so a save that got through to that file would
        // change its bytes.
        set_tune(-5.0f);
        {
#ifndef _WIN32
            // Lives only until the end of this block, so that the database can write normally
            // again in the checks below.
            std::optional<FileSizeLimit> limit;
            if (c.size_limit) limit.emplace(c.size_limit);
#endif
            save_as(c.path);
        }
        EXPECT_EQ(plugin->preset_folder, "/");
        EXPECT_EQ(plugin->preset_name, "Kept");
        EXPECT_TRUE(plugin->preset_modified);
        EXPECT_EQ(editor.browser_refreshes, refreshes);
        ASSERT_EQ(plugin->database->wait_until_written(), "");
        EXPECT_EQ(index_of(*plugin->database), index);
        EXPECT_EQ(read_bytes(kept), kept_bytes);
        // Each case has its own path, so this message must appear exactly once even though the log
        // keeps growing over the loop.
        EXPECT_EQ(count(log.err(), "Error writing preset " + brisk::quoted(brisk::utf8_of(c.path)) + ": " + c.reason +
                                       "\n"),
                  1u)
            << log.err();
    }
    // Nothing half-written is left behind.
    EXPECT_EQ(entries_of(top), (std::set<std::string>{"Kept.owp", "Plain", "Taken.owp"}));
}

// A missing file and a refused name both end in the initial sound, with no read error reported.
// This differs from a file that exists but is malformed, which leaves the current sound alone.
TEST_F(PresetFiles, UnreadableOrRefusedPresetsLoadTheInitialSound) {
    // A preset just outside the library that an escaping name would reach.
    set_tune(5.0f);
    // This file really exists and holds 5, so a load that followed ".." would show 5 where the
    // loop expects 0.
    save_as(Morvane::library_folder() / "Escaped.owp");
    ASSERT_TRUE(fs::exists(Morvane::library_folder() / "Escaped.owp"));

    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"/", "INIT"}, {"Bass", "Removed"}, {"..", "Escaped"}, {"/", "../Escaped"}}) {
        SCOPED_TRACE(folder + " - " + name);
        set_tune(11.0f);
        load(folder, name);
        EXPECT_FLOAT_EQ(tune(), 0.0f);
        EXPECT_FALSE(plugin->preset_modified);
        // The plug-in takes on the requested name even when the initial sound is loaded in its
        // place.
        EXPECT_EQ(plugin->preset_name, name);
    }
    EXPECT_EQ(host.dirty, 4);
    EXPECT_EQ(host.value_changes, 4);   // the host reads the values again, recording no automation
    EXPECT_EQ(log.err().find("Error reading preset"), std::string::npos);
    // INIT has no file, and a removed preset is no error of the user's either.
    EXPECT_EQ(log.err().find("IOError"), std::string::npos) << log.err();
    // The two are the folder ".." and the name "../Escaped"; INIT and the removed preset pass the
    // name rules and simply have no file.
    EXPECT_EQ(count(log.err(), "Refusing preset"), 2u);

    // A user's own INIT.owp at the top is loaded instead.
    set_tune(4.0f);
    save_as(Morvane::presets_folder() / "INIT.owp");
    set_tune(11.0f);
    // The folder is ignored for INIT, so the file saved at the top is found and the value goes
    // from 11 to 4.
    load("Anything", "INIT");
    EXPECT_FLOAT_EQ(tune(), 4.0f);
}

// A file that is there but is no preset must not replace the user's sound: value, modified flag,
// host and controls all stay untouched, and one error names the file.
TEST_F(PresetFiles, MalformedPresetIsReportedAndChangesNothing) {
    write_bytes(Morvane::presets_folder() / "Broken.owp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'});
    set_tune(9.0f);
    load("/", "Broken");
    EXPECT_FLOAT_EQ(tune(), 9.0f);
    EXPECT_TRUE(plugin->preset_modified);
    EXPECT_EQ(host.dirty, 0);
    EXPECT_EQ(host.value_changes, 0);
    EXPECT_EQ(editor.control_refreshes, 0);
    EXPECT_EQ(count(log.err(), "Error reading preset " + brisk::quoted((Morvane::presets_folder() / "Broken.owp").string()) +
                                   ": it does not begin with the chunk magic 62 60 43 2A\n"),
              1u)
        << log.err();
}

// Builds a preset in memory from the plug-in's current state, without touching the disk. Callers
// hold the command lock while the state is collected.
std::vector<std::uint8_t> preset_bytes(Morvane::Plugin& plugin) {
    qor::StateMap state;
    plugin.collect_state(state, true);
    std::vector<std::uint8_t> bytes;
    qor::VectorOutputStream stream(bytes);
    qor::chunk::write_state_chunk(stream, state);
    return bytes;
}

// The plug-in's own load takes what an import takes: the magic is looked at
// first, at most 1 MiB is read, and nothing may follow the preset.
TEST_F(PresetFiles, HostilePresetFilesAreRefusedWithoutReadingThemWhole) {
    // The good preset stores 6 and the loop sets -7 before each load, so the value afterwards
    // shows whether the file was taken or refused.
    set_tune(6.0f);
    std::vector<std::uint8_t> good;
    {
        std::lock_guard guard(plugin->command_lock());
        good = preset_bytes(*plugin);
    }
    ASSERT_EQ(good.back(), 0);   // the chunk's end byte
    std::vector<std::uint8_t> with_junk = good;
    // The junk ends in a zero, as a real preset does, so looking only at the last byte would not
    // notice it. Its five bytes are the count expected in the error.
    with_junk.insert(with_junk.end(), {'j', 'u', 'n', 'k', 0});
    std::vector<std::uint8_t> without_end_byte(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> just_magic(good.begin(), good.begin() + 4);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uintmax_t grow_to;   // 0: as is; else extended with zeros, sparse
        std::string error;        // empty: loads
    };
    const std::string end = std::to_string(good.size());
    // The 4 GB file breaks the size limit as well, yet the expected error names the magic, which
    // shows that the magic is checked first. The 100 MB file begins as a good preset, so there the
    // size is what refuses it.
    const Case cases[] = {
        {"a preset", good, 0, ""},
        {"a preset without its end byte", without_end_byte, 0, ""},
        {"junk after the preset", with_junk, 0, "5 bytes follow the preset, which ends at byte " + end},
        {"100 MB of zeros after the preset", good, 100'000'000, "larger than 1 MiB, which no preset comes near"},
        {"4 GB of junk", {'j', 'u', 'n', 'k'}, std::uintmax_t{4} << 30,
         "it does not begin with the chunk magic 62 60 43 2A"},
        {"three bytes", {0x62, 0x60, 0x43}, 0, "it does not begin with the chunk magic 62 60 43 2A"},
        {"the magic alone", just_magic, 0, "QOR chunk: malformed"},
    };
    const fs::path file = Morvane::presets_folder() / "Hostile.owp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing truncates the file, so the huge length from an earlier case does not carry over.
        write_bytes(file, c.bytes);
        if (c.grow_to) fs::resize_file(file, c.grow_to);
        set_tune(-7.0f);
        // One plug-in serves all the cases, so the counts are taken before each load and only the
        // difference is checked.
        const int dirty = host.dirty;
        const std::size_t errors = count(log.err(), "Error reading preset");
        load("/", "Hostile");
        if (c.error.empty()) {
            EXPECT_FLOAT_EQ(tune(), 6.0f);
            EXPECT_EQ(host.dirty, dirty + 1);
            EXPECT_EQ(count(log.err(), "Error reading preset"), errors);
        } else {
            EXPECT_FLOAT_EQ(tune(), -7.0f);
            EXPECT_TRUE(plugin->preset_modified);
            EXPECT_EQ(host.dirty, dirty);
            EXPECT_EQ(count(log.err(), "Error reading preset"), errors + 1);
            EXPECT_NE(log.err().find("Error reading preset " + brisk::quoted(file.string()) + ": " + c.error + "\n"),
                      std::string::npos)
                << log.err();
        }
    }
}

// The limit leaves room: the largest preset the plug-in can write, with
// every drawn shape at its most points and every modulation slot in use,
// takes about a tenth of it.
TEST_F(PresetFiles, TheLargestPresetThePlugInWritesLoads) {
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard guard(plugin->command_lock());
        // Spreads the points evenly from 0 to 1: with five points the first values would be 0,
        // 0.25, 0.5, 0.75 and 1. The division needs at least two points.
        auto points = [](bool curved) {
            std::vector<Morvane::ShapePoint> p(Morvane::kMaxPoints);
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = {static_cast<float>(i) / static_cast<float>(p.size() - 1), 0.25f, curved ? 0.7f : 0.5f};
            return p;
        };
        for (auto& slot : plugin->wave_slots) slot.points = points(false);
        for (auto& modulator : plugin->modulators) modulator.xlfo_points = modulator.mseg_points = points(true);
        for (auto& xform : plugin->xforms) xform.curve = points(true);
        for (auto& list : plugin->matrix) list.assign(255, Morvane::MatrixEntry{1, 0, 0.5f});
        bytes = preset_bytes(*plugin);
    }
    // The lower bound proves that the shapes and matrix entries really reached the bytes; a nearly
    // empty preset would pass the upper bound without testing anything.
    EXPECT_GT(bytes.size(), 50'000u);
    EXPECT_LT(bytes.size(), Morvane::kMaxPresetFileBytes / 8);
    EXPECT_NO_THROW(Morvane::parse_preset_file(bytes));
    write_bytes(Morvane::presets_folder() / "Largest.owp", bytes);
    load("/", "Largest");
    EXPECT_EQ(count(log.err(), "Error reading preset"), 0u) << log.err();
    EXPECT_EQ(plugin->matrix[0].size(), 255u);
}

// Tries each bad name through the save dialog and expects no file, no change of the current preset
// and no index entry, only one error with the exact reason.
TEST_F(PresetFiles, NamesWithControlCharactersAreNotSaved) {
    ASSERT_EQ(plugin->database->wait_for_scan(), "");
    const fs::path top = Morvane::presets_folder();
    struct Case {
        fs::path path;
        std::string reason;
    };
    const std::string control = "must be UTF-8 text without control characters (such as tab or line feed)";
    // The bytes C2 85 are a control character beyond ASCII, so checking for values below 32 is not
    // enough. The name of 64 letters is one over the limit. Outside the library the message speaks
    // of a file name, since no preset name is involved there.
    const Case cases[] = {
        {top / "Tab\there.owp", "a preset name " + control},
        {top / "Line\nfeed.owp", "a preset name " + control},
        {top / "Next line \xC2\x85.owp", "a preset name " + control},
        {top / "Esc\x1B[2J.owp", "a preset name " + control},
        {top / "Folder\nName" / "Lead.owp", "a folder name " + control},
        {top / std::string(64, 'n').append(".owp"), "a preset name must be at most 63 bytes long"},
        {scratch_folder() / "Outside\t.owp", "a file name must not hold control characters (such as tab or line feed)"},
    };
    std::error_code no_such_name;   // Windows allows none: the name is refused before the disk is asked anyway
    // The folder has to exist where the system allows it, so that the save fails because of its
    // name and not because it is missing.
    fs::create_directories(top / "Folder\nName", no_such_name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        set_tune(3.0f);
        save_as(c.path);
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_TRUE(plugin->preset_modified);
        EXPECT_EQ(plugin->preset_name, "INIT");
        EXPECT_EQ(count(log.err(), "Error writing preset " + brisk::quoted(c.path.string()) + ": " + c.reason + "\n"),
                  1u)
            << log.err();
    }
    EXPECT_EQ(editor.browser_refreshes, 0);
    ASSERT_EQ(plugin->database->wait_until_written(), "");
    EXPECT_EQ(index_of(*plugin->database), (Morvane::FolderMap{{"/", {}}}));
}

// A save outside the library writes the file but gives it no preset identity: the current preset,
// the browser and the index stay as they were.
TEST_F(PresetFiles, SavingOutsideTheLibraryOrCancellingKeepsTheCurrentPreset) {
    save_as(scratch_folder() / "Elsewhere.owp");
    EXPECT_TRUE(fs::exists(scratch_folder() / "Elsewhere.owp"));
    save_as({});   // cancelled
    EXPECT_EQ(plugin->preset_folder, "/");
    EXPECT_EQ(plugin->preset_name, "INIT");
    EXPECT_EQ(editor.browser_refreshes, 0);
    // Only the first save is logged; the cancelled one leaves no line.
    EXPECT_EQ(count(log.out(), "Save '"), 1u);
    EXPECT_EQ(log.out().find("Adding"), std::string::npos);
}

} // namespace
