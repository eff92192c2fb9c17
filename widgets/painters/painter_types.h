#pragma once

#include <cstdint>

#include "framework/gui/canvas.h"
#include "framework/gui/inplace_function.h"
#include "widgets/common/widget_container.h"

// The skin painters widgets are given. They are bound in place, so a widget
// never allocates to draw its skin.
namespace Morvane {

// Paints one image with its top-left corner at (x, y).
using PointPainter = qor::InplaceFunction<void(qor::Canvas canvas, std::int32_t x, std::int32_t y), 48>;

// Paints the w x h block at (src_x, src_y) of a strip to (dst_x, dst_y); the
// same form as a container's background, so ImageCopyPainter serves both.
using StripPainter = WidgetContainer::Painter;

} // namespace Morvane
