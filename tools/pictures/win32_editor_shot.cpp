// win32_editor_shot: loads the plug-in DLL as a CLAP host does, opens its
// editor in a window of its own, lets the editor's timer run for a moment,
// and writes what the window shows into a PNG file, so that the Windows
// editor can be looked at (under Wine, on its X display).
//
//     win32_editor_shot PLUGIN.clap OUT.png [X Y]
//
// With a window point X Y the left button is pressed there and held, so the
// control's tooltip shows; the picture then covers the tooltip too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/plugin-factory.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// A host that offers nothing: the editor needs no host extension on Windows.
const void* host_extension(const clap_host_t*, const char*) { return nullptr; }
void host_request(const clap_host_t*) {}

const clap_host_t kHost{CLAP_VERSION_INIT, nullptr, "win32_editor_shot", "Morvane3", "", "1",
                        host_extension,    host_request, host_request, host_request};

LRESULT CALLBACK frame_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Runs the message loop for about ms milliseconds.
void run_messages(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// The screen's pixels in a rectangle, as RGB rows top first.
std::vector<unsigned char> grab(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return rgb;
}

int fail(const char* what) {
    std::fprintf(stderr, "win32_editor_shot: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return fail("usage: win32_editor_shot PLUGIN.clap OUT.png [X Y]");
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) return fail("cannot load the plug-in");
    const auto* entry = reinterpret_cast<const clap_plugin_entry_t*>(GetProcAddress(library, "clap_entry"));
    if (!entry || !entry->init(argv[1])) return fail("no clap_entry");
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin_descriptor_t* descriptor = factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
    const clap_plugin_t* plugin = descriptor ? factory->create_plugin(factory, &kHost, descriptor->id) : nullptr;
    if (!plugin || !plugin->init(plugin)) return fail("cannot create the plug-in");
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    if (!gui || !gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false)) return fail("no Win32 editor");
    std::uint32_t width = 0, height = 0;
    if (!gui->create(plugin, CLAP_WINDOW_API_WIN32, false) || !gui->get_size(plugin, &width, &height))
        return fail("cannot create the editor");

    WNDCLASSW frame_class{};
    frame_class.lpfnWndProc = frame_procedure;
    frame_class.hInstance = GetModuleHandleW(nullptr);
    frame_class.lpszClassName = L"EditorShotFrame";
    RegisterClassW(&frame_class);
    HWND frame = CreateWindowExW(0, L"EditorShotFrame", L"Morvane3", WS_POPUP | WS_VISIBLE, 0, 0,
                                 static_cast<int>(width), static_cast<int>(height), nullptr, nullptr,
                                 frame_class.hInstance, nullptr);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = frame;
    if (!gui->set_parent(plugin, &window) || !gui->show(plugin)) return fail("cannot open the editor");
    HWND editor = GetWindow(frame, GW_CHILD);
    run_messages(500);

    RECT area{};
    GetWindowRect(editor ? editor : frame, &area);
    if (argc == 5) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        run_messages(300);
        // The tooltip may reach below the editor: the picture takes it in.
        area.bottom += 40;
    }
    const std::vector<unsigned char> rgb = grab(area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    const bool written = stbi_write_png(argv[2], w, h, 3, rgb.data(), w * 3) != 0;
    if (argc == 5) SendMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(std::atoi(argv[3]), std::atoi(argv[4])));

    gui->destroy(plugin);
    DestroyWindow(frame);
    plugin->destroy(plugin);
    entry->deinit();
    FreeLibrary(library);
    if (!written) return fail("cannot write the PNG file");
    std::printf("%s: %d x %d\n", argv[2], w, h);
    return 0;
}
