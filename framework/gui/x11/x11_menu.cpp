// The popup menu of the X11 half: X11 has no native menus, so the menu is a
// drawn override-redirect window that holds the pointer (and, when it can,
// the keyboard) until the user chooses (a click on an entry, or the arrow
// keys and Return) or dismisses (a click outside, or Escape). It has no loop
// of its own: its events come through the window's dispatch like the
// editor's, so the host's loop runs on while it is open.
#include <cstdio>
#include <utility>

#include <X11/keysym.h>

#include "framework/gui/menu_face.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/window.h"
#include "framework/gui/x11/x11_window.h"

namespace qor::x11 {

namespace {

constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                             LeaveWindowMask | KeyPressMask | StructureNotifyMask;
constexpr unsigned kMenuPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask;
// Another client may hold the pointer for a moment: the menu tries again on
// each tick, about a second's worth of them.
constexpr int kGrabAttempts = 60;

bool is_click_button(unsigned button) { return button >= Button1 && button <= Button3; }

} // namespace

void X11Window::run_menu(std::span<const MenuEntry> entries, Point at, const void* owner, MenuChoice done) {
    if (menu_) {
        const std::weak_ptr<char> alive = alive_;
        if (!answer_menu(0) || alive.expired()) return;
    }
    if (!display_ || destroyed_ || entries.empty()) {
        if (done) done(0);
        return;
    }
    Menu& menu = menu_.emplace();
    menu.owner = owner;
    menu.done = std::move(done);
    menu.entries.assign(entries.begin(), entries.end());
    menu.scale = window_.scale();
    menu.size = menu_face::size(toolkit_font(menu.scale), menu.entries);
    menu.device = menu.scale.to_device(menu.size);
    menu.pixels.resize(static_cast<std::size_t>(menu.device.width) * menu.device.height);
    const Rect place = menu_face::place(to_screen(at), menu.device, screen_rect());
    menu.window = create_popup(place, kMenuEvents, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    menu.image = create_image(menu.pixels.data(), menu.device);   // drawn on its first Expose
    // An override-redirect window is viewable as soon as the server maps
    // it, so the grab can follow at once; the press that opened the menu
    // holds the pointer for this connection, which takes it over.
    XMapRaised(display_, menu.window);
    grab_for_menu();
}

void X11Window::cancel_menu(const void* owner) {
    if (menu_ && menu_->owner == owner) close_menu();
}

bool X11Window::grab_for_menu() {
    Menu& menu = *menu_;
    ++menu.grab_attempts;
    menu.grabbed = XGrabPointer(display_, menu.window, False, kMenuPointerEvents, GrabModeAsync, GrabModeAsync, None,
                                None, CurrentTime) == GrabSuccess;
    if (menu.grabbed) {
        menu.keyboard =
            XGrabKeyboard(display_, menu.window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        XFlush(display_);
        return true;
    }
    if (menu.grab_attempts < kGrabAttempts) return true;
    std::fputs("The popup menu could not take the pointer\n", stderr);
    return answer_menu(0);
}

X11Window::MenuChoice X11Window::close_menu() {
    if (!menu_) return {};
    Menu& menu = *menu_;
    MenuChoice done = std::move(menu.done);
    destroy_image(menu.image);
    if (display_) {
        if (menu.keyboard) XUngrabKeyboard(display_, CurrentTime);
        if (menu.grabbed) XUngrabPointer(display_, CurrentTime);
        XDestroyWindow(display_, menu.window);
        XFlush(display_);
    }
    menu_.reset();
    return done;
}

bool X11Window::answer_menu(int result) {
    const MenuChoice done = close_menu();
    if (!done) return true;
    const std::weak_ptr<char> alive = alive_;
    done(result);
    return !alive.expired();
}

void X11Window::draw_menu() {
    Menu& menu = *menu_;
    menu_face::draw({menu.pixels.data(), menu.device.width, menu.device.height, menu.device.width, menu.scale, {}},
                    toolkit_font(menu.scale), menu.entries, menu.hover);
    XPutImage(display_, menu.window, gc_, menu.image, 0, 0, 0, 0, static_cast<unsigned>(menu.device.width),
              static_cast<unsigned>(menu.device.height));
    XFlush(display_);
}

void X11Window::handle_menu(const XEvent& event) {
    Menu& menu = *menu_;
    // The menu's pixels are device pixels; its entries lie at layout positions.
    const auto entry_at = [&](int x, int y) {
        const Point p = menu.scale.to_layout(Point{x, y});
        return menu_face::entry_at(menu.entries, menu.size, p.x, p.y);
    };
    const auto set_hover = [&](int hover) {
        if (hover == menu.hover) return;
        menu.hover = hover;
        draw_menu();
    };
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) draw_menu();
        break;
    case MotionNotify:
        menu.moved = true;
        set_hover(entry_at(event.xmotion.x, event.xmotion.y));
        break;
    case LeaveNotify:
        set_hover(-1);
        break;
    case ButtonPress: {
        if (!is_click_button(event.xbutton.button)) break;
        const XButtonEvent& b = event.xbutton;
        if (b.x >= 0 && b.y >= 0 && b.x < menu.device.width && b.y < menu.device.height)
            menu.pressed_inside = true;
        else
            menu.dismissing = true;
        break;
    }
    case ButtonRelease: {
        if (!is_click_button(event.xbutton.button)) break;
        // The release of a dismissing click ends here, not in the editor.
        if (menu.dismissing) {
            answer_menu(0);
            break;
        }
        const int chosen = entry_at(event.xbutton.x, event.xbutton.y);
        // The release of the press that opened the menu chooses only once
        // the pointer has moved.
        if (chosen >= 0 && (menu.pressed_inside || menu.moved)) {
            answer_menu(chosen + 1);
            break;
        }
        menu.pressed_inside = false;
        break;
    }
    case KeyPress: {
        const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
        if (key == XK_Escape)
            answer_menu(0);
        else if ((key == XK_Return || key == XK_KP_Enter) && menu.hover >= 0)
            answer_menu(menu.hover + 1);
        else if (key == XK_Down || key == XK_Up)
            set_hover(menu_face::next_entry(menu.entries, menu.hover, key == XK_Down ? 1 : -1));
        break;
    }
    default:
        break;
    }
}

} // namespace qor::x11
