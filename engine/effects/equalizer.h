#pragma once

#include <cstdint>

#include "engine/effects/effect_chain.h"
#include "engine/modulators/mod_value.h"
#include "engine/vec4.h"

namespace Morvane {

// Two bands of zero-delay state-variable filter in series, each a low shelf,
// a high shelf or a peaking band. Both channels run in the lanes of one vector.
class Equalizer : public ChainMember {
public:
    enum BandType : std::int32_t { LowShelf, HighShelf, Peaking };
    static constexpr int kBands = 2;

    explicit Equalizer(const ModValue* values);

    void set_sample_rate(float rate);
    void reset();
    // band 0 or 1; types outside 0..2 are clamped.
    void set_band_type(int band, std::int32_t type);
    // k = 4 − 3.9 × normalised Q; held within 0.1..4.
    void set_damping(int band, float k);
    float* process(const float* sources, float* block);

private:
    struct Band {
        const ModValue* frequency = nullptr;   // exponent: g = 2^(value + pitch_base) = π f / rate
        const ModValue* gain = nullptr;        // log2 of the amplitude gain A
        std::int32_t type = LowShelf;
        float damping = 4.0f;
        F4 s1, s2;                   // lanes: left, right
    };

    float pitch_base_ = 0.0f;
    Band bands_[kBands];
};

} // namespace Morvane
