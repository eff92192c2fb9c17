#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <boost/container/static_vector.hpp>

#include "framework/voices/voice_manager.h"

namespace qor {

// Polyphonic voice allocation over a fixed set of voice handles.
//
// The list stays ordered by state, released entries first, then sustained,
// then held; within each group the oldest event comes first. A new note takes
// the front entry: the voice released longest ago, or, with none released,
// the oldest sounding one (stealing).
//
// V provides set_pitch(float), set_mono_pitch(float), note_on(key, velocity),
// release() and detune().
template <class V, std::size_t Capacity = 8>
class PolyVoiceManager final : public IVoiceManager {
public:
    static constexpr std::int32_t kHeld = 0;
    static constexpr std::int32_t kSustained = 1;  // key up while the pedal is down
    static constexpr std::int32_t kReleased = 2;   // free for reuse, may still ring

    struct Entry {
        V* voice;
        std::uint8_t key;
        std::int32_t state;
    };
    using List = boost::container::static_vector<Entry, Capacity>;

    PolyVoiceManager() = default;

    // Construction time only. The new voice joins as the most recently released.
    void add_voice(V* voice) {
        if (voice == nullptr) throw std::invalid_argument("PolyVoiceManager: null voice");
        if (list_.size() == Capacity) throw std::length_error("PolyVoiceManager: voice list is full");
        list_.insert(list_.begin() + first_not_released(), Entry{voice, 0, kReleased});
    }

    const List& list() const { return list_; }
    bool pedal_down() const { return pedal_down_ != 0; }

    void reset() override {}

    void note_on(std::uint8_t key, std::uint8_t velocity) override {
        if (key > kHighestKey || list_.empty()) return;

        // A key that still sounds gives up its voice first.
        const std::size_t sounding = first_not_released();
        const std::size_t same = find_key(sounding, key);
        if (same != list_.size()) {
            list_[same].state = kReleased;
            list_[same].voice->release();
            move(same, sounding);
        }

        Entry& entry = list_.front();
        entry.key = key;
        entry.state = kHeld;
        V& voice = *entry.voice;
        voice.set_pitch(key_pitch(key, voice.detune()));
        // The mono voice jumps to the note too, without gliding.
        voice.set_mono_pitch(key_pitch(key, voice.detune()));
        voice.note_on(key, velocity);
        move(0, list_.size() - 1);
    }

    void note_off(std::uint8_t key) override {
        if (key > kHighestKey) return;
        const std::size_t held = first_held();
        const std::size_t found = find_key(held, key);
        if (found == list_.size()) return;

        if (pedal_down_) {
            list_[found].state = kSustained;
            move(found, held);
        } else {
            // Normally no entry is sustained while the pedal is up; placing it
            // after the released ones keeps the order even if one is.
            const std::size_t released_end = first_not_released();
            list_[found].state = kReleased;
            list_[found].voice->release();
            move(found, released_end);
        }
    }

    void sustain(bool down) override {
        const bool was_down = pedal_down_ != 0;
        pedal_down_ = down ? 1 : 0;
        if (down || !was_down) return;
        for (std::size_t i = first_not_released(); i < list_.size() && list_[i].state == kSustained; ++i) {
            list_[i].state = kReleased;
            list_[i].voice->release();
        }
    }

    void all_notes_off() override {
        for (Entry& entry : list_) {
            if (entry.state == kReleased) continue;
            entry.state = kReleased;
            entry.voice->release();
        }
    }

private:
    // State boundaries by binary search: the list is ordered by state descending.
    std::size_t first_not_released() const { return first_below(kReleased); }
    std::size_t first_held() const { return first_below(kSustained); }
    std::size_t first_below(std::int32_t state) const {
        const auto it = std::partition_point(list_.begin(), list_.end(),
                                             [state](const Entry& e) { return e.state >= state; });
        return static_cast<std::size_t>(it - list_.begin());
    }

    std::size_t find_key(std::size_t from, std::uint8_t key) const {
        for (std::size_t i = from; i < list_.size(); ++i)
            if (list_[i].key == key) return i;
        return list_.size();
    }

    // Moves one entry to another position, shifting the ones in between.
    void move(std::size_t from, std::size_t to) {
        const auto base = list_.begin();
        if (from > to)
            std::rotate(base + static_cast<std::ptrdiff_t>(to), base + static_cast<std::ptrdiff_t>(from),
                        base + static_cast<std::ptrdiff_t>(from) + 1);
        else if (from < to)
            std::rotate(base + static_cast<std::ptrdiff_t>(from), base + static_cast<std::ptrdiff_t>(from) + 1,
                        base + static_cast<std::ptrdiff_t>(to) + 1);
    }

    List list_;
    std::uint8_t pedal_down_ = 0;
};

} // namespace qor
