#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/hosts/clap_host.h"
#include "tools/hosts/host_loop.h"
#include "tools/hosts/vst3_host.h"

namespace morvane_tool {

// A plug-in loaded through its real ABI whose editor a host embeds in an X11
// window and drives with its loop, whatever the plug-in's format.
class EditorSession {
public:
    virtual ~EditorSession() = default;

    // Loads a saved host state; false when the plug-in refuses it.
    virtual bool load_state(const std::vector<std::uint8_t>& bytes) = 0;
    virtual std::vector<std::uint8_t> save_state() = 0;
    // Opens the editor inside the X11 window parent; throws HostError.
    virtual void open_editor(unsigned long parent) = 0;
    // Harmless when the editor is not open.
    virtual void close_editor() = 0;
    virtual HostLoop& loop() = 0;
    // One turn of the host's main loop, with what a host does after it.
    virtual void turn(std::chrono::milliseconds max_wait) { loop().turn(max_wait); }
};

// CLAP: the library's first plug-in, its editor through "clap.gui".
class ClapEditorSession final : public EditorSession {
public:
    explicit ClapEditorSession(const std::string& path) : library(path), hosted(library) {}

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return hosted.load_state(bytes); }
    std::vector<std::uint8_t> save_state() override { return hosted.save_state(); }
    void open_editor(unsigned long parent) override { hosted.open_editor(parent); }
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
};

// VST3: the module's audio class, its view through createView("editor").
class Vst3EditorSession final : public EditorSession {
public:
    explicit Vst3EditorSession(const std::string& path) : module(path), instance(module, path) {}

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return instance.load_state(bytes); }
    std::vector<std::uint8_t> save_state() override { return instance.save_state(); }
    void open_editor(unsigned long parent) override { instance.open_editor(parent); }
    void close_editor() override { instance.close_editor(); }
    HostLoop& loop() override { return instance.loop; }

    Vst3Module module;
    Vst3Instance instance;
};

// format: "clap" or "vst3"; throws HostError.
std::unique_ptr<EditorSession> open_editor_session(const std::string& format, const std::string& path);

} // namespace morvane_tool
