#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "framework/chunk/state_map.h"
#include "framework/host.h"
#include "framework/params/parameter.h"
#include "platform/exclusive_lock.h"

namespace morvane_test {

// A plug-in for the adapters whose every operation throws, once told to, as
// a failed allocation inside the core would. The state calls throw while
// they hold command_lock, so a test sees whether the lock was let go.
struct FailingPlugin {
    explicit FailingPlugin(qor::IHost&) {}

    std::span<qor::Parameter* const> parameters() const { return params; }
    void push_event(const qor::Event&) { fail(); }
    void clear_events() {}
    void apply(std::uint32_t) { fail(); }
    void queue_key(std::uint32_t) { fail(); }
    void apply_pending() { fail(); }
    const std::vector<std::uint32_t>& edited_keys() const { return edited; }
    void set_sample_rate(double) { fail(); }
    void reset() { fail(); }
    void push_all_settings() {}
    void collect_state(qor::StateMap&, bool) { fail(); }
    void apply_state(const qor::StateMap&, bool) { fail(); }
    platform::ExclusiveLock& command_lock() { return lock; }
    template <class T>
    void process(std::span<const qor::AudioBus<T>>, std::span<qor::AudioBus<T>>, std::uint32_t) {
        fail();
    }

    void fail() const {
        if (failing) throw std::bad_alloc();
    }

    bool failing = false;
    qor::ParameterLinear gain{5, "Gain", "dB", -24, 24, 0};
    std::array<qor::Parameter*, 1> params{&gain};
    std::vector<std::uint32_t> edited;
    platform::ExclusiveLock lock;
};

} // namespace morvane_test
