/*
 * Queues one captioned cell on the sheet for each entry of kSkinImages, images up to 400 wide
 * first and wider ones under a second heading. Each image is decoded at once, but its pixels reach
 * the canvas only when Sheet::paint() calls the stored lambda, which shares ownership of the
 * decoded data. Tall stacked strips are cut into a grid whose size is worked out before the cell
 * is reserved.
 */
#include "tools/pictures/gallery/skin_sheet.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <string>

#include "framework/gui/images.h"
#include "framework/gui/pixels.h"
#include "framework/gui/resources.h"
#include "resources/skin_images.h"
#include "tools/pictures/gallery/gallery_sheet.h"
#include "widgets/common/palette.h"

namespace gallery {

namespace {

using Morvane::skin::FrameLayout;
using Morvane::skin::ImageKind;
using Morvane::skin::SkinImage;

constexpr std::int32_t kFrameGap = 4;
constexpr std::int32_t kTallStrip = 300;   // stacked strips taller than this are shown frame by frame

// The size is that of the whole strip, not of one frame, as in "5  64 x 8128 mask, 127 frames".
std::string describe(const SkinImage& image) {
    std::string text = std::to_string(image.id) + "  " + std::to_string(image.width) + " x " +
                       std::to_string(image.height) + (image.kind == ImageKind::Mask ? " mask" : " colour");
    if (image.frames > 1) text += ", " + std::to_string(image.frames) + " frames";
    return text;
}

// Draws one w x h block of the image at (x, y) of the canvas.
void draw_block(const qor::Canvas& canvas, const SkinImage& image, const qor::MaskImage& mask,
                const qor::ColorImage& colour, std::int32_t src_y, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h) {
    // Only the decoded image that matches kind is used; the other one was left empty.
    if (image.kind == ImageKind::Mask) {
        qor::fill_rect(canvas, {x, y, x + w, y + h}, Morvane::palette::kWell);
        qor::draw_mask(canvas, mask.view(), 0, src_y, x, y, w, h, Morvane::palette::kText);
    } else {
        qor::copy_image(colour.view(), 0, src_y, canvas, x, y, w, h);
    }
}

} // namespace

void add_skin_images(Sheet& sheet) {
    // Small images first, the backgrounds last.
    std::vector<const SkinImage*> order;
    for (const SkinImage& image : Morvane::skin::kSkinImages) order.push_back(&image);
    // Stable, so both groups keep the table's order; a width of exactly 400 counts as small.
    std::stable_sort(order.begin(), order.end(),
                     [](const SkinImage* a, const SkinImage* b) { return (a->width > 400) < (b->width > 400); });

    sheet.section("Skin images");
    bool backgrounds = false;
    for (const SkinImage* image : order) {
        // Decoded once here; the drawings run after the controls are painted.
        auto mask = std::make_shared<qor::MaskImage>();
        // std::function needs a copyable callable, so the lambda holds shared pointers rather than
        // unique ones.
        auto colour = std::make_shared<qor::ColorImage>();
        const auto bytes = qor::find_resource(image->id, qor::ResourceType::Png);
        if (image->kind == ImageKind::Mask) *mask = qor::decode_mask(bytes);
        else *colour = qor::decode_color(bytes);
        // After the sort this holds once, at the first wide image.
        if (!backgrounds && image->width > 400) {
            sheet.section("Skin backgrounds");
            backgrounds = true;
        }
        std::int32_t columns = 1;
        std::int32_t w = image->width, h = image->height;
        const std::int32_t fh = image->frame_height();
        if (image->layout == FrameLayout::Stacked && image->frames > 1 && image->height > kTallStrip) {
            // The added gap makes up for the last column needing none after it. For 127 frames of
            // 64 x 64, 1356 / 68 gives 19 columns, which makes 7 rows and a cell of 1288 x 472.
            // max keeps one column when a frame is wider than the usable width.
            columns = std::max(1, std::min(image->frames, (Sheet::kWidth - 2 * Sheet::kMargin + kFrameGap) /
                                                              (image->width + kFrameGap)));
            const std::int32_t rows = (image->frames + columns - 1) / columns;
            w = columns * (image->width + kFrameGap) - kFrameGap;
            h = rows * (fh + kFrameGap) - kFrameGap;
        }
        sheet.reserve(w, h, describe(*image), [image, mask, colour, columns, fh](const qor::Canvas& canvas, qor::Point at) {
            if (columns == 1) {
                draw_block(canvas, *image, *mask, *colour, 0, at.x, at.y, image->width, image->height);
                return;
            }
            for (std::int32_t f = 0; f < image->frames; ++f)
                draw_block(canvas, *image, *mask, *colour, f * fh, at.x + (f % columns) * (image->width + kFrameGap),
                           at.y + (f / columns) * (fh + kFrameGap), image->width, fh);
        });
    }
}

} // namespace gallery
