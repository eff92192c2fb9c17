// Preset files: where a preset lives, saving and loading the plug-in's sound.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <set>
#include <sys/resource.h>

#include "core/plugin.h"
#include "framework/chunk/state_chunk.h"
#include "presets/preset_files.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "presets_test_library.h"

namespace {

using Morvane::PresetIdentity;
using namespace presets_test;

TEST(PresetPaths, IdentityMapsToAFileInsideThePresetsFolderOnly) {
    const fs::path top = Morvane::presets_folder();
    struct Case {
        std::string folder, name;
        std::optional<fs::path> path;
    };
    const Case cases[] = {
        {"/", "Lead 1", top / "Lead 1.owp"},
        {"Bass/Dark", "Sub", top / "Bass" / "Dark" / "Sub.owp"},
        {"Bass/Dark", "INIT", top / "INIT.owp"},
        {"/Bass", "x.y", top / "x.y.owp"},   // a folder starting with "/" is the top
        {"Bäss", "Ümläut", top / "Bäss" / "Ümläut.owp"},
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
    EXPECT_EQ(Morvane::preset_identity(top / "Bass" / ".." / "Sub.owp"), (Identity{{"/", "Sub"}}));
    EXPECT_EQ(Morvane::preset_identity(top / ".." / "x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity(top / "Bass" / ".." / ".." / "x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity("/tmp/x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity("x.owp"), std::nullopt);
    EXPECT_EQ(Morvane::preset_identity(top), std::nullopt);
}

class CountingHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {}; }
    void mark_dirty() override { ++dirty; }
    void values_changed() override { ++value_changes; }
    int dirty = 0;
    int value_changes = 0;
};

class FakeEditor final : public Morvane::PresetEditor {
public:
    fs::path choose_save_file(const std::string& title, const fs::path& proposal) override {
        asked_title = title;
        asked_proposal = proposal;
        return answer;
    }
    void refresh_browser() override { ++browser_refreshes; }
    void refresh_controls() override { ++control_refreshes; }

    fs::path answer;
    std::string asked_title;
    fs::path asked_proposal;
    int browser_refreshes = 0, control_refreshes = 0;
};

class PresetFiles : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();   // the plug-in's database starts in the fresh library
        plugin = std::make_unique<Morvane::Plugin>(host);
    }
    void TearDown() override {
        plugin.reset();
        LibraryTest::TearDown();
    }
    float tune() const { return plugin->tune.display(); }
    void set_tune(float st) {
        std::lock_guard guard(plugin->command_lock());
        plugin->tune.set_display(st);
        plugin->preset_modified = true;
    }
    void save_as(const fs::path& path) {
        editor.answer = path;
        Morvane::save_preset(*plugin, editor);
    }
    void load(const std::string& folder, const std::string& name) {
        Morvane::load_preset(*plugin, editor, folder, name);
    }

    CountingHost host;
    std::unique_ptr<Morvane::Plugin> plugin;
    FakeEditor editor;
};

TEST_F(PresetFiles, SaveIndexesAndLoadRestoresANonAsciiPreset) {
    set_tune(7.0f);
    save_as(Morvane::presets_folder() / "Bäss" / "Ümläut.txt");   // folder exists: created below
    EXPECT_EQ(editor.asked_title, "Save preset");
    EXPECT_EQ(editor.asked_proposal, Morvane::presets_folder() / "INIT.owp");
    EXPECT_NE(log.err().find("Error writing preset"), std::string::npos);   // no such folder yet
    EXPECT_EQ(plugin->preset_name, "INIT");
    EXPECT_EQ(editor.browser_refreshes, 0);

    fs::create_directories(Morvane::presets_folder() / "Bäss");
    set_tune(7.0f);
    save_as(Morvane::presets_folder() / "Bäss" / "Ümläut.txt");
    const fs::path file = Morvane::presets_folder() / "Bäss" / "Ümläut.owp";
    ASSERT_TRUE(fs::exists(file));
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<std::uint8_t>{0x62, 0x60, 0x43, 0x2A, 0x11, 0xFB, 0x93, 0xB4, 0, 0, 0, 0}));
    EXPECT_NE(log.out().find("Save '" + file.string() + "'\n"), std::string::npos);
    EXPECT_EQ(plugin->preset_folder, "Bäss");
    EXPECT_EQ(plugin->preset_name, "Ümläut");
    EXPECT_FALSE(plugin->preset_modified);
    EXPECT_EQ(editor.browser_refreshes, 1);
    ASSERT_EQ(plugin->database->wait_until_written(), "");
    EXPECT_EQ(index_of(*plugin->database).at("Bäss"), Morvane::PresetNames{"Ümläut"});

    set_tune(-3.0f);
    load("Bäss", "Ümläut");
    EXPECT_FLOAT_EQ(tune(), 7.0f);
    EXPECT_FALSE(plugin->preset_modified);
    EXPECT_EQ(host.dirty, 1);
    EXPECT_EQ(editor.control_refreshes, 1);
    EXPECT_NE(log.out().find("Load \"" + file.string() + "\"\n"), std::string::npos);

    // The next save proposes the current preset.
    save_as({});
    EXPECT_EQ(editor.asked_proposal, file);
}

