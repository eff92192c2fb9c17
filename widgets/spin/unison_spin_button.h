#pragma once

#include <string_view>

#include "widgets/spin/spin_button_base.h"

namespace Morvane {

// The unison setting 0 ... 4, shown as its voice count 1, 2, 3, 5 or 7.
class UnisonSpinButton : public SpinButtonBase<UnisonSpinButton> {
public:
    using SpinButtonBase::SpinButtonBase;

    std::string_view text(int value, SpinText&) const {
        static constexpr std::string_view kVoices = "12357";
        if (value < 0 || value >= static_cast<int>(kVoices.size())) return "?";
        return kVoices.substr(static_cast<std::size_t>(value), 1);
    }
};

} // namespace Morvane
