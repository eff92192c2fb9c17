// The knob frame strip, the two value-arc strips and the large knob face.
#include <algorithm>
#include <array>

#include "tools/generators/skin/measurements.h"
#include "tools/generators/skin/painters.h"
#include "widgets/common/palette.h"

namespace skin {
namespace {

using namespace measure;
namespace pal = Morvane::palette;
using Morvane::skin::ImageKind;

// One 36 x 36 knob frame, drawn as coverage: the knob's colour shows dimly
// on the body, brighter on the rim and fully on the pointer.
void knob_frame(const qor::Canvas& c, float value) {
    const float cx = kKnobCentre, cy = kKnobCentre;
    // Body: a dim disc, a touch brighter towards the top as if lit from above.
    fill_disc(c, cx, cy, kKnobBodyRadius, grey(0x34));
    fill_disc(c, cx, cy - 1.5f, kKnobBodyRadius - 3.0f, grey(0x3E));
    // Rim: a brighter ring with a soft inner edge.
    fill_ring(c, cx, cy, kKnobBodyRadius, kKnobRimOuter, grey(0x70));
    fill_ring(c, cx, cy, kKnobBodyRadius - 1.0f, kKnobBodyRadius, grey(0x50));
    // Pointer: from near the centre to the rim, full coverage.
    const float degrees = kKnobStartDegrees + kKnobSweepDegrees * value;
    const qor::PathPoint inner = polar(c, cx, cy, 5.0f, degrees);
    const qor::PathPoint outer = polar(c, cx, cy, kKnobRimOuter - 0.5f, degrees);
    const qor::PathPoint line[] = {inner, outer};
    stroke(c, line, 2.6f, grey(0xFF));
}

Image knob_strip(const qor::BitmapFont&, qor::Scale scale) {
    constexpr int kFrames = 127;
    Image image = mask_image(36, 36 * kFrames, scale);
    for (int i = 0; i < kFrames; ++i)
        knob_frame(image.band(36 * i, 36), static_cast<float>(i) / (kFrames - 1));
    return image;
}

// A 38 x 28 value arc: a faint track over the whole sweep and the value band
// from `from` (0 = start, 0.5 = centre) to the value.
void arc_frame(const qor::Canvas& c, float from, float value) {
    const float start = kArcStartDegrees;
    const float sweep = kArcSweepDegrees;
    fill_ring_arc(c, kArcCentreX, kArcCentreY, kArcInner + 1.0f, kArcOuter - 1.0f, start, start + sweep, grey(0x40));
    const float a = start + sweep * std::min(from, value);
    const float b = start + sweep * std::max(from, value);
    if (b - a > 0.5f) fill_ring_arc(c, kArcCentreX, kArcCentreY, kArcInner, kArcOuter, a, b, grey(0xFF));
    // The origin of a bipolar arc is always marked, so zero reads as zero.
    if (from > 0.0f) {
        const float o = start + sweep * from;
        fill_ring_arc(c, kArcCentreX, kArcCentreY, kArcInner - 1.0f, kArcOuter + 0.5f, o - 2.0f, o + 2.0f, grey(0xC0));
    }
}

Image arc_strip(float from, qor::Scale scale) {
    constexpr int kFrames = 31;
    Image image = mask_image(38, 28 * kFrames, scale);
    for (int i = 0; i < kFrames; ++i) arc_frame(image.band(28 * i, 28), from, static_cast<float>(i) / (kFrames - 1));
    return image;
}

Image unipolar_arcs(const qor::BitmapFont&, qor::Scale scale) { return arc_strip(0.0f, scale); }
Image bipolar_arcs(const qor::BitmapFont&, qor::Scale scale) { return arc_strip(0.5f, scale); }

// The large knob face: a shaded body on the plate colour with a scale of
// eleven ticks around the same 280-degree sweep.
Image large_knob(const qor::BitmapFont&, qor::Scale scale) {
    Image image(118, 103, pal::kSkinPlateTop, scale);
    const qor::Canvas c = image.canvas();
    const float cx = 59.0f, cy = 53.0f;
    for (int i = 0; i <= 10; ++i) {
        const float d = kKnobStartDegrees + kKnobSweepDegrees * static_cast<float>(i) / 10.0f;
        const float inner = (i % 5 == 0) ? 41.0f : 43.0f;
        const qor::PathPoint tick[] = {polar(c, cx, cy, inner, d), polar(c, cx, cy, 47.0f, d)};
        stroke(c, tick, 1.5f, i % 5 == 0 ? pal::kSkinTitle : pal::kSkinLabelDim);
    }
    fill_disc(c, cx, cy + 2.0f, 37.5f, pal::kSkinShadow);
    fill_disc(c, cx, cy, 36.0f, pal::kSkinPlateEdge);
    // Body shaded from a lit top to a darker bottom in rings.
    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i) / 11.0f;
        fill_disc(c, cx, cy - 2.0f * t, 35.0f - 1.2f * static_cast<float>(i), mix(0xFF1E262C, 0xFF2C373E, t));
    }
    fill_ring(c, cx, cy, 34.0f, 35.0f, pal::kSkinPlateLight);
    return image;
}

constexpr std::array kPainters{
    Painter{102, ImageKind::Mask, knob_strip},
    Painter{125, ImageKind::Mask, unipolar_arcs},
    Painter{126, ImageKind::Mask, bipolar_arcs},
    Painter{115, ImageKind::Colour, large_knob},
};

} // namespace

std::span<const Painter> knob_painters() { return kPainters; }

} // namespace skin
