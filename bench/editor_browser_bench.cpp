// The preset browser on a large library: 5,000 presets in 200 folders (one
// of them holding 1,020), in a private library of this process. Opening the
// browser (the folder list from the index, the current preset's folder and
// label, the first paint of the overlay), and one wheel step of the big
// folder's preset list with its repaint.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/null_host.h"
#include "presets/preset_locations.h"

namespace {

using Id = Morvane::ControlId;

namespace fs = std::filesystem;

constexpr int kFolders = 200, kPresets = 5000, kBigFolderPresets = 1020;
constexpr int kSmallFolderPresets = (kPresets - kBigFolderPresets) / (kFolders - 1);
static_assert(kBigFolderPresets + kSmallFolderPresets * (kFolders - 1) == kPresets);

fs::path test_root() {
    static const fs::path root = fs::temp_directory_path() / ("morvane-browser-bench-" + std::to_string(::getpid()));
    return root;
}
// Before anything asks where the library is.
const bool kDataHomeSet = [] {
    ::setenv("XDG_DATA_HOME", (test_root() / "data").c_str(), 1);
    return true;
}();

std::string folder_name(int f) {
    char name[32];
    std::snprintf(name, sizeof name, "Folder %03d", f);
    return name;
}

// The library on disk, once; the scan only looks at names.
void make_library() {
    static std::once_flag made;
    std::call_once(made, [] {
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = Morvane::presets_folder() / folder_name(f);
            fs::create_directories(folder);
            const int count = f == 0 ? kBigFolderPresets : kSmallFolderPresets;
            for (int p = 0; p < count; ++p) std::ofstream(folder / ("Preset " + std::to_string(p) + ".owp"));
        }
        std::atexit([] { fs::remove_all(test_root()); });
    });
}

// A plug-in whose current preset lives in `folder`, its editor caught up with the library.
struct BrowserBench {
    explicit BrowserBench(int folder) : plugin(host) {
        make_library();
        plugin.database->rescan_filesystem();
        plugin.database->wait_for_scan();
        {
            std::lock_guard lock(plugin.command_lock());
            plugin.preset_folder = folder_name(folder);
            plugin.preset_name = "Preset 3";
        }
        editor = std::make_unique<Morvane::Editor>(plugin);
        editor->refresh_all();
        editor->paint(editor->take_dirty());
    }

    qor::NullHost host;
    Morvane::Plugin plugin;
    std::unique_ptr<Morvane::Editor> editor;
};

void BM_BrowserOpenOnLargeLibrary(benchmark::State& state) {
    BrowserBench b(7);
    Morvane::Editor& editor = *b.editor;
    for (auto _ : state) {
        editor.refresh_folders();
        editor.show_current();
        editor.toggle_browser();
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
        editor.toggle_browser();
        editor.paint(editor.take_dirty());
    }
}
BENCHMARK(BM_BrowserOpenOnLargeLibrary)->Unit(benchmark::kMillisecond);

// The big folder's list, 1,020 names in 4 columns of 20: a notch moves it
// by a column; it runs to its end and back.
void BM_BrowserPresetListWheelStep(benchmark::State& state) {
    BrowserBench b(0);
    Morvane::Editor& editor = *b.editor;
    editor.toggle_browser();
    editor.paint(editor.take_dirty());
    const qor::Control& list = *editor.control(Id::PresetList);
    const qor::Point at = list.to_window(list.width() / 2, list.height() / 2);
    constexpr int kSteps = kBigFolderPresets / 20 - 4;
    int position = 0, direction = -1;
    for (auto _ : state) {
        editor.wheel(at.x, at.y, 120 * direction, 0);
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
        position -= direction;
        if (position == 0 || position == kSteps) direction = -direction;
    }
}
BENCHMARK(BM_BrowserPresetListWheelStep)->Unit(benchmark::kMicrosecond);

} // namespace
