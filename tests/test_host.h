#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "core/plugin.h"
#include "framework/host.h"
#include "platform/float_control.h"

namespace morvane_test {

// A host that records what the plug-in asks of it.
class FakeHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override { ++edits; }
    qor::TransportInfo transport() override {
        control_word_in_process = platform::ScopedFlushToZero::control_word();
        return transport_info;
    }
    void mark_dirty() override {}
    void values_changed() override {}

    qor::TransportInfo transport_info;
    std::atomic<int> edits{0};
    std::uint32_t control_word_in_process = 0;
};

// A stereo output of up to 4096 frames for Plugin::process.
template <class T = float> struct StereoOut {
    std::vector<T> left = std::vector<T>(4096), right = std::vector<T>(4096);
    std::array<T*, 2> channels{left.data(), right.data()};
    qor::AudioBus<T> bus{false, channels.data(), 2};

    void render(Morvane::Plugin& plugin, std::uint32_t frames) {
        plugin.process<T>({}, std::span<qor::AudioBus<T>>(&bus, 1), frames);
    }
};

// A plug-in as an adapter sets it up: constructed, every setting pushed to
// the engine, activated.
struct PluginFixture {
    FakeHost host;
    std::unique_ptr<Morvane::Plugin> plugin;
    StereoOut<float> out;

    explicit PluginFixture(double rate = 48000.0) : plugin(std::make_unique<Morvane::Plugin>(host)) {
        plugin->push_all_settings();
        plugin->set_sample_rate(rate);
        plugin->reset();
        out.render(*plugin, 16);   // applies what the set-up queued
    }
    Morvane::Plugin& p() { return *plugin; }
    const Morvane::SynthSettings& engine() { return plugin->synth.settings(); }
    // The engine's wave slot; level 0 of the table it plays holds every harmonic.
    const Morvane::WavetableSlot& table(int slot) { return plugin->synth.shared().slots[slot]; }
    void block(std::uint32_t frames = 16) { out.render(*plugin, frames); }
};

} // namespace morvane_test
