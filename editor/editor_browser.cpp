// The preset browser: the top bar's preset dropdown, previous and next, the
// overlay with the folder and preset lists, "INIT", "Rescan" and "Open file
// browser", the label with its "*", and the refresh when the index changed.
//
// The index changes on the database's file thread; presets_changed only
// raises a flag there, and the tick refreshes the lists on the user-interface
// thread, so nothing ever replaces an item list while it is being painted.
#include <algorithm>
#include <mutex>
#include <system_error>

#include "editor/editor.h"
#include "framework/gui/view_parts.h"
#include "text/path_text.h"
#include "presets/desktop_calls.h"
#include "presets/preset_locations.h"
#include "presets/preset_paths.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/common/palette.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/labels/label_widget.h"
#include "widgets/menus/grid_menu.h"

namespace Morvane {

namespace {

namespace fs = std::filesystem;
using layout::Container;
using W = layout::Widget;

constexpr ControlId kFolderList = ControlId::FolderList, kPresetDropdown = ControlId::PresetDropdown;
constexpr const char* kInitName = "INIT";
constexpr std::uint32_t kButtonNormal = 0xFF97B2B2, kButtonHover = 0xFFDDF0F0;
// The message line: the free space at the bottom left, level with "INIT".
constexpr qor::Rect kMessagePlace{20, 442, 700, 458};
constexpr std::uint32_t kMessageColour = palette::kTextWarm;
// While the browser is shown the library is looked at again every this many
// ticks (about half a second): folders can vanish behind the plug-in's back.
constexpr int kLibraryCheckTicks = 30;


// A folder of the index on disk: "/" (or any name starting with it) is the presets folder.
fs::path folder_path(const std::string& folder) {
    return folder.starts_with("/") ? presets_folder() : presets_folder() / brisk::path_of_utf8(folder);
}

// Why a folder cannot be listed, in words for the user (empty when it can),
// and whether it is gone rather than closed to the user.
struct FolderProblem {
    std::string words;
    bool gone = false;
};
FolderProblem folder_problem(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (!error) return {};
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return {"is no longer on disk", true};
    return {"cannot be read (" + error.message() + ")", false};
}

} // namespace

// ---------------------------------------------------------------- making

void Editor::build_browser() {
    WidgetContainer& browser = container(Container::PresetBrowser);
    const qor::BitmapFont& font = skin().font;
    for (const layout::ControlPlace& place : layout::controls()) {
        if (place.container != Container::PresetBrowser) continue;
        const qor::Rect& r = place.rect;
        const std::int32_t x = r.left, y = r.top, w = r.width(), h = r.height();
        std::unique_ptr<qor::Control> made;
        switch (place.widget) {
        case W::GridMenu: {
            auto list = std::make_unique<GridMenu>(*this, x, y, w, h, number(place.id), font);
            (place.id == kFolderList ? folder_list_ : preset_list_) = list.get();
            made = std::move(list);
            break;
        }
        case W::Button: {   // "INIT"
            auto init = std::make_unique<Button>(*this, x, y, w, h, skin().mask(place.image).view(), kButtonNormal,
                                                 kButtonHover);
            init->click_callback = [this] {
                as<DropdownWidget>(kPresetDropdown).set_override_text(kInitName);
                load_selected();
                if (browser_open()) toggle_browser();
            };
            made = std::move(init);
            break;
        }
        case W::DropdownButton: {
            // The strip holds the menu icon and, right of it, the matrix popup's cross.
            const qor::MaskView icon = skin().columns(place.image, 0, qor::layout_width(skin().mask(place.image).view()) / 2);
            auto menu = std::make_unique<DropdownButton>(*this, x, y, w, h, icon,
                                                         kButtonNormal, kButtonHover,
                                                         std::initializer_list<const char*>{"Rescan", "Open file browser"});
            menu->select_callback = [this](int entry) {
                if (entry == 0) plugin.database->rescan_filesystem();
                else if (entry == 1) open_file_browser();
            };
            made = std::move(menu);
            break;
        }
        default: continue;
        }
        if (number(place.id) < kControlCount) controls_[number(place.id)] = made.get();
        browser.add(*made);
        owned_.push_back(std::move(made));
    }
    // A double click loads (its first press did) and closes.
    preset_list_->double_click_callback = [this] {
        if (browser_open()) toggle_browser();
    };
    const qor::Rect& m = kMessagePlace;
    auto message = std::make_unique<LabelWidget>(*this, m.left, m.top, m.width(), m.height(), font, kMessageColour,
                                                 LabelWidget::Alignment::left);
    browser_message_ = message.get();
    browser.add(*message);
    owned_.push_back(std::move(message));
    // Its body opens the browser; its arrows step through the browsed folder.
    as<DropdownWidget>(kPresetDropdown).click_callback = [this] { toggle_browser(); };
}

// ---------------------------------------------------------------- lists

void Editor::refresh_folders() {
    {
        std::lock_guard guard(plugin.database->lock());
        folders_.clear();
        for (const auto& entry : plugin.database->presets()) folders_.push_back(entry.first);
    }
    folder_index_ = -1;
    folder_list_->set_items(folders_);
}

void Editor::show_folder(const std::string& folder) {
    std::vector<std::string> names;
    {
        std::lock_guard guard(plugin.database->lock());
        const FolderMap& index = plugin.database->presets();
        const auto found = index.find(folder);
        if (found == index.end()) return;
        names.assign(found->second.begin(), found->second.end());
    }
    as<DropdownWidget>(kPresetDropdown).set_items(names);
    preset_list_->set_items(names);
}

std::string Editor::preset_text() const {
    const auto& dropdown = as<DropdownWidget>(kPresetDropdown);
    if (!dropdown.override_text().empty()) return dropdown.override_text();
    const std::int32_t s = dropdown.selected();
    if (s < 0 || s >= static_cast<std::int32_t>(dropdown.item_count())) return {};
    return dropdown.item(static_cast<std::size_t>(s));
}

void Editor::update_label() {
    std::string name;
    bool modified = false;
    {
        std::lock_guard guard(plugin.command_lock());
        name = plugin.preset_name;
        modified = plugin.preset_modified;
    }
    auto& dropdown = as<DropdownWidget>(kPresetDropdown);
    const bool found = dropdown.find_item(name);   // also drops the override text
    if (!found) {
        // No stale choice stays behind the label.
        dropdown.select(-1);
        preset_list_->set_selected(-1);
    }
    if (modified) dropdown.set_override_text(name + "*");
    else if (name == kInitName) dropdown.set_override_text(kInitName);
    else if (!found) dropdown.set_override_text(name);
    if (found) preset_list_->set_selected(dropdown.selected());
}

void Editor::show_current() {
    std::string current;
    {
        std::lock_guard guard(plugin.command_lock());
        current = plugin.preset_folder;
    }
    const std::string selected = folder_index_ >= 0 ? folders_[static_cast<std::size_t>(folder_index_)] : std::string();
    if (selected != current) {
        auto shown = std::find(folders_.begin(), folders_.end(), current);
        if (shown == folders_.end()) shown = std::find(folders_.begin(), folders_.end(), "/");
        if (shown != folders_.end()) {
            folder_index_ = static_cast<int>(shown - folders_.begin());
            folder_list_->set_selected(folder_index_);
        }
        show_folder(shown != folders_.end() ? *shown : std::string("/"));
    }
    update_label();
}

void Editor::mark_modified() {
    if (plugin.preset_modified) return;
    plugin.preset_modified = true;
    as<DropdownWidget>(kPresetDropdown).set_override_text(plugin.preset_name + "*");
}

void Editor::load_selected() {
    const std::string label = preset_text();
    if (label.empty()) return;
    const std::string folder = folder_index_ >= 0 ? folders_[static_cast<std::size_t>(folder_index_)] : std::string();
    {
        std::lock_guard guard(plugin.command_lock());
        plugin.preset_folder = folder;
        plugin.preset_name = label;
    }
    load_preset(plugin, *this, folder, label);
}

void Editor::show_chosen_folder() {
    const std::int32_t chosen = folder_list_->selected();
    if (chosen < 0 || chosen >= static_cast<std::int32_t>(folders_.size())) return;
    folder_index_ = chosen;
    show_folder(folders_[static_cast<std::size_t>(chosen)]);
    update_label();
    ticks_to_library_check_ = 0;   // a folder just chosen is looked at on the next tick
}

void Editor::load_dropdown_choice() {
    preset_list_->set_selected(as<DropdownWidget>(kPresetDropdown).selected());
    load_selected();
}

void Editor::load_list_choice() {
    as<DropdownWidget>(kPresetDropdown).select(preset_list_->selected());
    load_selected();
}

// ---------------------------------------------------------------- the index changed

void Editor::refresh_browser() {
    refresh_folders();
    show_current();
}

void Editor::presets_changed() { index_changed_ = true; }

// The lists follow the index, keeping the folder the user is looking at
// (and where both lists were scrolled to) when it is still there.
void Editor::refresh_from_index() {
    const std::string chosen = folder_index_ >= 0 ? folders_[static_cast<std::size_t>(folder_index_)] : std::string();
    const std::int32_t folder_scroll = folder_list_->scroll(), preset_scroll = preset_list_->scroll();
    refresh_folders();
    const auto kept = std::find(folders_.begin(), folders_.end(), chosen);
    if (chosen.empty() || kept == folders_.end()) {
        show_current();
    } else {
        folder_index_ = static_cast<int>(kept - folders_.begin());
        folder_list_->set_scroll(folder_scroll);
        folder_list_->set_selected(folder_index_);
        show_folder(chosen);
        preset_list_->set_scroll(preset_scroll);
        update_label();
    }
    ticks_to_library_check_ = 0;
}

// ---------------------------------------------------------------- the overlay

bool Editor::browser_open() const { return overlay == containers_[static_cast<std::size_t>(Container::PresetBrowser)].get(); }

void Editor::toggle_browser() {
    if (browser_open()) {
        close_overlay();
        browser_opener_ = nullptr;
        return;
    }
    show_overlay(Container::PresetBrowser, control(kPresetDropdown));
    ticks_to_library_check_ = 0;
    check_library();
}

const std::string& Editor::browser_message() const { return browser_message_->text(); }

// Says on the browser's message line when the presets folder, or the folder
// being browsed, has vanished or cannot be read.
void Editor::check_library() {
    if (!browser_open()) {
        ticks_to_library_check_ = 0;
        return;
    }
    if (ticks_to_library_check_-- > 0) return;
    ticks_to_library_check_ = kLibraryCheckTicks;
    std::string message;
    if (const FolderProblem library = folder_problem(presets_folder()); !library.words.empty()) {
        message = "The preset library folder " + library.words + ".";
    } else if (folder_index_ >= 0) {
        const std::string& folder = folders_[static_cast<std::size_t>(folder_index_)];
        if (const FolderProblem problem = folder_problem(folder_path(folder)); !problem.words.empty())
            message = "Folder \"" + folder + "\" " + problem.words + "." +
                      (problem.gone ? " Choose Rescan in the menu to update the list." : "");
    }
    browser_message_->set_text(message);
}

// ---------------------------------------------------------------- the file browser

fs::path Editor::file_browser_path() const {
    std::lock_guard guard(plugin.command_lock());
    fs::path path = presets_folder();
    if (folder_index_ < 0) return path;
    const std::string& folder = folders_[static_cast<std::size_t>(folder_index_)];
    if (!folder.starts_with("/")) path /= brisk::path_of_utf8(folder);
    if (folder == plugin.preset_folder && plugin.preset_name != kInitName)
        if (const std::optional<fs::path> file = preset_path(folder, plugin.preset_name)) path = *file;
    return path;
}

void Editor::open_file_browser() { show_in_file_browser(file_browser_path()); }

} // namespace Morvane
