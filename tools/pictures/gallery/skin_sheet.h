#pragma once

namespace gallery {

class Sheet;

// Every skin image at its real size, each with its id, size and kind under
// it. Tall strips are laid out frame by frame in rows, so a strip of 127
// knob frames fits the page; masks are shown in the interface's text colour.
void add_skin_images(Sheet& sheet);

} // namespace gallery
