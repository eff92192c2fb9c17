#pragma once

#include <cstdint>

namespace qor {

// What caused a mouse event: button events carry exactly one of left and
// right plus the modifiers, moves only the modifiers.
struct MouseFlags {
    bool left = false;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
    bool operator==(const MouseFlags&) const = default;
};
static_assert(sizeof(MouseFlags) == 4, "four one-byte flags in one word");

// Bits of the raw key-state word that wheel events carry (the values of the
// Win32 MK_ flags, which every platform half reproduces).
namespace key_state {
inline constexpr std::uint16_t left_button = 0x0001;
inline constexpr std::uint16_t right_button = 0x0002;
inline constexpr std::uint16_t shift = 0x0004;
inline constexpr std::uint16_t ctrl = 0x0008;
} // namespace key_state

} // namespace qor
