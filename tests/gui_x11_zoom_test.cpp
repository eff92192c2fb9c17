// The desktop's zoom as the editor reads it from a real X server: the
// settings manager's Xft/DPI before the root window's Xft.dpi resource.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/desktop_zoom.h"
#include "framework/gui/x11/system_zoom.h"
#include "gui_x11_host.h"
#include "private_x_server.h"

namespace {

// An XSETTINGS property holding one integer.
std::vector<std::uint8_t> xsettings_with(const std::string& name, std::int32_t value) {
    std::vector<std::uint8_t> b = {0, 0, 0, 0};   // little-endian
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(1, 4);   // serial
    put(1, 4);   // one setting
    b.push_back(0), b.push_back(0), put(static_cast<std::uint32_t>(name.size()), 2);
    // The header and the setting's fixed part take 16 bytes, so padding the whole buffer to a
    // multiple of four also pads the name: "Xft/DPI" ends at byte 23 and one zero brings it to 24.
    b.insert(b.end(), name.begin(), name.end());
    while (b.size() % 4) b.push_back(0);
    put(0, 4);   // last-change serial
    put(static_cast<std::uint32_t>(value), 4);
    return b;
}

// Two connections to a display of the fixture's own: the desktop's (a
// settings manager, xrdb) and the editor's, which reads.
class SystemZoom : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_DISPLAY();
        ASSERT_FALSE(server_.name().empty()) << "cannot start Xvfb for a display of the test's own";
        desktop_ = XOpenDisplay(server_.name().c_str());
        editor_ = XOpenDisplay(server_.name().c_str());
        ASSERT_TRUE(desktop_ && editor_) << "cannot connect to " << server_.name();
        root_ = RootWindow(desktop_, 0);
        // Atoms belong to the server, not to a connection, so these serve editor_ as well. The
        // suffix S0 is screen 0, the screen zoom() asks about.
        selection_ = XInternAtom(desktop_, "_XSETTINGS_S0", False);
        settings_ = XInternAtom(desktop_, "_XSETTINGS_SETTINGS", False);
        ASSERT_EQ(XGetSelectionOwner(desktop_, selection_), None) << "a fresh server has no settings manager";
        saved_resources_ = read_resources();
        resources_saved_ = true;
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so each handle is tested before
    // use.
    void TearDown() override {
        if (desktop_) {
            if (manager_ != None) XDestroyWindow(desktop_, manager_);
            if (saved_resources_) set_resources(*saved_resources_);
            else if (resources_saved_) XDeleteProperty(desktop_, root_, XA_RESOURCE_MANAGER);
            XCloseDisplay(desktop_);
        }
        if (editor_) XCloseDisplay(editor_);
    }

    // Gives nullopt when the property is absent or not of type STRING. The length limit counts
    // 32-bit units, so 0x40000 reads up to 1 MiB.
    std::optional<std::string> read_resources() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<std::string> text;
        if (XGetWindowProperty(desktop_, root_, XA_RESOURCE_MANAGER, 0, 0x40000, False, XA_STRING, &type, &format,
                               &count, &remaining, &data) == Success && data && type == XA_STRING)
            text = std::string(reinterpret_cast<const char*>(data), count);
        if (data) XFree(data);
        return text;
    }
    void set_resources(const std::string& text) {
        XChangeProperty(desktop_, root_, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        // Requests on two connections have no common order; waiting until the server has handled
        // this one lets the next read through editor_ see it.
        XSync(desktop_, False);
    }
    // A settings manager on screen 0 whose settings hold Xft/DPI.
    void run_manager(std::int32_t dpi_1024ths) {
        // The window is not mapped; it just holds the property and owns the selection. Its id
        // overwrites manager_, so an earlier manager has to be stopped first.
        manager_ = XCreateSimpleWindow(desktop_, root_, 0, 0, 1, 1, 0, 0, 0);
        const std::vector<std::uint8_t> data = xsettings_with("Xft/DPI", dpi_1024ths);
        XChangeProperty(desktop_, manager_, settings_, settings_, 8, PropModeReplace, data.data(),
                        static_cast<int>(data.size()));
        // Taken after the settings are stored, so a reader that finds the owner finds its settings
        // too.
        XSetSelectionOwner(desktop_, selection_, manager_, CurrentTime);
        XSync(desktop_, False);
        ASSERT_EQ(XGetSelectionOwner(editor_, selection_), manager_);
    }
    void stop_manager() {
        XDestroyWindow(desktop_, manager_);   // which gives up the selection
        // Keeps TearDown from destroying the window a second time, which would raise a BadWindow
        // error.
        manager_ = None;
        XSync(desktop_, False);
    }
    std::optional<std::int32_t> zoom() {
        const std::optional<qor::Scale> z = qor::x11::system_zoom(editor_, 0);
        return z ? std::optional(z->percent()) : std::nullopt;
    }

    gui_test::PrivateXServer server_;
    Display* desktop_ = nullptr;
    Display* editor_ = nullptr;
    ::Window root_ = None, manager_ = None;
    Atom selection_ = None, settings_ = None;
    std::optional<std::string> saved_resources_;
    // Tells "read, and there was none" from "not read yet", both of which leave saved_resources_
    // empty; TearDown deletes the property in the first case and leaves it alone in the second.
    bool resources_saved_ = false;
};

