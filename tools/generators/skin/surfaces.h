#pragma once

#include "editor/layout_table.h"
#include "tools/generators/skin/draw.h"

// The pieces the backgrounds are built of: plates with titles, wells, labels
// and what each kind of control needs under it.
namespace skin {

// The colour of a raised plate's face at row y (it is shaded top to bottom
// over its device rows): plate and y in device pixels of the zoom.
std::uint32_t plate_colour(const qor::Rect& plate, int y);

// The grey level of the plate under the control that shows skin image
// `image`, at device row y of the control at a zoom: masks the widgets copy
// as opaque grey use it where they should not show.
int plate_grey(int image, qor::Scale scale, int y);

void paint_plate(const qor::Canvas& canvas, const qor::BitmapFont& font, const Morvane::layout::Section& section,
                 const qor::Point& offset);
void paint_well(const qor::Canvas& canvas, const qor::Rect& rect, std::uint32_t colour = 0);

// A label whose capitals start at row cap_top; align 0 left, 1 centre, 2 right of x.
void paint_label(const qor::Canvas& canvas, const qor::BitmapFont& font, std::string_view text, int x, int cap_top,
                 int align, std::uint32_t colour);

// The wells, tracks and label of one control, at its place plus offset.
void paint_control(const qor::Canvas& canvas, const qor::BitmapFont& font, const Morvane::layout::ControlPlace& place,
                   const qor::Point& offset);

// Everything the layout puts into the background of a container: plates,
// captions, and the wells and labels of the controls of `container` and of
// the containers painted into it. Draws at offset in the canvas.
void paint_container(const qor::Canvas& canvas, const qor::BitmapFont& font, Morvane::layout::Container container,
                     const qor::Point& offset);

// The grid-setting strip of the shape editors (state 0) and of the wave
// editor's draw tools (state 1), on the plate colour it sits on.
void paint_grid_strip(const qor::Canvas& canvas, const qor::BitmapFont& font, bool with_toggles, std::uint32_t base);

} // namespace skin
