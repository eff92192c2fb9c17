#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include <pluginterfaces/vst/vsttypes.h>

#include "framework/host.h"
#include "framework/params/number_text.h"

namespace qor::vst3 {

// Parameters the adapter adds after the core's: MIDI controllers a VST3 host
// can only deliver as parameter changes. To the host they are ordinary
// parameters on 0..1 (the plain value is the normalised value) that it may
// automate, save with its project and set again when it reopens it; each
// value reaches the engine as a controller event.
inline constexpr Steinberg::Vst::ParamID kPitchWheelId = 0x4000;
inline constexpr Steinberg::Vst::ParamID kModWheelId = 0x4001;
inline constexpr Steinberg::Vst::ParamID kChannelPressureId = 0x4002;

struct ControllerParameter {
    Steinberg::Vst::ParamID id;
    const char* title;
    double rest;          // the normalised value at rest: the wheel rests in its centre
    qor::EventType event;
};
inline constexpr std::array<ControllerParameter, 3> kControllerParameters{{
    {kPitchWheelId, "Pitch Wheel", 0.5, qor::EventType::PitchBend},
    {kModWheelId, "Mod Wheel", 0.0, qor::EventType::ModWheel},
    {kChannelPressureId, "Ch Pressure", 0.0, qor::EventType::ChannelPressure},
}};

// The controller parameter with this id; null for any other id. Their ids
// follow each other from kPitchWheelId.
inline const ControllerParameter* controller_parameter(Steinberg::Vst::ParamID id) {
    for (const ControllerParameter& c : kControllerParameters)
        if (c.id == id) return &c;
    return nullptr;
}

// The engine's amount for a normalised value: the bend runs from -1 to +1,
// the wheel and the pressure from 0 to 1.
inline float controller_amount(const ControllerParameter& c, double normalized) {
    const double n = std::clamp(normalized, 0.0, 1.0);
    return static_cast<float>(c.event == qor::EventType::PitchBend ? n * 2.0 - 1.0 : n);
}
inline double controller_normalized(const ControllerParameter& c, double amount) {
    return std::clamp(c.event == qor::EventType::PitchBend ? (amount + 1.0) * 0.5 : amount, 0.0, 1.0);
}

inline qor::Event controller_event(const ControllerParameter& c, std::uint32_t time, double normalized) {
    return qor::Event::with_value(time, c.event, controller_amount(c, normalized));
}

// The text of a value is the engine's amount with two decimals, so the
// wheel at rest reads 0.00.
inline std::string controller_text(const ControllerParameter& c, double normalized) {
    char text[16];
    const std::size_t n = qor::format_fixed(text, sizeof text, controller_amount(c, normalized), 2);
    return std::string(text, n);
}
// The normalised value of a text; none when it holds no number.
inline std::optional<double> controller_value_of_text(const ControllerParameter& c, std::string_view text) {
    const std::optional<float> amount = qor::parse_number(text);
    if (!amount || !std::isfinite(*amount)) return std::nullopt;
    return controller_normalized(c, *amount);
}

// The current value of each controller parameter, and the value a host set
// from its main thread for the audio thread to take at its next block.
// Atomics only, so neither thread ever waits for the other.
class ControllerValues {
public:
    ControllerValues() {
        for (std::size_t i = 0; i < kControllerParameters.size(); ++i) {
            current_[i].store(kControllerParameters[i].rest);
            requested_[i].store(kNone);
        }
    }

    double current(const ControllerParameter& c) const { return current_[index(c)].load(std::memory_order_relaxed); }

    // Main thread: the host set a value; the next block turns it into an event.
    void request(const ControllerParameter& c, double normalized) {
        current_[index(c)].store(normalized, std::memory_order_relaxed);
        requested_[index(c)].store(normalized, std::memory_order_release);
    }
    // Audio thread: a value arrived with a block.
    void delivered(const ControllerParameter& c, double normalized) {
        current_[index(c)].store(normalized, std::memory_order_relaxed);
    }
    // Audio thread, at a block's start: the value the host set since the last
    // block, if it set one.
    std::optional<double> take_request(const ControllerParameter& c) {
        const double n = requested_[index(c)].exchange(kNone, std::memory_order_acquire);
        if (std::isnan(n)) return std::nullopt;
        return n;
    }

private:
    static_assert(std::atomic<double>::is_always_lock_free);
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();   // no request

    static std::size_t index(const ControllerParameter& c) { return c.id - kPitchWheelId; }

    std::array<std::atomic<double>, kControllerParameters.size()> current_;
    std::array<std::atomic<double>, kControllerParameters.size()> requested_;
};

} // namespace qor::vst3
