// The preset browser of an editor in this process, on a private library:
// the label and its "*", which folder is shown, loading through the lists,
// the dropdown's arrows and "INIT", "Open file browser", "Rescan", two
// editors sharing the library, and a library that vanishes under the browser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "editor_test_support.h"
#include "fake_desktop.h"
#include "framework/chunk/state_chunk.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets_test_library.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/menus/grid_menu.h"

namespace {

namespace fs = std::filesystem;
using editor_test::EditorBench;
using editor_test::Id;
using editor_test::kLeft;
using Morvane::layout::Container;

// Every preset of the example library has a cutoff of its own, so a load shows which one it was.
const std::map<std::pair<std::string, std::string>, float> kLibrary = {
    {{"/", "Piano"}, 0.11f},  {{"Bass", "Growl"}, 0.21f}, {{"Bass", "Sub"}, 0.22f},
    {{"Bass", "Wobble"}, 0.23f}, {{"Leads", "Saw"}, 0.41f}, {{"Leads", "Square"}, 0.42f},
    {{"Pads", "Glass"}, 0.61f},
};

constexpr qor::Point kBrowser{93, 60};
constexpr qor::Point kSaveButton{642, 23};

class EditorBrowser : public presets_test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        editor_test::RecordingHost host;
        Morvane::Plugin maker(host);
        for (const auto& [identity, cutoff] : kLibrary) write_preset(maker, identity.first, identity.second, cutoff);
        maker.database->rescan_filesystem();
        ASSERT_EQ(maker.database->wait_for_scan(), "");
    }

    static fs::path folder_of(const std::string& folder) {
        return folder == "/" ? Morvane::presets_folder() : Morvane::presets_folder() / folder;
    }
    static void write_preset(Morvane::Plugin& maker, const std::string& folder, const std::string& name, float cutoff) {
        maker.filter1_cutoff.set_normalized(cutoff);
        Morvane::StateMap state;
        {
            std::lock_guard lock(maker.command_lock());
            maker.collect_state(state, true);
        }
        std::vector<std::uint8_t> bytes;
        qor::VectorOutputStream out(bytes);
        qor::chunk::write_state_chunk(out, state);
        presets_test::write_bytes(folder_of(folder) / (name + ".owp"), bytes);
    }

    // An editor that has caught up with the library (which a user without
    // the right to write it cannot scan).
    static std::unique_ptr<EditorBench> open_editor(bool writable_library = true) {
        auto b = std::make_unique<EditorBench>();
        const std::string scan = b->plugin.database->wait_for_scan();
        if (writable_library) {
            EXPECT_EQ(scan, "");
        }
        b->editor.tick();
        return b;
    }

    static Morvane::GridMenu& list(EditorBench& b, Id id) {
        return static_cast<Morvane::GridMenu&>(*b.editor.control(id));
    }
    static Morvane::DropdownWidget& dropdown(EditorBench& b) {
        return static_cast<Morvane::DropdownWidget&>(*b.editor.control(Id::PresetDropdown));
    }
    static std::vector<std::string> items(const Morvane::GridMenu& menu) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < menu.item_count(); ++i) out.push_back(menu.item(i));
        return out;
    }
    static std::string shown_folder(EditorBench& b) {
        return b.editor.folder_index() < 0 ? "" : b.editor.folders()[static_cast<std::size_t>(b.editor.folder_index())];
    }
    static std::string chosen_preset(EditorBench& b) {
        const Morvane::GridMenu& presets = list(b, Id::PresetList);
        return presets.selected() < 0 ? "" : presets.item(static_cast<std::size_t>(presets.selected()));
    }

    static void click(EditorBench& b, qor::Point at) {
        b.editor.mouse_down(at.x, at.y, kLeft);
        b.editor.mouse_up(at.x, at.y);
    }
    // A press on an item of a browser list, found by its name.
    static void click_item(EditorBench& b, Id id, const std::string& name, bool twice = false) {
        Morvane::GridMenu& menu = list(b, id);
        const std::vector<std::string> names = items(menu);
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        const std::int32_t index = static_cast<std::int32_t>(found - names.begin());
        const qor::Point origin = menu.to_window();
        const qor::Point at{origin.x + index / 20 * 160 + 10, origin.y + index % 20 * 20 + 10};
        click(b, at);
        if (twice) {
            b.editor.double_click(at.x, at.y, kLeft);
            b.editor.mouse_up(at.x, at.y);
        }
    }
    static void open_browser(EditorBench& b) {
        if (!b.editor.browser_open()) b.click(Id::PresetDropdown);
        ASSERT_TRUE(b.editor.browser_open());
    }
    // An entry of the browser's menu button, as its menu reports it.
    static void choose_from_menu(EditorBench& b, int entry) {
        qor::Control* hit = b.editor.container(Container::PresetBrowser).hit_test(kBrowser.x + 831, kBrowser.y + 450);
        auto* button = dynamic_cast<Morvane::DropdownButton*>(hit);
        ASSERT_NE(button, nullptr);
        button->select_callback(entry);
    }
    static void set_current(EditorBench& b, const std::string& folder, const std::string& name, bool modified) {
        {
            std::lock_guard lock(b.plugin.command_lock());
            b.plugin.preset_folder = folder;
            b.plugin.preset_name = name;
            b.plugin.preset_modified = modified;
        }
        b.editor.refresh_all();
    }
    // Ticks until the browser's message says something, or a bounded number of them.
    static std::string message_after_ticks(EditorBench& b) {
        for (int tick = 0; tick < 200 && b.editor.browser_message().empty(); ++tick) b.editor.tick();
        return b.editor.browser_message();
    }
};

