/*
 * Renders the audio callback's blocks through the plug-in with live MIDI placed in them. render()
 * first moves waiting messages from the input queues into events_, then cuts the block into parts
 * the player accepts and hands each part its slice of the events. position_ ties the two together:
 * it stamps the events and moves on after each part. Rendering must stay on one thread, the sole
 * reader of the queues.
 */
#include "tools/player/live_engine.h"

#include <algorithm>
#include <span>

namespace morvane_tool {

LiveEngine::LiveEngine(RenderPlayer& player, double rate, std::uint32_t max_frames, double tempo)
    : player_(player), rate_(rate), max_frames_(max_frames), tempo_(tempo) {}

std::uint64_t LiveEngine::messages_dropped() const {
    std::uint64_t n = 0;
    for (const LiveMidiQueue& q : inputs_) n += q.dropped();
    return n;
}

// Merges the inputs' queues by arrival, oldest first, into events_ with
// their frames counted from the start of the whole performance.
std::size_t LiveEngine::take_messages(std::int64_t block_ns, std::uint32_t block_frames) {
    std::size_t count = 0;
    while (count < kMaxEventsPerBlock) {
        LiveMidiQueue* oldest = nullptr;
        std::int64_t oldest_ns = 0;
        for (LiveMidiQueue& q : inputs_) {
            std::int64_t t = 0;
            // The strict < lets the lower-numbered input go first when arrival times are equal.
            if (q.peek_arrival(t) && (!oldest || t < oldest_ns)) {
                oldest = &q;
                oldest_ns = t;
            }
        }
        LiveMidiMessage m;
        if (!oldest || !oldest->pop(m)) break;
        PerformanceEvent& e = events_[count++];
        e = PerformanceEvent{};
        e.kind = PerformanceEvent::Midi;
        // At 48000 Hz a message 4 ms before block_ns lies 192 frames before the end of a 480-frame
        // block, so it lands on frame 288 after position_.
        e.frame = position_ + frame_of_arrival(m.arrival_ns, block_ns, block_frames, rate_);
        std::copy(std::begin(m.bytes), std::end(m.bytes), e.midi);
    }
    return count;
}

void LiveEngine::render(std::int64_t block_ns, float* left, float* right, std::uint32_t frames) {
    if (frames == 0) return;   // messages wait for a block they can be placed in
    const std::size_t count = take_messages(block_ns, frames);
    messages_.fetch_add(count, std::memory_order_relaxed);
    std::size_t first = 0;
    for (std::uint32_t offset = 0; offset < frames;) {
        // A 1024-frame block with max_frames_ 480 becomes parts of 480, 480 and 64.
        const std::uint32_t part = std::min(max_frames_, frames - offset);
        // One forward scan is enough, because the merge leaves the events in order of arrival.
        std::size_t end = first;
        while (end < count && events_[end].frame < position_ + part) ++end;
        // After a failure the loop still runs, so the queues keep emptying and position_ keeps
        // counting.
        if (failed_.load(std::memory_order_relaxed)) {
            std::fill(left + offset, left + offset + part, 0.0f);
            std::fill(right + offset, right + offset + part, 0.0f);
        } else {
            const double seconds = static_cast<double>(position_) / rate_;
            const SongPosition at{seconds, seconds * tempo_ / 60.0, tempo_};
            try {
                player_.play(position_, at, std::span(events_.data() + first, end - first), left + offset,
                             right + offset, part);
            } catch (...) {
                // Reported by the main thread; the rest is silence.
                failed_.store(true, std::memory_order_relaxed);
                std::fill(left + offset, left + offset + part, 0.0f);
                std::fill(right + offset, right + offset + part, 0.0f);
            }
        }
        first = end;
        offset += part;
        position_ += part;
    }
    played_.store(position_, std::memory_order_relaxed);
}

} // namespace morvane_tool
