#pragma once

#include <charconv>

#include "widgets/spin/spin_button_base.h"

namespace Morvane {

// A plain integer; a bipolar range shows positive values with a "+".
class SpinButton : public SpinButtonBase<SpinButton> {
public:
    using SpinButtonBase::SpinButtonBase;

    std::string_view text(int value, SpinText& room) const {
        char* out = room.data();
        if (minimum() < 0 && value > 0) *out++ = '+';
        out = std::to_chars(out, room.data() + room.size(), value).ptr;
        return {room.data(), static_cast<std::size_t>(out - room.data())};
    }
};

} // namespace Morvane