// The label and what the browser shows for the current preset, however it got there.
TEST_F(EditorBrowser, TheLabelAndTheShownFolderFollowTheCurrentPreset) {
    struct Case {
        const char* what;
        const char* folder;
        const char* name;
        bool modified;
        const char* label;
        const char* shown_folder;
        const char* chosen;   // in the preset list
    };
    const Case cases[] = {
        {"INIT, not in the list", "/", "INIT", false, "INIT", "/", ""},
        {"INIT after an edit", "/", "INIT", true, "INIT*", "/", ""},
        {"a preset of the library", "Bass", "Sub", false, "Sub", "Bass", "Sub"},
        {"the same after an edit", "Bass", "Sub", true, "Sub*", "Bass", "Sub"},
        {"a preset at the top", "/", "Piano", false, "Piano", "/", "Piano"},
        {"a name its folder does not hold", "Leads", "Gone", false, "Gone", "Leads", ""},
        {"a preset whose folder left the index", "Strings", "Cello", false, "Cello", "/", ""},
    };
    auto b = open_editor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_current(*b, c.folder, c.name, c.modified);
        EXPECT_EQ(b->editor.preset_text(), c.label);
        EXPECT_EQ(shown_folder(*b), c.shown_folder);
        EXPECT_EQ(chosen_preset(*b), c.chosen);
        // The dropdown steps through the names of the folder shown.
        std::vector<std::string> names;
        for (const auto& [identity, cutoff] : kLibrary)
            if (identity.first == c.shown_folder) names.push_back(identity.second);
        EXPECT_EQ(items(list(*b, Id::PresetList)), names);
        ASSERT_EQ(dropdown(*b).item_count(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(dropdown(*b).item(i), names[i]);
    }
}

// What a user does with the browser, step by step, and the preset each step
// leaves loaded: its sound, its name, the host told.
TEST_F(EditorBrowser, ListsArrowsAndInitLoadPresetsAndTheStarComesAndGoes) {
    auto b = open_editor();
    const qor::Point previous{422 + 178, 23}, next{422 + 194, 23};
    struct Step {
        const char* what;
        std::function<void(EditorBench&)> act;
        const char* folder;
        const char* name;
        const char* label;
        bool browser_open;
    };
    const Step steps[] = {
        {"the dropdown's body opens the browser", [](EditorBench& e) { e.click(Id::PresetDropdown); }, "/", "INIT", "INIT", true},
        {"a folder shows its presets and loads nothing", [](EditorBench& e) { click_item(e, Id::FolderList, "Bass"); }, "/",
         "INIT", "INIT", true},
        {"a preset of the list", [](EditorBench& e) { click_item(e, Id::PresetList, "Sub"); }, "Bass", "Sub", "Sub", true},
        {"next", [&](EditorBench& e) { click(e, next); }, "Bass", "Wobble", "Wobble", true},
        {"next wraps to the first", [&](EditorBench& e) { click(e, next); }, "Bass", "Growl", "Growl", true},
        {"previous wraps to the last", [&](EditorBench& e) { click(e, previous); }, "Bass", "Wobble", "Wobble", true},
        {"an edit stars the label", [](EditorBench& e) { e.editor.control_changed(Id::Filter1Q); }, "Bass", "Wobble", "Wobble*", true},
        {"previous loads and drops the star", [&](EditorBench& e) { click(e, previous); }, "Bass", "Sub", "Sub", true},
        {"the same preset again is unstarred", [&](EditorBench& e) {
             e.editor.control_changed(Id::Filter1Q);
             click(e, next);
             click(e, previous);
         }, "Bass", "Sub", "Sub", true},
        {"a double click loads and closes", [](EditorBench& e) {
             click_item(e, Id::FolderList, "Leads");
             click_item(e, Id::PresetList, "Square", true);
         }, "Leads", "Square", "Square", false},
        {"arrows work with the browser closed", [&](EditorBench& e) { click(e, previous); }, "Leads", "Saw", "Saw", false},
        {"the dropdown's body toggles", [](EditorBench& e) {
             e.click(Id::PresetDropdown);
             e.click(Id::PresetDropdown);
         }, "Leads", "Saw", "Saw", false},
        {"INIT loads the initial sound and closes", [](EditorBench& e) {
             e.click(Id::PresetDropdown);
             click(e, {kBrowser.x + 760, kBrowser.y + 450});
         }, "Leads", "INIT", "INIT", false},
    };
    const float initial_cutoff = b->plugin.filter1_cutoff.normalized();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int marks = b->host.dirty_marks;
        const std::string name_before = b->plugin.preset_name;
        s.act(*b);
        EXPECT_EQ(b->plugin.preset_folder, s.folder);
        EXPECT_EQ(b->plugin.preset_name, s.name);
        EXPECT_EQ(b->editor.preset_text(), s.label);
        EXPECT_EQ(b->plugin.preset_modified, std::string(s.label).ends_with("*"));
        EXPECT_EQ(b->editor.browser_open(), s.browser_open);
        const auto preset = kLibrary.find({s.folder, s.name});
        if (std::string(s.label).ends_with("*")) continue;   // the edit moved a knob, not the cutoff
        const float cutoff = preset != kLibrary.end() ? preset->second : initial_cutoff;
        EXPECT_NEAR(b->plugin.filter1_cutoff.normalized(), cutoff, 1e-4);
        if (name_before != s.name) {
            EXPECT_GT(b->host.dirty_marks, marks) << "the host is told of a load";
        }
    }
}

