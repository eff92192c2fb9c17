#pragma once

// The editor window's part in the XEmbed protocol (freedesktop.org,
// version 0), which VST3's X11 embedding asks of a plug-in's child window and
// which embedders such as GtkSocket (Ardour), JUCE's XEmbedComponent and the
// VST3 SDK's editorhost speak: the _XEMBED_INFO property on the window, and
// the embedder's _XEMBED client messages read into what they tell the
// editor. Hosts that do not speak it (Qtractor and REAPER, for instance)
// send nothing and are not affected. Runs on the window's thread; only the
// X11 sources and tests include this header.
//
// The window maps itself, as hosts that do not speak XEmbed expect. Its
// _XEMBED_INFO starts without XEMBED_MAPPED: the SDK's editorhost reads the
// flags when the window appears, maps it itself and refuses a window that
// says it is mapped already, and GtkSocket and JUCE, which map a child by
// that flag, leave one alone that maps itself. Once an embedder has sent
// XEMBED_EMBEDDED_NOTIFY (it has read the first flags), the flag is set to
// what is true, mapped: embedders that track it (JUCE) then know to unmap the
// window before they take it out of their own, instead of leaving it
// mapped on the desktop for a moment.

#include <X11/Xlib.h>

namespace qor::x11 {

class XEmbedClient {
public:
    static constexpr long kVersion = 0;
    static constexpr long kMapped = 1L << 0;   // XEMBED_MAPPED

    // What an embedder's message tells the editor.
    enum class Message {
        none,         // not an XEmbed message for this window, or one the editor has no use for
        embedded,     // XEMBED_EMBEDDED_NOTIFY: an embedder holds the window now
        activated,    // XEMBED_WINDOW_ACTIVATE: the embedder's top-level window became active
        deactivated,  // XEMBED_WINDOW_DEACTIVATE
        focus_in,     // XEMBED_FOCUS_IN: keys go to the window (forwarded by the embedder)
        focus_out,    // XEMBED_FOCUS_OUT
    };

    // Learns the protocol's atoms on the connection, before the window is
    // made: asking the server for them waits for its answer, which would let
    // the window appear before it carries _XEMBED_INFO.
    void prepare(Display* display);
    // Puts _XEMBED_INFO on the window just made, in the same batch of
    // requests: embedders read it as soon as they see the window appear.
    void start(::Window window);
    void stop();

    // Reads a client message; for XEMBED_EMBEDDED_NOTIFY it also sets
    // XEMBED_MAPPED (see above).
    Message read(const XClientMessageEvent& event);

    // The embedder's window (0 while none has announced itself), the
    // protocol version both speak, and whether its top-level is active.
    ::Window embedder() const { return embedder_; }
    long version() const { return version_; }
    bool active() const { return active_; }

private:
    void write_info(long flags);

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom info_atom_ = 0;
    Atom message_atom_ = 0;
    ::Window embedder_ = 0;
    long version_ = kVersion;
    bool active_ = false;
    long flags_ = 0;
};

} // namespace qor::x11
