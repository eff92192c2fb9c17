#pragma once

#include <array>

namespace Morvane {

inline constexpr int kFilterTypeCount = 10;
// What type() reports for the empty slot that leaves the signal unchanged.
inline constexpr int kFilterPassThrough = -1;

// The type indices, in the order the state stores them.
enum class FilterType : int {
    SkLowpass2 = 0,
    MoLowpass4 = 1,
    AcidLowpass4 = 2,
    SkBandpass2 = 3,
    MoBandpass4 = 4,
    SkHighpass2 = 5,
    MoHighpass4 = 6,
    Notch = 7,
    CombPlus = 8,
    CombMinus = 9,
};

// Their names, as menus and reports show them, by index.
inline constexpr std::array<const char*, kFilterTypeCount> kFilterTypeNames{
    "SK Lowpass 2", "MO Lowpass 4", "Acid Lowpass 4", "SK Bandpass 2", "MO Bandpass 4",
    "SK Highpass 2", "MO Highpass 4", "Notch",        "Comb+",         "Comb-"};

// The types that run on delay lines.
inline constexpr bool is_comb_type(int type) {
    return type == static_cast<int>(FilterType::CombPlus) || type == static_cast<int>(FilterType::CombMinus);
}

} // namespace Morvane