TEST_F(EditorBrowser, OpenFileBrowserShowsThePresetsFileOrTheChosenFolder) {
    struct Case {
        const char* what;
        const char* folder;
        const char* name;
        const char* chosen;   // folder chosen in the list afterwards; null: none
        fs::path expected;    // below the presets folder
    };
    const Case cases[] = {
        {"the current preset in the chosen folder", "Bass", "Sub", "Bass", "Bass/Sub.owp"},
        {"another folder chosen", "Bass", "Sub", "Leads", "Leads"},
        {"a preset at the top", "/", "Piano", "/", "Piano.owp"},
        {"INIT has no file", "/", "INIT", "/", ""},
        {"no folder chosen", "Bass", "Sub", nullptr, ""},
    };
    fake_desktop::Programs desktop(presets_test::scratch_folder() / "bin");
    auto b = open_editor();
    open_browser(*b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_current(*b, c.folder, c.name, false);
        if (c.chosen) click_item(*b, Id::FolderList, c.chosen);
        else b->editor.refresh_folders();
        EXPECT_EQ(b->editor.file_browser_path(), c.expected.empty() ? Morvane::presets_folder() : Morvane::presets_folder() / c.expected);
    }
    // The menu's entry hands it to the desktop, which opens the folder holding the file.
    set_current(*b, "Bass", "Sub", false);
    choose_from_menu(*b, 1);
    EXPECT_EQ(desktop.shown_in_file_browser(), (Morvane::presets_folder() / "Bass").string());
}

