/*
 * Lays cells out left to right in rows, wrapping at the right margin, and turns the result into a
 * cropped PNG. Adding a control or a drawing moves the layout cursor (x_, y_, row_height_) and
 * records what goes where. Nothing is painted until paint(), which runs the control tree first,
 * then the drawings, then titles and captions. write_png() takes the editor's pixels as they
 * stand, so it has to follow paint().
 */
#include "tools/pictures/gallery/gallery_sheet.h"

#include <algorithm>
#include <cstdio>

#include <stb/stb_image_write.h>

#include "framework/gui/pixels.h"
#include "widgets/common/palette.h"

namespace gallery {

namespace {

constexpr std::uint32_t kSheet = 0xFF1B2126;      // the sheet, a shade lighter than the wells
constexpr std::uint32_t kRule = 0xFF314047;

// Width of text in the font, counting only bytes it has glyphs for.
std::int32_t text_width(const qor::BitmapFont& font, std::string_view text) {
    std::int32_t w = 0;
    for (unsigned char c : text)
        if (const qor::Glyph* g = font.find(c)) w += g->x_advance;
    return w;
}

// The widest line of a caption.
std::int32_t caption_width(const qor::BitmapFont& font, std::string_view caption) {
    std::int32_t widest = 0;
    // Runs once for an empty caption, and min turns find's npos into the end of the text. For a
    // one-letter line, a break and another letter, start goes 0, 2, 4, and 4 ends the loop.
    for (std::size_t start = 0; start <= caption.size();) {
        const std::size_t end = std::min(caption.find('\n', start), caption.size());
        widest = std::max(widest, text_width(font, caption.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

} // namespace

Sheet::Sheet(const qor::BitmapFont& font) : font_(font) {
    root_.background = [](qor::Canvas canvas, std::int32_t, std::int32_t, std::int32_t x, std::int32_t y,
                          std::int32_t w, std::int32_t h) { qor::fill_rect(canvas, {x, y, x + w, y + h}, kSheet); };
    editor.root = &root_;
}

void Sheet::new_row() {
    // A row with nothing in it stays where it is, so repeated calls leave no empty bands.
    // Otherwise a row 70 high moves y_ by 70 + 30 + 10 = 110.
    if (row_height_ == 0 && x_ == kMargin) return;
    y_ += row_height_ + kCaption + kGap / 2;
    x_ = kMargin;
    row_height_ = 0;
}

void Sheet::section(std::string title) {
    new_row();
    if (!labels_.empty()) y_ += kGap;
    labels_.push_back({{kMargin, y_}, std::move(title), true, kWidth - 2 * kMargin});
    y_ += kTitle;
}

qor::Point Sheet::next_cell(std::int32_t width, std::int32_t height) {
    // The x_ > kMargin test keeps an oversized cell on a fresh row. With x_ at 244, a cell of 1200
    // would end at 1444, past 1376, and wraps.
    if (x_ > kMargin && x_ + width > kWidth - kMargin) new_row();
    const qor::Point at{x_, y_};
    x_ += width + kGap;
    row_height_ = std::max(row_height_, height);
    return at;
}

void Sheet::reserve(std::int32_t width, std::int32_t height, std::string caption, Drawing draw) {
    // Measured before the caption is moved away below. A 64 wide drawing with a 100 wide caption
    // gets a 108 wide cell and sits 22 pixels in.
    const std::int32_t cell = std::max(width, caption_width(font_, caption) + 8);
    const qor::Point at = next_cell(cell, height);
    labels_.push_back({{at.x, at.y + height + 4}, std::move(caption), false, cell});
    drawings_.emplace_back(qor::Point{at.x + (cell - width) / 2, at.y}, std::move(draw));
}

void Sheet::place(qor::Control& control, std::string caption, std::unique_ptr<qor::Control> owner) {
    const std::int32_t cell = std::max(control.width(), caption_width(font_, caption) + 8);
    const qor::Point at = next_cell(cell, control.height());
    control.set_position(at.x + (cell - control.width()) / 2, at.y);
    root_.add(control);
    labels_.push_back({{at.x, at.y + control.height() + 4}, std::move(caption), false, cell});
    controls_.push_back(std::move(owner));
}

void Sheet::paint() {
    editor.paint({0, 0, kWidth, kMaxHeight});
    const qor::Canvas c = editor.canvas();
    for (const auto& [at, draw] : drawings_) draw(c, at);
    for (const Label& label : labels_) {
        if (label.title) {
            qor::draw_text_bytes(c, font_, label.at.x, label.at.y + 6, Morvane::palette::kSwitchOn, label.text);
            qor::fill_rect(c, {label.at.x, label.at.y + 26, label.at.x + label.width, label.at.y + 27}, kRule);
            continue;
        }
        // The 4 pixels added at placement and two lines of 13 use up kCaption's 30.
        std::int32_t line_y = label.at.y;
        for (std::size_t start = 0; start <= label.text.size();) {
            const std::size_t end = std::min(label.text.find('\n', start), label.text.size());
            const std::string_view line = std::string_view(label.text).substr(start, end - start);
            const std::int32_t x = label.at.x + (label.width - text_width(font_, line)) / 2;
            qor::draw_text_bytes(c, font_, x, line_y, Morvane::palette::kArrow, line);
            line_y += 13;
            start = end + 1;
        }
    }
}

bool Sheet::write_png(const std::string& path) {
    // The buffer ends at kMaxHeight, so a longer sheet loses its lower part.
    const std::int32_t height = std::min(used_height(), kMaxHeight);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(kWidth) * height * 3);
    const std::uint32_t* pixels = editor.pixels();
    for (std::int32_t i = 0; i < kWidth * height; ++i) {
        // Pixels are 0xAARRGGBB: kSheet gives the bytes 1B, 21, 26, and alpha is dropped.
        rgb.push_back(static_cast<std::uint8_t>(pixels[i] >> 16));
        rgb.push_back(static_cast<std::uint8_t>(pixels[i] >> 8));
        rgb.push_back(static_cast<std::uint8_t>(pixels[i]));
    }
    return stbi_write_png(path.c_str(), kWidth, height, 3, rgb.data(), kWidth * 3) != 0;
}

} // namespace gallery
