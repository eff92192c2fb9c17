#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvane_tool {

// The computer keyboard as a piano, for trying the instrument without a MIDI
// keyboard: the row A S D F G H J K L ; ' plays the white keys from C, the
// row above (W E T Y U O P) the black ones; Z and X move an octave down and
// up, C and V make the notes softer and louder. A key plays while it is held
// (repeats are ignored) and its release ends the note it started, wherever
// the octave went meanwhile.
class ComputerKeyboard {
public:
    using Message = std::array<std::uint8_t, 3>;

    // The note-on a key press plays, or nothing (not a piano key, a repeat,
    // or a key that changes the octave or velocity).
    std::optional<Message> press(char key);
    // The note-off of a released key that was playing.
    std::optional<Message> release(char key);
    // The note-offs of every held key (the window lost the keyboard).
    std::vector<Message> release_all();

    int lowest_note() const { return lowest_; }   // of the A key
    int velocity() const { return velocity_; }

private:
    static constexpr int kNone = -1;
    std::array<int, 128> playing_ = [] {
        std::array<int, 128> a{};
        a.fill(kNone);
        return a;
    }();
    int lowest_ = 60;
    int velocity_ = 100;
};

} // namespace morvane_tool
