// The popup menu of the X11 half: X11 has no native menus, so the menu is a
// drawn override-redirect window that holds the pointer (and, when it can,
// the keyboard) and runs its own loop on the window's connection until the
// user chooses (a click on an entry, or the arrow keys and Return) or
// dismisses (a click outside, or Escape).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <poll.h>

#include <X11/keysym.h>

#include "framework/gui/menu_face.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/x11/x11_window.h"

namespace qor::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                             LeaveWindowMask | KeyPressMask | StructureNotifyMask;
constexpr unsigned kMenuPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
constexpr milliseconds kTick{16};            // the editor keeps repainting meanwhile
constexpr milliseconds kMapTimeout{2000};    // the server shows an override-redirect window at once
constexpr milliseconds kGrabTimeout{1000};   // another client may hold the pointer for a moment

bool is_click_button(unsigned button) { return button >= Button1 && button <= Button3; }

} // namespace

int X11Window::run_menu(std::span<const MenuEntry> entries, Point at) {
    if (!display_ || destroyed_ || entries.empty()) return 0;
    const BitmapFont& font = toolkit_font();
    const Size size = menu_face::size(font, entries);
    const Rect place = menu_face::place(to_screen(at), size, screen_rect());
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    const Canvas canvas{pixels.data(), size.width, size.height, size.width};
    int hover = -1;
    menu_face::draw(canvas, font, entries, hover);

    const ::Window menu = create_popup(place, kMenuEvents, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    XImage* image = create_image(pixels.data(), size);
    auto put = [&] {
        XPutImage(display_, menu, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
        XFlush(display_);
    };
    XMapRaised(display_, menu);
    XFlush(display_);

    const Clock::time_point opened = Clock::now();
    Clock::time_point next_tick = opened + kTick;
    bool mapped = false, grabbed = false, keyboard = false;
    bool pressed_inside = false;   // a press began inside the menu
    bool moved = false;            // the pointer moved since the menu opened
    bool dismissing = false;       // a press outside: close on its release
    bool done = false;
    int result = 0;

    while (!done && display_) {
        while (!done && display_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.xany.window != menu) {
                handle(event);   // the editor repaints and keeps its state meanwhile
                continue;
            }
            switch (event.type) {
            case MapNotify:
                mapped = true;
                break;
            case Expose:
                if (event.xexpose.count == 0) put();
                break;
            case MotionNotify:
            case LeaveNotify: {
                moved = moved || event.type == MotionNotify;
                const int now = event.type == MotionNotify
                                    ? menu_face::entry_at(entries, size, event.xmotion.x, event.xmotion.y)
                                    : -1;
                if (now != hover) {
                    hover = now;
                    menu_face::draw(canvas, font, entries, hover);
                    put();
                }
                break;
            }
            case ButtonPress: {
                if (!is_click_button(event.xbutton.button)) break;
                const XButtonEvent& b = event.xbutton;
                if (b.x >= 0 && b.y >= 0 && b.x < size.width && b.y < size.height)
                    pressed_inside = true;
                else
                    dismissing = true;
                break;
            }
            case ButtonRelease: {
                if (!is_click_button(event.xbutton.button)) break;
                if (dismissing) {
                    done = true;   // the release of the dismissing click ends here, not in the editor
                    break;
                }
                const int chosen = menu_face::entry_at(entries, size, event.xbutton.x, event.xbutton.y);
                if (chosen >= 0 && (pressed_inside || moved)) {
                    result = chosen + 1;
                    done = true;
                }
                pressed_inside = false;
                break;
            }
            case KeyPress: {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Escape) {
                    done = true;
                } else if ((key == XK_Return || key == XK_KP_Enter) && hover >= 0) {
                    result = hover + 1;
                    done = true;
                } else if (key == XK_Down || key == XK_Up) {
                    hover = menu_face::next_entry(entries, hover, key == XK_Down ? 1 : -1);
                    menu_face::draw(canvas, font, entries, hover);
                    put();
                }
                break;
            }
            default:
                break;
            }
        }
        if (done || !display_) break;

        if (mapped && !grabbed) {
            grabbed = XGrabPointer(display_, menu, False, kMenuPointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                   CurrentTime) == GrabSuccess;
            if (grabbed)
                keyboard = XGrabKeyboard(display_, menu, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        }
        const Clock::time_point now = Clock::now();
        if ((!mapped && now - opened > kMapTimeout) || (mapped && !grabbed && now - opened > kGrabTimeout)) {
            std::fputs("The popup menu could not take the pointer\n", stderr);
            break;
        }
        if (now >= next_tick) {
            flush_dirty();
            next_tick = now + kTick;
        }
        if (XPending(display_) > 0) continue;
        const auto wait = std::chrono::duration_cast<milliseconds>(next_tick - Clock::now()).count();
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::clamp<long long>(grabbed || !mapped ? wait : 10, 0, kTick.count())));
    }

    destroy_image(image);
    if (display_) {
        if (keyboard) XUngrabKeyboard(display_, CurrentTime);
        if (grabbed) XUngrabPointer(display_, CurrentTime);
        XDestroyWindow(display_, menu);
        XFlush(display_);
    }
    return result;
}

} // namespace qor::x11
