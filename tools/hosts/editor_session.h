#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/scale.h"

#include "tools/hosts/clap_host.h"
#include "tools/hosts/host_loop.h"
#include "tools/hosts/vst3_host.h"

namespace morvane_tool {

// A plug-in loaded through its real ABI whose editor a host embeds in an X11
// window and drives with its loop, whatever the plug-in's format. The host
// agrees to every size the plug-in asks for (its window follows the
// editor's zoom menu); sizes are the editor's device pixels.
class EditorSession {
public:
    virtual ~EditorSession() = default;

    // Loads a saved host state; false when the plug-in refuses it.
    virtual bool load_state(const std::vector<std::uint8_t>& bytes) = 0;
    virtual std::vector<std::uint8_t> save_state() = 0;
    // Opens the editor inside the X11 window parent, telling it the host's
    // zoom first when there is one; throws HostError.
    virtual void open_editor(unsigned long parent, std::optional<qor::Scale> zoom = std::nullopt) = 0;
    // The open editor's size, as the plug-in gives it (nothing when it does not).
    virtual std::optional<qor::Size> editor_size() = 0;
    // Resizes the open editor as a host does; false when the plug-in refuses.
    virtual bool set_editor_size(qor::Size size) = 0;
    // The size the plug-in last asked for since the last call, if it asked.
    virtual std::optional<qor::Size> take_resize_request() = 0;
    // Harmless when the editor is not open.
    virtual void close_editor() = 0;
    virtual HostLoop& loop() = 0;
    // One turn of the host's main loop, with what a host does after it.
    virtual void turn(std::chrono::milliseconds max_wait) { loop().turn(max_wait); }
};

// CLAP: the library's first plug-in, its editor through "clap.gui".
class ClapEditorSession final : public EditorSession {
public:
    explicit ClapEditorSession(const std::string& path) : library(path), hosted(library) {
        hosted.accept_resizes = true;
    }

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return hosted.load_state(bytes); }
    std::vector<std::uint8_t> save_state() override { return hosted.save_state(); }
    void open_editor(unsigned long parent, std::optional<qor::Scale> zoom = std::nullopt) override {
        hosted.open_editor(parent, zoom ? std::optional<double>(zoom->factor()) : std::nullopt);
    }
    std::optional<qor::Size> editor_size() override;
    bool set_editor_size(qor::Size size) override;
    std::optional<qor::Size> take_resize_request() override;
    void close_editor() override { hosted.close_editor(); }
    HostLoop& loop() override { return hosted.loop; }
    // Nothing processes here, so the host flushes the parameters the editor
    // changed when the plug-in asks, as a host does while it is stopped.
    void turn(std::chrono::milliseconds max_wait) override {
        hosted.loop.turn(max_wait);
        hosted.flush_if_requested();
    }

    ClapLibrary library;
    HostedPlugin hosted;

private:
    std::size_t requests_seen_ = 0;
};

// VST3: the module's audio class, its view through createView("editor").
class Vst3EditorSession final : public EditorSession {
public:
    explicit Vst3EditorSession(const std::string& path) : module(path), instance(module, path) {
        instance.frame.accept_resizes = true;
    }

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return instance.load_state(bytes); }
    std::vector<std::uint8_t> save_state() override { return instance.save_state(); }
    void open_editor(unsigned long parent, std::optional<qor::Scale> zoom = std::nullopt) override {
        instance.open_editor(parent, zoom ? std::optional<double>(zoom->factor()) : std::nullopt);
    }
    std::optional<qor::Size> editor_size() override;
    bool set_editor_size(qor::Size size) override;
    std::optional<qor::Size> take_resize_request() override;
    void close_editor() override { instance.close_editor(); }
    HostLoop& loop() override { return instance.loop; }

    Vst3Module module;
    Vst3Instance instance;

private:
    int requests_seen_ = 0;
};

// format: "clap" or "vst3"; throws HostError.
std::unique_ptr<EditorSession> open_editor_session(const std::string& format, const std::string& path);

} // namespace morvane_tool
