#pragma once

#include "framework/gui/control.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "widgets/common/device_path.h"

namespace Morvane {

// The curve of the selected modulator's ADSR envelope, driven by its knobs:
// attack, decay, a sustain plateau one unit wide and release, each curved
// the way the engine shapes it. Only a display: it takes no input. The
// curve is rasterised at the zoom of the canvas drawn into.
class ADSRView : public qor::Control {
public:
    static constexpr std::uint32_t kGuideColour = 0xFF334455;
    static constexpr std::uint32_t kCurveColour = 0xFF77BBEE;

    ADSRView(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // Times in the knobs' 0..1 positions, sustain 0..1; c_a and c_d are the
    // curve knobs (0..1): attack shape = 0.05 + 0.9 c_a, decay and release
    // shape = 0.95 - 0.9 c_d.
    void set_envelope(float attack, float decay, float sustain, float release, float attack_curve,
                      float decay_curve);

    void draw(qor::Canvas canvas, qor::Rect clip) override;

    // Where the attack ends and decay, sustain and release begin (pixels).
    struct Stops {
        float attack, decay, sustain, release;
    };
    Stops stops() const;
    float attack_shape() const { return attack_shape_; }
    float decay_shape() const { return decay_shape_; }

private:
    void rebuild();
    void make_room();

    qor::Rasterizer cells_;
    qor::Stroker stroker_;
    DeviceMap map_;   // the cells' device pixels
    bool dirty_ = true;
    float attack_ = 0.0f, decay_ = 0.0f, sustain_ = 1.0f, release_ = 0.0f;
    float attack_shape_ = 0.5f, decay_shape_ = 0.5f;
};

} // namespace Morvane
