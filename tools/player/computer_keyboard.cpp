/*
 * Turns key presses and releases into three-byte MIDI messages. press() works out a note from
 * lowest_ and the key's place in the row and records it in playing_; release() reads that record
 * instead of working the note out again, and release_all() runs release() over each slot.
 */
#include "tools/player/computer_keyboard.h"

#include <algorithm>
#include <cstring>

namespace morvane_tool {

namespace {

// Semitones above the lowest note, in the order of the keys.
constexpr const char* kPianoKeys = "awsedftgyhujkolp;'";

int semitone_of(char key) {
    // strchr also finds the terminating zero, so key 0 would otherwise come out as semitone 18.
    const char* at = key != 0 ? std::strchr(kPianoKeys, key) : nullptr;
    return at ? static_cast<int>(at - kPianoKeys) : -1;
}

std::size_t slot(char key) { return static_cast<unsigned char>(key) & 0x7F; }

} // namespace

std::optional<ComputerKeyboard::Message> ComputerKeyboard::press(char key) {
    switch (key) {
    // Both limits lie whole octaves from 60, so clamping keeps the lowest note on a C.
    case 'z': lowest_ = std::max(0, lowest_ - 12); return std::nullopt;
    case 'x': lowest_ = std::min(120, lowest_ + 12); return std::nullopt;
    case 'c': velocity_ = std::max(1, velocity_ - 20); return std::nullopt;
    case 'v': velocity_ = std::min(127, velocity_ + 20); return std::nullopt;
    default: break;
    }
    const int semitone = semitone_of(key);
    if (semitone < 0 || playing_[slot(key)] != kNone) return std::nullopt;
    const int note = lowest_ + semitone;
    // With lowest_ at 120, g gives 127 and still plays; y would give 128 and is left unrecorded.
    if (note > 127) return std::nullopt;
    playing_[slot(key)] = note;
    return Message{0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity_)};
}

std::optional<ComputerKeyboard::Message> ComputerKeyboard::release(char key) {
    const int note = playing_[slot(key)];
    if (note == kNone) return std::nullopt;
    playing_[slot(key)] = kNone;
    return Message{0x80, static_cast<std::uint8_t>(note), 0};
}

std::vector<ComputerKeyboard::Message> ComputerKeyboard::release_all() {
    std::vector<Message> offs;
    for (std::size_t k = 0; k < playing_.size(); ++k)
        if (const auto off = release(static_cast<char>(k))) offs.push_back(*off);
    return offs;
}

} // namespace morvane_tool