// "Rescan" finds what was added or removed behind the plug-in's back; the
// folder the user is looking at stays chosen while it exists.
TEST_F(EditorBrowser, RescanFollowsTheDiskAndKeepsTheChosenFolder) {
    editor_test::RecordingHost host;
    Morvane::Plugin maker(host);
    auto b = open_editor();
    set_current(*b, "Bass", "Sub", false);
    open_browser(*b);
    click_item(*b, Id::FolderList, "Pads");
    auto rescan = [&] {
        choose_from_menu(*b, 0);
        ASSERT_EQ(b->plugin.database->wait_for_scan(), "");
        b->editor.tick();
    };

    write_preset(maker, "Pads", "Choir", 0.62f);
    write_preset(maker, "Keys", "Rhodes", 0.71f);
    EXPECT_EQ(items(list(*b, Id::PresetList)), (std::vector<std::string>{"Glass"})) << "not before the rescan";
    rescan();
    EXPECT_EQ(b->editor.folders(), (std::vector<std::string>{"/", "Bass", "Keys", "Leads", "Pads"}));
    EXPECT_EQ(shown_folder(*b), "Pads");
    EXPECT_EQ(items(list(*b, Id::PresetList)), (std::vector<std::string>{"Choir", "Glass"}));
    EXPECT_EQ(b->editor.preset_text(), "Sub");

    fs::remove_all(folder_of("Pads"));
    rescan();
    EXPECT_EQ(b->editor.folders(), (std::vector<std::string>{"/", "Bass", "Keys", "Leads"}));
    EXPECT_EQ(shown_folder(*b), "Bass") << "a folder that is gone gives way to the current preset's";
    EXPECT_EQ(chosen_preset(*b), "Sub");
}

// The save button of one editor saves through the desktop's dialog; the
// other editor of the process, browsing the same folder, lists the new
// preset once the library's file thread has written it.
TEST_F(EditorBrowser, APresetSavedInOneEditorAppearsInTheOther) {
    fake_desktop::Programs desktop(presets_test::scratch_folder() / "bin");
    auto saver = open_editor();
    auto watcher = open_editor();
    set_current(*saver, "Leads", "Saw", false);
    saver->drag(Id::Filter1Q, -40);
    open_browser(*watcher);
    click_item(*watcher, Id::FolderList, "Leads");

    click(*saver, kSaveButton);
    EXPECT_TRUE(fs::exists(folder_of("Leads") / "Saw Copy.owp"));
    EXPECT_EQ(saver->editor.preset_text(), "Saw Copy");
    EXPECT_EQ(chosen_preset(*saver), "Saw Copy") << "the saving editor lists it at once";
    EXPECT_FALSE(saver->plugin.preset_modified);

    ASSERT_EQ(watcher->plugin.database->wait_until_written(), "");
    watcher->editor.tick();
    EXPECT_EQ(shown_folder(*watcher), "Leads");
    EXPECT_EQ(items(list(*watcher, Id::PresetList)), (std::vector<std::string>{"Saw", "Saw Copy", "Square"}));
    EXPECT_EQ(watcher->editor.preset_text(), "INIT") << "the other editor's own preset stays";
}

