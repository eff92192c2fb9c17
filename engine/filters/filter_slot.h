#pragma once

#include <cstddef>

#include "engine/filters/filter_controls.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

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

struct FilterOps;

// One filter of a voice group (four lanes) or of the mono voice (lane 0
// used): the installed type's state plus its operations, with no allocation
// except for the comb lines in set_type and set_sample_rate. A new slot is
// the empty pass-through slot.
class FilterSlot {
public:
    FilterSlot();
    ~FilterSlot();
    FilterSlot(const FilterSlot&) = delete;
    FilterSlot& operator=(const FilterSlot&) = delete;

    // Installs a type with fresh state and the ramp starting at g (0..9;
    // anything else: pass-through). The comb types allocate their delay lines
    // here. Not called while rendering.
    void set_type(int type, float sample_rate, F4 g);
    // "Acid" offsets; comb lines resized and cleared.
    void set_sample_rate(float rate);
    // States (and comb lines) cleared, ramp start = g.
    void reset(F4 g);
    // g_target per lane = min(2^(pitch_base + cutoff exponent), pi) (see
    // filter_cutoff_g), resonance per lane 0..1. Both are held to their ranges.
    void process(StereoBlock4& block, F4 g_target, F4 resonance);
    // The installed type 0..9, or kFilterPassThrough.
    int type() const { return type_; }

private:
    static constexpr std::size_t kStateBytes = 256;

    const FilterOps* ops_;
    int type_ = kFilterPassThrough;
    alignas(16) std::byte state_[kStateBytes];
};

} // namespace Morvane
