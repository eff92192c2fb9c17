// The preset browser of the real plug-in library, in both formats, through
// XTEST on a private library: the preset dropdown opens the browser, a
// folder and a preset clicked there load that preset (the state the host
// saves is the preset's, and the host hears of it), the dropdown's arrows
// step through the folder, and the save button saves through the desktop's
// dialog into the library, where the list then holds the new name.
//
// They run on the test display one at a time, as they move its one pointer.
// The layout first: Xlib's macros (None) would reach into it.
#include "editor/layout_table.h"

#include "editor_user_fixture.h"
#include "fake_desktop.h"
#include "framework/chunk/state_chunk.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace editor_host_test {
namespace {

namespace fs = std::filesystem;

// The library of the plug-in the user's fixture starts.
fs::path test_root() { return user_test_root(); }
fs::path presets_folder() { return test_root() / "data" / "morvane" / "presets"; }

constexpr std::uint32_t kCutoffKey = 46;   // "Filter1 Cutoff", in Hz
// The example library: folder, name and the cutoff that tells the presets apart.
struct Preset {
    const char* folder;
    const char* name;
    float cutoff;
};
constexpr Preset kLibrary[] = {{"Bass", "Growl", 300.0f}, {"Bass", "Sub", 600.0f}, {"Leads", "Saw", 1200.0f}};

// Window points of the browser: its lists' cells (the folder list holds
// "/", "Bass", "Leads"), the dropdown's body and arrows, the save button.
constexpr qor::Point kBrowser{93, 60};
qor::Point folder_cell(int index) { return {kBrowser.x + 30, kBrowser.y + 30 + 20 * index}; }
qor::Point preset_cell(int index) { return {kBrowser.x + 210, kBrowser.y + 30 + 20 * index}; }
constexpr qor::Point kDropdownBody{500, 23}, kPrevious{600, 23}, kNext{616, 23}, kSaveButton{642, 23};

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorBrowserUser : public EditorUser {
protected:
    void prepare() override { make_library(); }
    void TearDown() override {
        EditorUser::TearDown();
        fs::remove_all(test_root());
    }

    // The presets are the initial sound with cutoffs of their own, written
    // by the morvane tool, and indexed before the plug-in starts.
    void make_library() {
        fs::remove_all(test_root());
        fs::create_directories(presets_folder());
        const fs::path init = test_root() / "init.owp";
        ASSERT_EQ(std::system(("'" MORVANE_TOOL_PATH "' preset init '" + init.string() + "' >/dev/null").c_str()), 0);
        const std::vector<std::uint8_t> bytes = read_file(init);
        for (const Preset& p : kLibrary) {
            qor::SpanSource in(bytes);
            qor::StateMap state = qor::chunk::read_state_chunk(in);
            state.values[kCutoffKey] = p.cutoff;
            std::vector<std::uint8_t> out;
            qor::VectorOutputStream stream(out);
            qor::chunk::write_state_chunk(stream, state);
            fs::create_directories(presets_folder() / p.folder);
            std::ofstream(presets_folder() / p.folder / (std::string(p.name) + ".owp"), std::ios::binary)
                .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        }
        ASSERT_EQ(std::system(("'" MORVANE_TOOL_PATH "' presets rescan >/dev/null 2>&1")), 0);
    }

    // The preset the host's saved state names ("folder/name", the start of
    // its blob), and its cutoff.
    struct Saved {
        std::string preset;
        float cutoff = 0.0f;
    };
    Saved saved() {
        const std::vector<std::uint8_t> bytes = session->save_state();
        qor::SpanSource in(bytes);
        const qor::StateMap state = qor::chunk::read_state_chunk(in);
        Saved s;
        if (state.values.count(kCutoffKey)) s.cutoff = state.values.at(kCutoffKey);
        if (state.blob.size() >= 4) {
            std::uint32_t length = 0;
            std::memcpy(&length, state.blob.data(), 4);
            if (length <= state.blob.size() - 4) s.preset.assign(state.blob.begin() + 4, state.blob.begin() + 4 + length);
        }
        return s;
    }
    void expect_loaded(const char* what, const std::string& preset, float cutoff, int marks_before) {
        SCOPED_TRACE(what);
        const Saved s = saved();
        EXPECT_EQ(s.preset, preset);
        EXPECT_NEAR(s.cutoff, cutoff, cutoff * 1e-3f);
        EXPECT_GT(dirty_marks(), marks_before) << "the host hears of the load";
    }
};

TEST_P(EditorBrowserUser, BrowsesLoadsStepsAndSavesIntoTheLibrary) {
    fake_desktop::Programs desktop(test_root() / "bin");
    ASSERT_EQ(saved().preset, "//INIT");

    click(kDropdownBody);   // opens the browser
    click(folder_cell(1));  // "Bass"
    int marks = dirty_marks();
    click(preset_cell(1));  // "Sub"
    expect_loaded("a preset clicked in the list", "Bass/Sub", 600.0f, marks);

    marks = dirty_marks();
    click(kNext);
    expect_loaded("next wraps to the first", "Bass/Growl", 300.0f, marks);
    marks = dirty_marks();
    click(kPrevious);
    expect_loaded("previous wraps to the last", "Bass/Sub", 600.0f, marks);

    // The fake dialog answers "Sub Copy" in the proposed folder.
    click(kSaveButton);
    EXPECT_TRUE(fs::exists(presets_folder() / "Bass" / "Sub Copy.owp"));
    EXPECT_EQ(saved().preset, "Bass/Sub Copy");
    // The press on the save button closed the browser. Its list now holds
    // Growl, Sub, Sub Copy: the third cell loads the new preset.
    click(kDropdownBody);
    click(preset_cell(0));
    marks = dirty_marks();
    click(preset_cell(2));
    expect_loaded("the saved preset, from the list", "Bass/Sub Copy", 600.0f, marks);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorBrowserUser, ::testing::Values("clap", "vst3"), seat_name);

} // namespace
} // namespace editor_host_test
