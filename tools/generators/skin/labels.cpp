// Masks made of text: the ratio digits, the header labels and digits, the
// filter knob's two names, the toggle and switch labels and the INIT face.
#include <array>

#include "framework/gui/pixels.h"
#include "tools/generators/skin/painters.h"

namespace skin {
namespace {

using Morvane::skin::ImageKind;
constexpr std::uint32_t kFull = 0xFFFFFFFFu;

// Tightens the letters when a word is wider than its cell (layout pixels).
int tracking_to_fit(const qor::BitmapFont& font, qor::Scale scale, std::string_view text, int width) {
    int tracking = 0;
    while (tracking > -2 && ink_bounds(font, text, tracking).width() > scale.to_device(width)) --tracking;
    return tracking;
}

// Labels stacked in frames of the given height, ink centred in each.
Image stacked_labels(const qor::BitmapFont& font, qor::Scale scale, int width, int frame_height,
                     std::span<const std::string_view> texts) {
    Image image = mask_image(width, frame_height * static_cast<int>(texts.size()), scale);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int y = frame_height * static_cast<int>(i);
        text_centred(image.canvas(), font, {0, y, width, y + frame_height}, kFull, texts[i],
                     tracking_to_fit(font, scale, texts[i], width));
    }
    return image;
}

Image type_labels(const qor::BitmapFont& font, qor::Scale scale) {
    constexpr std::string_view texts[] = {"ADSR", "MSEG", "LFO", "XLFO", "XFORM"};
    return stacked_labels(font, scale, 48, 10, texts);
}

Image header_digits(const qor::BitmapFont& font, qor::Scale scale) {
    constexpr std::string_view texts[] = {"1", "2", "3", "4"};
    return stacked_labels(font, scale, 7, 10, texts);
}

Image filter_knob_labels(const qor::BitmapFont& font, qor::Scale scale) {
    constexpr std::string_view texts[] = {"FREQ", "OFFSET"};
    return stacked_labels(font, scale, 47, 10, texts);
}

// Digits as seven crisp segments, 2 px wide, in 12 x 18 cells: a display
// face that reads at a glance and keeps every digit the same width. At a
// zoom each segment starts on its edge's device place and keeps one
// thickness (two layout pixels' worth), so that where layout pixels round
// to unequal device widths every stroke of a digit still matches.
Image ratio_digits(const qor::BitmapFont&, qor::Scale scale) {
    // Segments a..g as bits 0..6.
    constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    Image image = mask_image(120, 18, scale);
    const int t = scale.to_device(2);
    for (int d = 0; d < 10; ++d) {
        const qor::Canvas c = part(image.canvas(), {12 * d, 0, 12 * d + 12, 18});
        const Zoom z(c);
        auto on = [&](int bit) { return (kSegments[d] >> bit) & 1; };
        auto across = [&](int y) { device_box(c, {z.col(3), z.row(y), z.col(9), z.row(y) + t}, kFull); };
        auto down = [&](int x, int y0, int y1) { device_box(c, {z.col(x), z.row(y0), z.col(x) + t, z.row(y1)}, kFull); };
        // Columns 2..3 and 8..9, rows 1..2, 8..9 and 15..16.
        if (on(0)) across(1);
        if (on(1)) down(8, 2, 9);
        if (on(2)) down(8, 9, 16);
        if (on(3)) across(15);
        if (on(4)) down(2, 9, 16);
        if (on(5)) down(2, 2, 9);
        if (on(6)) across(8);
        // Soften the outer corners where two segments meet, for a rounded
        // face: the notch between them is filled half way.
        const int left[2] = {z.col(2), z.col(3)}, right[2] = {z.col(9), z.col(8) + t};
        const int top[2] = {z.row(1), z.row(2)}, bottom[2] = {z.row(16), z.row(15) + t};
        for (const bool upper : {true, false}) {
            for (const bool at_left : {true, false}) {
                const bool horizontal = on(upper ? 0 : 3);
                const bool vertical = at_left ? on(upper ? 5 : 4) : on(upper ? 1 : 2);
                if (!horizontal || !vertical) continue;
                const int* cols = at_left ? left : right;
                const int* rows = upper ? top : bottom;
                device_box(c, {cols[0], rows[0], cols[1], rows[1]}, grey(0x90));
            }
        }
    }
    return image;
}

Image cell_labels(const qor::BitmapFont& font, qor::Scale scale, int width, int height,
                  std::span<const Morvane::skin::LabelCell> cells) {
    Image image = mask_image(width, height, scale);
    for (const Morvane::skin::LabelCell& cell : cells)
        text_centred(image.canvas(), font, {cell.x, 0, cell.x + cell.width, height}, kFull, cell.text,
                     tracking_to_fit(font, scale, cell.text, cell.width - 2));
    return image;
}

Image toggle_labels(const qor::BitmapFont& font, qor::Scale scale) {
    return cell_labels(font, scale, 611, 21, Morvane::skin::kToggleLabels);
}

// Plus and minus drawn as crisp bars, centred in their 37-wide cells.
Image polarity_labels(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(75, 16, scale);
    const qor::Canvas c = image.canvas();
    for (const Morvane::skin::LabelCell& cell : Morvane::skin::kPolarityLabels) {
        const int cx = cell.x + cell.width / 2;
        box(c, {cx - 4, 7, cx + 5, 9}, kFull);
        if (cell.text == "+") box(c, {cx - 1, 3, cx + 2, 13}, kFull);
    }
    return image;
}

Image eq_shape_labels(const qor::BitmapFont& font, qor::Scale scale) {
    Image image = mask_image(78, 14, scale);
    for (int i = 0; i < 3; ++i) {
        const std::string_view text = Morvane::skin::kEqShapeLabels[static_cast<std::size_t>(i)];
        text_centred(image.canvas(), font, {26 * i, 0, 26 * i + 26, 14}, kFull, text,
                     tracking_to_fit(font, scale, text, 25));
    }
    return image;
}

Image init_face(const qor::BitmapFont& font, qor::Scale scale) {
    Image image = mask_image(80, 20, scale);
    const qor::Canvas c = image.canvas();
    fill_rounded(c, {0, 0, 80, 20}, 4.0f, grey(0x38));
    outline_rounded(c, {0, 0, 80, 20}, 4.0f, grey(0xA0));
    text_centred(c, font, {0, 0, 80, 20}, kFull, "INIT", 1);
    return image;
}

constexpr std::array kPainters{
    Painter{103, ImageKind::Mask, ratio_digits},
    Painter{104, ImageKind::Mask, type_labels},
    Painter{105, ImageKind::Mask, header_digits},
    Painter{106, ImageKind::Mask, filter_knob_labels},
    Painter{124, ImageKind::Mask, toggle_labels},
    Painter{132, ImageKind::Mask, polarity_labels},
    Painter{136, ImageKind::Mask, eq_shape_labels},
    Painter{139, ImageKind::Mask, init_face},
};

} // namespace

std::span<const Painter> label_painters() { return kPainters; }

} // namespace skin
