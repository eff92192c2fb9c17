#pragma once

#include <cstddef>
#include <span>

#include "engine/filters/comb_lines.h"
#include "engine/filters/filter_controls.h"
#include "engine/filters/filter_type.h"
#include "engine/stereo_block.h"
#include "engine/vec4.h"

namespace Morvane {

struct FilterOps;

// One filter of a voice group (four lanes) or of the mono voice (lane 0
// used): the installed type's state plus its operations, and the delay lines
// the comb types run on. Those are the slot's own, allocated when a comb
// type needs them at its rate, or lent to it, after which nothing allocates.
// A new slot is the empty pass-through slot.
class FilterSlot {
public:
    FilterSlot();
    ~FilterSlot();
    FilterSlot(const FilterSlot&) = delete;
    FilterSlot& operator=(const FilterSlot&) = delete;

    // The floats the comb lines take at a rate.
    static std::size_t comb_line_floats(float rate);
    // The comb lines run on silent `memory` from now on (see CombLines::lend).
    void lend_comb_lines(std::span<float> memory) { comb_lines_.lend(memory); }
    // Installs a type with fresh state and the ramp starting at g (0..9;
    // anything else: pass-through). Not called while rendering.
    void set_type(int type, float sample_rate, F4 g);
    // "Acid" offsets; comb lines cut to the rate and cleared.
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
    CombLines comb_lines_;   // lent to an installed comb type
};

} // namespace Morvane