// Two editors, each on a thread of its own as two hosts' windows are, save
// at the same moment, again and again: every preset is on disk and in the
// index, in memory and in presets.db.
TEST_F(EditorBrowser, SavesFromTwoEditorsAtOnceAreAllKept) {
    fake_desktop::Programs desktop(presets_test::scratch_folder() / "bin");
    auto one = open_editor();
    auto two = open_editor();
    set_current(*one, "Leads", "Saw", false);
    set_current(*two, "Pads", "Glass", false);
    constexpr int kRounds = 4;
    auto save_often = [](EditorBench* b) {
        for (int round = 0; round < kRounds; ++round) click(*b, kSaveButton);
    };
    std::thread first(save_often, one.get()), second(save_often, two.get());
    first.join();
    second.join();
    ASSERT_EQ(one->plugin.database->wait_until_written(), "");

    const Morvane::FolderMap on_disk = Morvane::parse_index_file(presets_test::read_bytes(Morvane::presets_db_path())).presets;
    const Morvane::FolderMap in_memory = presets_test::index_of(*one->plugin.database);
    for (const auto& [folder, first_name] : {std::pair{"Leads", "Saw"}, std::pair{"Pads", "Glass"}}) {
        std::string name = first_name;
        for (int round = 0; round < kRounds; ++round) {
            name += " Copy";
            SCOPED_TRACE(std::string(folder) + "/" + name);
            EXPECT_TRUE(fs::exists(folder_of(folder) / (name + ".owp")));
            EXPECT_TRUE(in_memory.at(folder).contains(name));
            EXPECT_TRUE(on_disk.at(folder).contains(name));
        }
    }
}

// The folder being browsed is deleted, then the whole library: the browser
// says so on its message line, and says nothing once all is well again.
TEST_F(EditorBrowser, AFolderThatVanishesIsSaidInTheBrowser) {
    auto b = open_editor();
    open_browser(*b);
    click_item(*b, Id::FolderList, "Pads");
    EXPECT_EQ(message_after_ticks(*b), "");

    const fs::path aside = presets_test::scratch_folder() / "Pads";
    fs::rename(folder_of("Pads"), aside);
    EXPECT_EQ(message_after_ticks(*b), "Folder \"Pads\" is no longer on disk. Choose Rescan in the menu to update the list.");
    click_item(*b, Id::PresetList, "Glass");   // its preset cannot be read: the initial sound, no crash
    EXPECT_EQ(b->plugin.preset_name, "Glass");

    fs::rename(aside, folder_of("Pads"));
    for (int tick = 0; tick < 200 && !b->editor.browser_message().empty(); ++tick) b->editor.tick();
    EXPECT_EQ(b->editor.browser_message(), "");

    const fs::path library_aside = presets_test::scratch_folder() / "presets";
    fs::rename(Morvane::presets_folder(), library_aside);
    EXPECT_EQ(message_after_ticks(*b), "The preset library folder is no longer on disk.");
    b->editor.toggle_browser();
    fs::rename(library_aside, Morvane::presets_folder());
}

// The same for a folder the user may no longer read. Root reads everything,
// so the editor runs in a child process without root's powers.
TEST_F(EditorBrowser, AFolderThatCannotBeReadIsSaidInTheBrowser) {
    ASSERT_EQ(::chmod(folder_of("Pads").c_str(), 0), 0);
    const std::string message = presets_test::run_unprivileged([] {
        auto b = open_editor(false);
        open_browser(*b);
        click_item(*b, Id::FolderList, "Pads");
        return message_after_ticks(*b);
    });
    ::chmod(folder_of("Pads").c_str(), 0755);
    EXPECT_EQ(message, "Folder \"Pads\" cannot be read (Permission denied).");
}

} // namespace
