/*
 * Keeps the tooltip's text and anchor in layout pixels, and passes the native window the anchor in
 * device pixels at the editor's current zoom.
 */
#include "framework/gui/tooltip.h"

#include <algorithm>
#include <cstring>

#include "framework/gui/native_window.h"
#include "framework/gui/window.h"

namespace qor {

void Tooltip::show(std::string_view text, std::int32_t x, std::int32_t y) {
    const std::size_t n = std::min(text.size(), kMaxText);
    std::memset(text_, 0, sizeof text_);
    // At most 63 bytes are copied, so the last one stays zero and ends text().
    std::memcpy(text_, text.data(), n);
    if (x != 0 && y != 0) anchor_ = {x, y};
    shown_ = true;
    const Scale scale = editor_.scale();
    editor_.native().show_tooltip(this->text(), {scale.to_device(anchor_.x), scale.to_device(anchor_.y)});
}

void Tooltip::hide() {
    shown_ = false;
    editor_.native().hide_tooltip();
}

} // namespace qor
