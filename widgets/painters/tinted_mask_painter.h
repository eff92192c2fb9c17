#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"

namespace Morvane {

// A PointPainter that draws a mask in one fixed colour (the mask blend).
struct TintedMaskPainter {
    qor::MaskView mask;
    std::uint32_t colour;

    void operator()(qor::Canvas canvas, std::int32_t x, std::int32_t y) const;
};

} // namespace Morvane
