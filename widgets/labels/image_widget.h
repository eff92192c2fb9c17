#pragma once

#include <cstdint>

#include "framework/gui/control.h"

namespace Morvane {

// Shows one frame of a mask strip (frames stacked vertically) in a colour
// over a fixed background, so it needs no container background under it.
// Its size is one frame's.
class ImageWidget : public qor::Control {
public:
    ImageWidget(qor::Editor& editor, std::int32_t x, std::int32_t y, qor::MaskView strip, std::int32_t frame_count,
                std::uint32_t colour, std::uint32_t background);

    void draw(qor::Canvas canvas, qor::Rect clip) override;

    std::int32_t frame() const { return frame_; }
    // Shows another frame; an index outside the strip shows nothing.
    void set_frame(std::int32_t frame);

private:
    qor::MaskView strip_;
    std::int32_t frame_count_;
    std::uint32_t colour_;
    std::uint32_t background_;
    std::int32_t frame_ = 0;
};

} // namespace Morvane