// Lowers this process's file size limit, so that a write past it fails with
// "File too large" as a full disk would, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previous_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int);
};

std::set<std::string> entries_of(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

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
        rlim_t size_limit;   // 0: none
        std::string reason;
    };
    const Case cases[] = {
        {"the folder cannot be entered", top / "Plain" / "New.owp", 0, "Not a directory"},
        {"the disk fills up while a new preset is written", top / "Fresh.owp", 8, "File too large"},
        {"the disk fills up while the current preset is replaced", kept, 8, "File too large"},
        {"a folder stands where the file would go", top / "Taken.owp", 0, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(plugin->database->wait_until_written(), "");
        const Morvane::FolderMap index = index_of(*plugin->database);
        const int refreshes = editor.browser_refreshes;
        set_tune(-5.0f);
        {
            std::optional<FileSizeLimit> limit;
            if (c.size_limit) limit.emplace(c.size_limit);
            save_as(c.path);
        }
        EXPECT_EQ(plugin->preset_folder, "/");
        EXPECT_EQ(plugin->preset_name, "Kept");
        EXPECT_TRUE(plugin->preset_modified);
        EXPECT_EQ(editor.browser_refreshes, refreshes);
        ASSERT_EQ(plugin->database->wait_until_written(), "");
        EXPECT_EQ(index_of(*plugin->database), index);
        EXPECT_EQ(read_bytes(kept), kept_bytes);
        EXPECT_EQ(count(log.err(), "Error writing preset " + brisk::quoted(c.path.string()) + ": " + c.reason + "\n"),
                  1u)
            << log.err();
    }
    // Nothing half-written is left behind.
    EXPECT_EQ(entries_of(top), (std::set<std::string>{"Kept.owp", "Plain", "Taken.owp"}));
}

TEST_F(PresetFiles, UnreadableOrRefusedPresetsLoadTheInitialSound) {
    // A preset just outside the library that an escaping name would reach.
    set_tune(5.0f);
    save_as(Morvane::library_folder() / "Escaped.owp");
    ASSERT_TRUE(fs::exists(Morvane::library_folder() / "Escaped.owp"));

    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
             {"/", "INIT"}, {"Bass", "Removed"}, {"..", "Escaped"}, {"/", "../Escaped"}}) {
        SCOPED_TRACE(folder + " - " + name);
        set_tune(11.0f);
        load(folder, name);
        EXPECT_FLOAT_EQ(tune(), 0.0f);
        EXPECT_FALSE(plugin->preset_modified);
        EXPECT_EQ(plugin->preset_name, name);
    }
    EXPECT_EQ(host.dirty, 4);
    EXPECT_EQ(host.value_changes, 4);   // the host reads the values again, recording no automation
    EXPECT_EQ(log.err().find("Error reading preset"), std::string::npos);
    EXPECT_EQ(count(log.err(), "Refusing preset"), 2u);

    // A user's own INIT.owp at the top is loaded instead.
    set_tune(4.0f);
    save_as(Morvane::presets_folder() / "INIT.owp");
    set_tune(11.0f);
    load("Anything", "INIT");
    EXPECT_FLOAT_EQ(tune(), 4.0f);
}

TEST_F(PresetFiles, MalformedPresetIsReportedAndChangesNothing) {
    write_bytes(Morvane::presets_folder() / "Broken.owp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'});
    set_tune(9.0f);
    load("/", "Broken");
    EXPECT_FLOAT_EQ(tune(), 9.0f);
    EXPECT_TRUE(plugin->preset_modified);
    EXPECT_EQ(host.dirty, 0);
    EXPECT_EQ(host.value_changes, 0);
    EXPECT_EQ(editor.control_refreshes, 0);
    EXPECT_EQ(count(log.err(), "Error reading preset \"" + (Morvane::presets_folder() / "Broken.owp").string() + "\"\n"),
              1u);
}

TEST_F(PresetFiles, SavingOutsideTheLibraryOrCancellingKeepsTheCurrentPreset) {
    save_as(scratch_folder() / "Elsewhere.owp");
    EXPECT_TRUE(fs::exists(scratch_folder() / "Elsewhere.owp"));
    save_as({});   // cancelled
    EXPECT_EQ(plugin->preset_folder, "/");
    EXPECT_EQ(plugin->preset_name, "INIT");
    EXPECT_EQ(editor.browser_refreshes, 0);
    EXPECT_EQ(count(log.out(), "Save '"), 1u);
    EXPECT_EQ(log.out().find("Adding"), std::string::npos);
}

} // namespace
