// specimen: draws a sample of everything the software renderer offers into a
// PNG file, so that anyone can look at what the editor's widgets draw with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/images.h"
#include "framework/gui/path.h"
#include "framework/gui/pixels.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/resources.h"
#include "framework/gui/stroker.h"

namespace {

// Paints several groups of samples into one 32-bit canvas in memory, packs that canvas into RGB
// bytes and writes it as a PNG. Vector shapes share one route: points go in as a path, directly or
// through a stroker, and the rasterizer is sorted before it renders. Text needs the glyph atlas
// decoded and the font loaded from it first. Later drawing lands over earlier drawing, so
// backgrounds and fills come before what sits on them.
constexpr int kWidth = 480;
constexpr int kHeight = 260;

// Feeds an open or closed polyline through a 2 px stroker into a rasterizer.
void stroke(qor::Rasterizer& r, const std::vector<qor::PathPoint>& points, bool closed, float width = 2.0f) {
    qor::Stroker s;
    s.set_width(width);
    for (std::size_t i = 0; i < points.size(); ++i)
        s.add_vertex(points[i].x, points[i].y, i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
    if (closed) s.add_vertex(0, 0, qor::path_cmd::end_closed_poly);
    qor::add_path(r, s);
}

// Returns steps + 1 points, both ends included; steps is a divisor, so it must be at least 1.
// Angles are radians, and since y grows downward a rising angle turns clockwise on screen.
std::vector<qor::PathPoint> arc(float cx, float cy, float radius, float from, float to, int steps) {
    std::vector<qor::PathPoint> points;
    for (int i = 0; i <= steps; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return points;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "specimen.png";
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    // The canvas only points into pixels, so the vector must keep its size while anything draws.
    const qor::Canvas canvas{pixels.data(), kWidth, kHeight, kWidth};
    qor::fill_rect(canvas, {0, 0, kWidth, kHeight}, 0xFF202326);
    qor::fill_rect(canvas, {8, 8, 232, 120}, 0xFF2E3236);
    // The fill above takes edges, the frame a position and a size: 232 - 8 = 224 and 120 - 8 =
    // 112.
    qor::draw_frame(canvas, 8, 8, 224, 112);

    // Text in the library's own font.
    const qor::MaskImage atlas = qor::decode_mask(qor::find_resource(108, qor::ResourceType::Png));
    const qor::BitmapFont font = qor::load_font(atlas, qor::find_resource(137, qor::ResourceType::Data));
    if (font.size() == 0) {
        std::fprintf(stderr, "specimen: the embedded font is missing\n");
        return 2;
    }
    // The escapes are UTF-8, two bytes for each of five accented letters.
    qor::draw_text(canvas, font, 16, 14, 0xFFF1EADD, "Morvane3 specimen \xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC");
    qor::draw_text(canvas, font, 16, 32, 0xFF44EEFF, "Filter1 Cutoff  22000.0 Hz");
    qor::draw_text(canvas, font, 16, 50, 0xFFD94A34, "Reverb Mix  50.0 %");
    qor::draw_text(canvas, font, 16, 68, 0xFF70C2C2, "0123456789 +-.,:; ?!()[]");
    qor::draw_text(canvas, font, 16, 86, 0xFFFFFFFF, "The quick brown fox jumps over");
    const qor::TextExtent e = qor::measure_text(font, "measured");
    // The extent is relative to the text's origin, hence the shift by 16 and 104. The box is
    // filled first, or it would cover the word.
    qor::fill_rect(canvas, {16 + e.left, 104 + e.top, 16 + e.right, 104 + e.bottom}, 0xFF44474B);
    qor::draw_text(canvas, font, 16, 104, 0xFFF1EADD, "measured");

    // A filled envelope-like area under a curve, and the curve stroked on top.
    qor::Rasterizer area, curve;
    std::vector<qor::PathPoint> wave;
    for (int i = 0; i <= 200; ++i) {
        const float x = 250.0f + static_cast<float>(i);
        // A decaying sine around y = 70; subtracting puts positive values higher. At i = 14 the
        // offset is about 35.6, so y is about 34.4.
        wave.push_back({x, 70.0f - 45.0f * std::exp(-i / 60.0f) * std::sin(i / 9.0f)});
    }
    std::vector<qor::PathPoint> filled = wave;
    // The corners go into a copy, right one first to continue the outline, so the stroked curve
    // stays free of them.
    filled.push_back({450.0f, 118.0f});
    filled.push_back({250.0f, 118.0f});
    qor::PolylinePath fill_path(filled, true);
    qor::add_path(area, fill_path);
    area.sort();
    area.render(canvas, nullptr, 0xFF2F5A5A);
    stroke(curve, wave, false);
    curve.sort();
    curve.render(canvas, nullptr, 0xFF70C2C2);

    // Knob-like rings: a track, a modulation range and a pointer.
    for (int k = 0; k < 4; ++k) {
        const float cx = 40.0f + 60.0f * static_cast<float>(k), cy = 180.0f;
        // Starts at 135 degrees, lower left, and sweeps 270 clockwise over the top, leaving a gap
        // at the bottom.
        const float start = 0.75f * std::numbers::pi_v<float>, span = 1.5f * std::numbers::pi_v<float>;
        const float value = 0.2f + 0.25f * static_cast<float>(k);
        qor::Rasterizer track, range, pointer;
        stroke(track, arc(cx, cy, 20.0f, start, start + span, 48), false, 3.0f);
        track.sort();
        track.render(canvas, nullptr, 0xFF44474B);
        // The range ends at the pointer's angle. The smallest value, 0.2, starts it at 0.05, still
        // within the track.
        stroke(range, arc(cx, cy, 20.0f, start + span * (value - 0.15f), start + span * value, 24), false, 3.0f);
        range.sort();
        range.render(canvas, nullptr, 0xFFD94A34);
        const float a = start + span * value;
        stroke(pointer, {{cx, cy}, {cx + 14.0f * std::cos(a), cy + 14.0f * std::sin(a)}}, false);
        pointer.sort();
        pointer.render(canvas, nullptr, 0xFFF1EADD);
    }

    // A filled star with the hard-edged renderer, and a closed stroked polygon.
    std::vector<qor::PathPoint> star;
    for (int i = 0; i < 10; ++i) {
        // Outer and inner corners alternate every 36 degrees; -0.5 puts the first at the top,
        // (300, 156).
        const float r = i % 2 ? 14.0f : 34.0f, a = std::numbers::pi_v<float> * (static_cast<float>(i) / 5.0f - 0.5f);
        star.push_back({300.0f + r * std::cos(a), 190.0f + r * std::sin(a)});
    }
    qor::Rasterizer solid, outline;
    qor::PolylinePath star_path(star, true);
    qor::add_path(solid, star_path);
    solid.sort();
    solid.render_aliased(canvas, 0xFF3C6E9E);
    stroke(outline, star, true);
    outline.sort();
    outline.render(canvas, nullptr, 0xFFF1EADD);

    // Masks: a soft disc drawn in colour, over a fixed background and as grey.
    std::vector<std::uint8_t> disc(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f);
            // Full up to 14 pixels from the centre, zero from 15; a distance of 14.5 gives 127.
            // The clamp keeps the value within a byte.
            disc[y * 32 + x] = static_cast<std::uint8_t>(255.0f * std::clamp(15.0f - d, 0.0f, 1.0f));
        }
    const qor::MaskView mask{disc.data(), 32, 32, 32};
    qor::draw_mask(canvas, mask, 360, 160, 0xFF44EEFF);
    qor::copy_mask_grey(canvas, mask, 400, 160);
    // A 32 by 32 window into the same pixels; its stride stays kWidth so that each row steps down
    // one full picture row.
    qor::Canvas corner{canvas.row(200) + 360, 32, 32, kWidth};
    qor::draw_mask_on(corner, mask, 0xFFD94A34, 0xFF101214);

    // Save as opaque RGB.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
        // Red, green, blue from 0xAARRGGBB, dropping alpha: 0xFF202326 becomes 20, 23, 26 in hex.
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    if (!stbi_write_png(out.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3)) {
        std::fprintf(stderr, "specimen: cannot write \"%s\"\n", out.c_str());
        return 2;
    }
    std::printf("wrote %s\n", out.c_str());
    return 0;
}
