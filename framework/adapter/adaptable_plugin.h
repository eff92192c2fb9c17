#pragma once

#include <concepts>
#include <cstdint>
#include <ranges>
#include <span>
#include <type_traits>

#include "framework/chunk/state_map.h"
#include "framework/host.h"
#include "framework/params/parameter.h"

namespace qor::adapter {

// A lock std::lock_guard and std::unique_lock can hold.
template <class L>
concept Lockable = requires(L& l) {
    l.lock();
    l.unlock();
    { l.try_lock() } -> std::convertible_to<bool>;
};

// What a host adapter needs from the plug-in class it presents: its
// parameters, a timed event queue, the keys to apply, the render entry for
// both sample types, the state, and the lock that keeps the sound still
// while its state is collected.
template <class P>
concept AdaptablePlugin = requires(P& p, const P& cp, const Event& e, std::uint32_t key, StateMap& out,
                                   const StateMap& in, bool compact, double rate, std::uint32_t frames,
                                   std::span<AudioBus<float>> floats, std::span<AudioBus<double>> doubles) {
    { cp.parameters() } -> std::convertible_to<std::span<Parameter* const>>;
    p.push_event(e);
    p.clear_events();
    p.apply(key);
    p.queue_key(key);
    p.apply_pending();
    // The keys of parameters the editor edited, taken with the last pending
    // keys: hosts hear of these as edits, not of the keys a state load queued.
    { cp.edited_keys() } -> std::ranges::input_range;
    p.set_sample_rate(rate);
    p.reset();
    p.push_all_settings();
    p.collect_state(out, compact);
    p.apply_state(in, compact);
    { p.command_lock() } -> std::same_as<std::remove_reference_t<decltype(p.command_lock())>&>;
    requires Lockable<std::remove_reference_t<decltype(p.command_lock())>>;
    p.template process<float>(std::span<const AudioBus<float>>{}, floats, frames);
    p.template process<double>(std::span<const AudioBus<double>>{}, doubles, frames);
};

} // namespace qor::adapter
