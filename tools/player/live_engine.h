#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tools/hosts/render_player.h"
#include "tools/player/live_midi_queue.h"

namespace morvane_tool {

// Where a message that arrived at arrival_ns falls in a block of `frames`
// whose callback began at block_ns: the block stands for the time that
// passed since the one before it, so a message keeps its distance from the
// messages around it and every one is heard exactly one block after it
// arrived. Older messages (after a stall) go to the first frame, newer ones
// to the last.
inline std::uint32_t frame_of_arrival(std::int64_t arrival_ns, std::int64_t block_ns, std::uint32_t frames, double rate) {
    const double before_end = static_cast<double>(block_ns - arrival_ns) * 1e-9 * rate;   // frames
    const double frame = static_cast<double>(frames) - before_end;
    if (!(frame > 0.0)) return 0;
    return frame >= frames ? frames - 1 : static_cast<std::uint32_t>(frame);
}

// The audio callback's work: each block takes the MIDI that arrived since
// the last one from every input, places the messages at the frames of their
// arrival and renders the block through the plug-in, with a clock running
// at the player's tempo. Nothing here allocates, locks or waits.
class LiveEngine {
public:
    static constexpr std::size_t kMaxInputs = 32;
    // Inputs 0 and 1 are the player's own MIDI port and the computer
    // keyboard; the MIDI ports it connects to take the others.
    static constexpr std::size_t kOwnPortInput = 0;
    static constexpr std::size_t kComputerKeyboardInput = 1;
    static constexpr std::size_t kFirstPortInput = 2;
    // More messages in one block wait for the next.
    static constexpr std::size_t kMaxEventsPerBlock = 512;

    // The player must have been started with max_frames or more.
    LiveEngine(RenderPlayer& player, double rate, std::uint32_t max_frames, double tempo);

    // The queue of MIDI input i (0 .. kMaxInputs - 1), for its thread to fill.
    LiveMidiQueue& input(std::size_t i) { return inputs_[i]; }

    // The audio thread: renders one block whose callback began at block_ns.
    void render(std::int64_t block_ns, float* left, float* right, std::uint32_t frames);

    // What happened so far, read by any thread.
    std::uint64_t frames_played() const { return played_.load(std::memory_order_relaxed); }
    std::uint64_t messages_played() const { return messages_.load(std::memory_order_relaxed); }
    std::uint64_t messages_dropped() const;
    // The plug-in failed to process; its blocks are silent since.
    bool plugin_failed() const { return failed_.load(std::memory_order_relaxed); }

private:
    void render_part(std::int64_t block_ns, std::uint32_t block_frames, std::uint32_t offset, float* left, float* right,
                     std::uint32_t frames);
    std::size_t take_messages(std::int64_t block_ns, std::uint32_t block_frames);

    RenderPlayer& player_;
    double rate_;
    std::uint32_t max_frames_;
    double tempo_;
    std::array<LiveMidiQueue, kMaxInputs> inputs_{};
    std::array<PerformanceEvent, kMaxEventsPerBlock> events_{};
    std::uint64_t position_ = 0;   // frames rendered, the audio thread's own
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> messages_{0};
    std::atomic<bool> failed_{false};
};

} // namespace morvane_tool
