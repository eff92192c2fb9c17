// The four backgrounds: the window, the two pages, the five modulator
// panels and the wave editor, painted from the layout table.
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
namespace lay = Morvane::layout;
using namespace measure;

// The name in the top bar: a small waveform mark and the letter-spaced name.
void logo(const qor::Canvas& c, const qor::BitmapFont& font) {
    Points wave;
    for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24.0f;
        const float saw = t < 0.5f ? t * 2.0f : (t - 0.5f) * 2.0f;
        wave.push_back({18.0f + 22.0f * t, 31.0f - 12.0f * saw});
    }
    stroke(c, wave, 2.0f, pal::kBar);
    text_at(c, font, 50, 16, pal::kSkinLogo, "MORVANE", 3);
    text_at(c, font, 50 + text_width(font, "MORVANE", 3) + 4, 16, pal::kBar, "3", 0);
}

Image window_background(const qor::BitmapFont& font, qor::Scale scale) {
    Image image(1046, 674, pal::kSkinBase, scale);
    const qor::Canvas c = image.canvas();
    // Top bar: shaded, with a dark edge and a faint light line under it.
    const int bar = Zoom(c).row(kTopBarHeight);
    for (int y = 0; y < bar; ++y)
        device_box(c, {0, y, c.width, y + 1}, mix(0xFF1E252B, pal::kSkinTopBar, static_cast<float>(y) / static_cast<float>(bar)));
    hline(c, 0, 1046, kTopBarHeight, pal::kSkinShadow);
    hline(c, 0, 1046, kTopBarHeight + 1, 0xFF1A1F24);
    logo(c, font);
    paint_label(c, font, "PRESET", 414, 19, 2, pal::kSkinLabelDim);
    paint_container(c, font, lay::Container::Root, {0, 0});
    return image;
}

Image page_backgrounds(const qor::BitmapFont& font, qor::Scale scale) {
    Image image(1042, 560, pal::kSkinBase, scale);
    paint_container(image.band(0, 280), font, lay::Container::SynthPage, {0, 0});
    paint_container(image.band(280, 280), font, lay::Container::EffectsPage, {0, 0});
    return image;
}

Image modulator_backgrounds(const qor::BitmapFont& font, qor::Scale scale) {
    constexpr lay::Container kBands[] = {lay::Container::AdsrPanel, lay::Container::MsegPanel,
                                         lay::Container::LfoPanel, lay::Container::XlfoPanel,
                                         lay::Container::XformPanel};
    Image image(660, 1390, pal::kSkinBase, scale);
    for (int band = 0; band < 5; ++band) {
        const qor::Canvas c = image.band(278 * band, 278);
        paint_container(c, font, kBands[band], {0, 0});
        // The knob column on the left stands apart from the editors; the
        // Xform's source row runs under it, so there the rule stops above.
        vline(c, 84, 14, kBands[band] == lay::Container::XformPanel ? 238 : 264, pal::kSkinPlateEdge);
        if (kBands[band] == lay::Container::MsegPanel) {
            const Zoom z(c);
            paint_grid_strip(part(c, {436, 248, 648, 270}), font, true, plate_colour(z.rect({2, 2, 658, 276}), z.row(259)));
        }
    }
    return image;
}

Image wave_editor_background(const qor::BitmapFont& font, qor::Scale scale) {
    Image image(660, 334, pal::kSkinBase, scale);
    paint_container(image.canvas(), font, lay::Container::WaveEditor, {0, 0});
    return image;
}

constexpr std::array kPainters{
    Painter{101, ImageKind::Colour, window_background},
    Painter{109, ImageKind::Colour, modulator_backgrounds},
    Painter{130, ImageKind::Colour, wave_editor_background},
    Painter{133, ImageKind::Colour, page_backgrounds},
};

} // namespace

std::span<const Painter> background_painters() { return kPainters; }

} // namespace skin
