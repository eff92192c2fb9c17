#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "framework/adapter/adaptable_plugin.h"
#include "framework/adapter/host_boundary.h"
#include "framework/adapter/host_values.h"
#include "framework/adapter/parameter_index.h"
#include "framework/chunk/state_chunk.h"
#include "framework/chunk/streams.h"

namespace qor::adapter {

// A host stream the state is written to; it remembers whether a write failed.
template <class S>
concept StateSink = requires(S& s, const void* bytes, std::uint32_t count) {
    s.write(bytes, count);
    { s.failed() } -> std::convertible_to<bool>;
};

// What every host adapter does with its plug-in, whatever the standard: the
// parameters by id, host values applied to them, the transport of the block,
// the render call and the state in the chunk format. The adapters translate
// their standard's calls into these and report failure their own way.
template <AdaptablePlugin P>
class AdapterCore {
public:
    explicit AdapterCore(P& plugin) : plugin_(plugin), index_(plugin.parameters()) {}
    AdapterCore(const AdapterCore&) = delete;
    AdapterCore& operator=(const AdapterCore&) = delete;

    // Null for an id no host-visible parameter has.
    Parameter* find(std::uint32_t id) const { return index_.find(id); }

    // Host automation delivered with a block (audio thread): stored and, when
    // it changed, applied at once. True then, so the editor can follow.
    bool automate(Parameter& p, double value) {
        if (!store_value(p, value)) return false;
        plugin_.apply(p.id);
        return true;
    }

    // A host's modulation offset delivered with a block (audio thread).
    bool modulate(Parameter& p, double amount) {
        if (!store_modulation(p, amount)) return false;
        plugin_.apply(p.id);
        return true;
    }

    // A value a host sets outside processing (its main thread): stored and
    // queued, so the audio thread applies it between two engine blocks.
    bool set_outside_processing(Parameter& p, double value) {
        if (!store_value(p, value)) return false;
        plugin_.queue_key(p.id);
        return true;
    }

    // Calls f for every parameter the editor edited, as taken by the last
    // exchange of pending keys; keys of other settings are skipped.
    template <class F>
    void for_each_edited_parameter(F&& f) const {
        for (std::uint32_t key : plugin_.edited_keys())
            if (Parameter* p = find(key)) f(*p);
    }

    // The host's transport for the block being rendered; the adapter fills it
    // and hands it to the plug-in through IHost::transport.
    TransportInfo transport{};

    // Renders one block into channels 0 and 1. When the plug-in reports
    // silence, all channel_count channels are zeroed and true is returned.
    template <class T>
    bool render(T** channels, std::uint32_t channel_count, std::uint32_t frames) {
        AudioBus<T> bus{false, channels, 2};
        plugin_.template process<T>({}, std::span<AudioBus<T>>(&bus, 1), frames);
        if (!bus.silent) return false;
        for (std::uint32_t c = 0; c < channel_count; ++c)
            if (channels[c]) std::fill(channels[c], channels[c] + frames, T(0));
        return true;
    }

    // Writes the full state as a chunk: the magic number in a write of its
    // own, then the rest. False when collecting throws or the stream fails.
    template <StateSink S>
    bool save_state(S& out) noexcept {
        return guarded(false, [&] {
            StateMap state;
            {
                std::lock_guard lock(plugin_.command_lock());
                plugin_.collect_state(state, false);
            }
            std::vector<std::uint8_t> bytes;
            VectorOutputStream buffer(bytes);
            chunk::write_state_chunk(buffer, state);
            out.write(bytes.data(), 4);
            out.write(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 4));
            return !out.failed();
        });
    }

    // Reads a state chunk and applies it in full. False, with the sound as it
    // was, for a malformed chunk or a state the plug-in refuses.
    bool load_state(InputStream& in) noexcept {
        return guarded(false, [&] {
            plugin_.apply_state(chunk::read_state_chunk(in), false);
            return true;
        });
    }

private:
    P& plugin_;
    ParameterIndex index_;
};

} // namespace qor::adapter