TEST_F(SystemZoom, TheRootWindowsXftDpiResourceGivesTheZoom) {
    // 144 / 96 = 1.5 gives 150; the dpiX line before it would give 100 if a prefix of the name
    // were enough to match.
    set_resources("Xcursor.size:\t24\nXft.dpiX:\t96\nXft.dpi:\t144\nXft.hinting:\t1\n");
    EXPECT_EQ(zoom(), 150);
    set_resources("Xft.dpi:\t192\n");
    EXPECT_EQ(zoom(), 200) << "read anew at every call, not kept from when the connection opened";
    set_resources("Xft.dpi:\t1.5x\n");
    EXPECT_EQ(zoom(), std::nullopt);
    XDeleteProperty(desktop_, root_, XA_RESOURCE_MANAGER);
    XSync(desktop_, False);
    EXPECT_EQ(zoom(), std::nullopt);
}

TEST_F(SystemZoom, TheSettingsManagersXftDpiComesBeforeTheResource) {
    set_resources("Xft.dpi:\t144\n");
    // The setting counts in 1/1024 dpi: 192 * 1024 is 192 dpi, twice 96.
    run_manager(192 * 1024);
    EXPECT_EQ(zoom(), 200);
    stop_manager();
    EXPECT_EQ(zoom(), 150) << "the manager is gone";
    run_manager(-1);   // a manager's "not set"
    EXPECT_EQ(zoom(), 150);
    stop_manager();
    // This is 120.5 dpi, and 120.5 / 96 is about 1.255, nearest to the 125 step.
    run_manager(120 * 1024 + 512);
    EXPECT_EQ(zoom(), 125);
    // The selection keeps its owner here, so the reader finds a manager window with no settings
    // property and has to go on to the resource.
    XDeleteProperty(desktop_, manager_, settings_);
    XSync(desktop_, False);
    EXPECT_EQ(zoom(), 150) << "a manager without settings";
}

// What the adapters read before an editor's window exists: a connection of
// its own to the display the host runs on.
TEST_F(SystemZoom, TheDesktopsZoomIsReadWithoutAWindowFromTheHostsDisplay) {
    const char* was = std::getenv("DISPLAY");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    const std::string saved = was ? was : "";
    setenv("DISPLAY", server_.name().c_str(), 1);
    set_resources("Xft.dpi:\t240\n");
    const std::optional<qor::Scale> read = qor::desktop_zoom();
    setenv("DISPLAY", "", 1);
    const std::optional<qor::Scale> without_display = qor::desktop_zoom();
    // Restored before the assertions, since a failing ASSERT_TRUE returns at once and would leave
    // DISPLAY changed for later tests in the process.
    if (was) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->percent(), 250);
    EXPECT_EQ(without_display, std::nullopt);
}

} // namespace
