// The small colour images: the page switch, the slide switch face, the lamp
// and the grid-setting strip.
#include <array>

#include "framework/gui/pixels.h"
#include "tools/generators/skin/measurements.h"
#include "tools/generators/skin/painters.h"
#include "tools/generators/skin/surfaces.h"
#include "widgets/common/palette.h"

namespace skin {
namespace {

using Morvane::skin::ImageKind;
namespace pal = Morvane::palette;

// Two 72 x 26 cells, SYNTH and EFFECTS; rows 0..25 show both unlit, rows
// 26..51 both lit. The switch shows each cell from the band of its state.
Image page_switch(const qor::BitmapFont& font, qor::Scale scale) {
    Image image(144, 52, pal::kSkinTopBar, scale);
    constexpr std::string_view kNames[] = {"SYNTH", "EFFECTS"};
    for (int lit = 0; lit < 2; ++lit) {
        const qor::Canvas band = image.band(26 * lit, 26);
        fill_rounded(band, {0, 0, 144, 26}, 5.0f, pal::kSkinPlateEdge);
        for (int cell = 0; cell < 2; ++cell) {
            const qor::Rect r{72 * cell + (cell == 0 ? 1 : 0), 1, 72 * cell + 72 - (cell == 1 ? 1 : 0), 25};
            // Only the outer corners are round; the inner edge meets the other cell.
            const qor::Rect shape{cell == 0 ? r.left : r.left - 6, r.top, cell == 0 ? r.right + 6 : r.right, r.bottom};
            const qor::Canvas clip = part(band, {r.left, 0, r.right, 26});
            const qor::Rect local{shape.left - r.left, shape.top, shape.right - r.left, shape.bottom};
            if (lit)
                fill_rounded_gradient(clip, local, 4.0f, 0xFF3A8D9C, pal::kAccent);
            else
                fill_rounded_gradient(clip, local, 4.0f, 0xFF222A30, 0xFF1A2025);
            text_centred(band, font, {r.left, 0, r.right, 26}, lit ? pal::kWhite : pal::kSkinLabel, kNames[cell], 1);
        }
        vline(band, 72, 1, 25, pal::kSkinShadow);
    }
    return image;
}

// A slide switch: a pill track with its knob left (off) or right (on, lit).
Image slide_switch(const qor::BitmapFont&, qor::Scale scale) {
    Image image(78, 48, pal::kSkinPlateBottom, scale);
    for (int on = 0; on < 2; ++on) {
        const qor::Canvas band = image.band(24 * on, 24);
        const qor::Rect track{3, 4, 75, 20};
        fill_rounded(band, {track.left, track.top + 1, track.right, track.bottom + 1}, 8.0f, pal::kSkinPlateLight);
        fill_rounded(band, track, 8.0f, pal::kSkinShadow);
        fill_rounded(band, {track.left + 1, track.top + 1, track.right - 1, track.bottom - 1}, 7.0f,
                     on ? pal::kAccent : pal::kSkinTrack);
        const float cx = on ? 66.0f : 12.0f;
        fill_disc(band, cx, 13.0f, 8.5f, pal::kSkinShadow);
        fill_disc(band, cx, 12.0f, 8.0f, on ? pal::kSwitchOn : 0xFF7A8A90);
        fill_disc(band, cx, 11.0f, 6.0f, on ? 0xFFDDF0F0 : 0xFF8E9EA4);
    }
    return image;
}

// A lit lamp with a soft glow, on the plate colour.
Image lamp(const qor::BitmapFont&, qor::Scale scale) {
    Image image(23, 13, pal::kSkinPlateTop, scale);
    const qor::Canvas c = image.canvas();
    fill_rounded(c, {1, 1, 22, 12}, 5.0f, mix(pal::kSkinPlateTop, pal::kHighlight, 0.18f));
    fill_rounded(c, {3, 3, 20, 10}, 3.5f, mix(pal::kSkinPlateTop, pal::kHighlight, 0.55f));
    fill_rounded(c, {5, 4, 18, 9}, 2.5f, pal::kHighlight);
    return image;
}

// The shape editors' strip sits at row 248 of the MSEG panel plate, the wave
// editor's at row 10 of its plate: each state on the plate colour it meets.
Image grid_strip(const qor::BitmapFont& font, qor::Scale scale) {
    Image image(212, 44, 0, scale);
    const qor::Rect panel_plate{2, 2, 658, 276};
    const qor::Rect editor_plate{2, 2, 658, 332};
    const Zoom z(image.canvas());
    paint_grid_strip(image.band(0, 22), font, true, plate_colour(z.rect(panel_plate), z.row(259)));
    paint_grid_strip(image.band(22, 22), font, false, plate_colour(z.rect(editor_plate), z.row(21)));
    return image;
}

constexpr std::array kPainters{
    Painter{131, ImageKind::Colour, slide_switch},
    Painter{134, ImageKind::Colour, page_switch},
    Painter{135, ImageKind::Colour, lamp},
    Painter{138, ImageKind::Colour, grid_strip},
};

} // namespace

std::span<const Painter> face_painters() { return kPainters; }

} // namespace skin
