#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace qor {

// A continuous setting that hosts may see, automate and modulate. The value
// lives in an internal domain where a straight line between min and max is the
// natural control law; to_display and from_display convert to what the user
// reads. value and mod are written by one thread and read by another without
// locks, hence the relaxed atomics.
class Parameter {
public:
    std::uint32_t id;
    const char* name;
    const char* unit;
    bool automatable = true;
    std::int32_t step_kind = 0;
    // The sound follows value + mod: only such parameters offer hosts modulation.
    bool modulatable = false;
    float min;
    float max;
    std::atomic<float> value;
    std::atomic<float> mod{0.0f};
    std::int32_t precision;
    float default_value;   // the internal value a host resets the parameter to

    virtual float to_display(float internal) const = 0;
    virtual float from_display(float display) const = 0;
    // Writes the display number with `precision` decimals.
    virtual void format(std::ostream& out, float display) const;

    float get() const { return value.load(std::memory_order_relaxed); }
    float get_mod() const { return mod.load(std::memory_order_relaxed); }
    // Stores v clamped to [min, max]; not-a-number is stored as is so callers
    // can tell that the value changed.
    void set(float v) { value.store(clamp(v), std::memory_order_relaxed); }
    void set_mod(float m) { mod.store(m, std::memory_order_relaxed); }

    float clamp(float v) const { return v < min ? min : (v > max ? max : v); }
    float normalized() const { return (get() - min) / (max - min); }
    void set_normalized(float n);
    // value + mod, kept inside the range.
    float modulated() const { return clamp(get() + get_mod()); }
    float display() const { return to_display(get()); }
    // Sets the value from a display value; a display value with no internal
    // image (not-a-number) leaves the parameter as it was.
    void set_display(float d);

    // The display text of a display value, optionally followed by " unit".
    std::string text(float display, bool with_unit) const;
    // Internal value from text, not clamped; false when the text holds no number.
    bool value_from_text(const char* text, std::size_t length, float& internal) const;

protected:
    Parameter(std::uint32_t id, const char* name, const char* unit, float min, float max,
              float initial, std::int32_t precision)
        : id(id), name(name), unit(unit), min(min), max(max), value(initial), precision(precision),
          default_value(initial) {}
    ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
};

// Linear display: semitones, cents, dB, signed percent.
class ParameterLinear : public Parameter {
public:
    ParameterLinear(std::uint32_t id, const char* name, const char* unit, float display_min,
                    float display_max, float display_default, std::int32_t precision = 1)
        : Parameter(id, name, unit, display_min, display_max, display_default, precision) {}
    float to_display(float x) const override { return x; }
    float from_display(float x) const override { return x; }
};

// 0..100 % values: linear, with a type of its own.
class ParameterPercent : public ParameterLinear {
public:
    using ParameterLinear::ParameterLinear;
};

// Frequencies, times and ratios: the internal value is log2 of the display value.
class ParameterLog : public Parameter {
public:
    ParameterLog(std::uint32_t id, const char* name, const char* unit, float display_min,
                 float display_max, float display_default, std::int32_t precision = 1);
    float to_display(float x) const override;
    float from_display(float x) const override;
};

} // namespace qor

// Times in ms: the internal value is the cube root of the milliseconds.
class ParameterCubic : public qor::Parameter {
public:
    ParameterCubic(std::uint32_t id, const char* name, const char* unit, float display_min,
                   float display_max, float display_default, std::int32_t precision = 1);
    float to_display(float x) const override { return x * x * x; }
    float from_display(float x) const override;
};
