/*
 * Publishes a version and flags property on a window and turns the embedder's client messages into
 * Message values. prepare must run before start, which uses its display and atoms. read then
 * updates the embedder, version and active state, while focus messages change nothing here. After
 * stop, read returns none until both have run again.
 */
#include "framework/gui/x11/xembed_client.h"

#include <algorithm>

namespace qor::x11 {

namespace {

// The protocol's message numbers (data.l[1] of an _XEMBED client message).
enum : long {
    kEmbeddedNotify = 0,
    kWindowActivate = 1,
    kWindowDeactivate = 2,
    kFocusIn = 4,
    kFocusOut = 5,
};

} // namespace

void XEmbedClient::prepare(Display* display) {
    display_ = display;
    info_atom_ = XInternAtom(display, "_XEMBED_INFO", False);
    message_atom_ = XInternAtom(display, "_XEMBED", False);
}

void XEmbedClient::start(::Window window) {
    window_ = window;
    embedder_ = 0;
    version_ = kVersion;
    active_ = false;
    write_info(0);
}

void XEmbedClient::stop() {
    display_ = nullptr;
    window_ = 0;
    embedder_ = 0;
    active_ = false;
    flags_ = 0;
}

void XEmbedClient::write_info(long flags) {
    flags_ = flags;
    // Format 32 properties travel as longs in Xlib, whatever their width on the wire.
    const long info[2] = {kVersion, flags};
    XChangeProperty(display_, window_, info_atom_, info_atom_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
}

XEmbedClient::Message XEmbedClient::read(const XClientMessageEvent& e) {
    // data.l is only meaningful in format 32, so this check precedes the switch.
    if (!display_ || !window_ || e.window != window_ || e.message_type != message_atom_ || e.format != 32) return Message::none;
    switch (e.data.l[1]) {
    case kEmbeddedNotify:
        embedder_ = static_cast<::Window>(e.data.l[3]);
        // With kVersion 0, an offered 1 or -1 becomes 0.
        version_ = std::clamp(e.data.l[4], 0L, kVersion);
        // A repeated notify finds kMapped set and writes nothing.
        if (!(flags_ & kMapped)) {
            write_info(flags_ | kMapped);
            // No reply is awaited here, so the change could otherwise linger in Xlib's output
            // buffer.
            XFlush(display_);
        }
        return Message::embedded;
    case kWindowActivate:
        active_ = true;
        return Message::activated;
    case kWindowDeactivate:
        active_ = false;
        return Message::deactivated;
    case kFocusIn:
        return Message::focus_in;
    case kFocusOut:
        return Message::focus_out;
    default:
        return Message::none;
    }
}

} // namespace qor::x11
