#pragma once

#include <array>
#include <cstdint>

#include "engine/vec4.h"

namespace Morvane {

// Three groups of four values that glide to their targets over one host
// block, one equal step per sub-block.
//   T0: "Osc1 Amp", "Osc2 Amp", "Osc1 XMod", "Osc2 XMod"
//   T1: "Filter1 Cutoff", "Filter2 Cutoff", "Filter Offset", "Filter Balance"
//   T2: "Tune", "Voice Pan", "Macro X", "Macro Y"
class ParameterSmoother {
public:
    enum Group { T0, T1, T2, GroupCount };

    void set_target(Group g, int element, float v) { target_[g].set_lane(element, v); }
    float current(Group g, int element) const { return current_[g][element]; }
    float target(Group g, int element) const { return target_[g][element]; }

    // Spreads the way to the targets over the block's sub-blocks.
    void begin_block(std::uint32_t sub_blocks) {
        steps_left_ = sub_blocks < 1 ? 1 : sub_blocks;
        const F4 n(static_cast<float>(steps_left_));
        for (int g = 0; g < GroupCount; ++g) increment_[g] = (target_[g] - current_[g]) / n;
    }
    // One sub-block's step; the last step of a block lands on the target.
    void advance() {
        if (steps_left_ == 0) return;
        if (--steps_left_ == 0) {
            current_ = target_;
            return;
        }
        for (int g = 0; g < GroupCount; ++g) current_[g] += increment_[g];
    }
    void jump_to_targets() {
        current_ = target_;
        increment_.fill(F4(0.0f));
        steps_left_ = 0;
    }

private:
    std::array<F4, GroupCount> current_{}, target_{}, increment_{};
    std::uint32_t steps_left_ = 0;
};

} // namespace Morvane
