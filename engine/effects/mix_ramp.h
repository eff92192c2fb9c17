#pragma once

#include <algorithm>

namespace Morvane {

// Dry and wet gains of an effect's mix, moved linearly over one 16-frame
// sub-block. A mix w gives dry 1 − w² and wet 1 − (w − 1)², so the middle
// keeps 0.75 of each instead of dipping.
class MixRamp {
public:
    static constexpr int kFrames = 16;

    static float dry_gain(float mix) {
        const float w = std::clamp(mix, 0.0f, 1.0f);
        return 1.0f - w * w;
    }
    static float wet_gain(float mix) {
        const float w = std::clamp(mix, 0.0f, 1.0f);
        return 1.0f - (w - 1.0f) * (w - 1.0f);
    }

    // Start of a sub-block: the gains ramp from where they are to the mix's.
    void begin(float mix) {
        dry_step_ = (dry_gain(mix) - dry_) * (1.0f / kFrames);
        wet_step_ = (wet_gain(mix) - wet_) * (1.0f / kFrames);
    }
    // Per frame: advance, then read dry() and wet().
    void step() {
        dry_ += dry_step_;
        wet_ += wet_step_;
    }
    // Ends the sub-block exactly on the targets (no drift from the steps).
    void finish(float mix) {
        dry_ = dry_gain(mix);
        wet_ = wet_gain(mix);
    }
    // Straight to the mix's gains, with no ramp.
    void jump(float mix) {
        finish(mix);
        dry_step_ = wet_step_ = 0.0f;
    }
    float dry() const { return dry_; }
    float wet() const { return wet_; }

private:
    float dry_ = 1.0f, wet_ = 0.0f;
    float dry_step_ = 0.0f, wet_step_ = 0.0f;
};

} // namespace Morvane
