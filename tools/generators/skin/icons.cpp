// The small symbolic masks: arrows, tool and toggle icons, source icons,
// shape icons, the slider handle and the pan track.
#include <array>
#include <cmath>
#include <numbers>

#include "framework/gui/pixels.h"
#include "tools/generators/skin/measurements.h"
#include "tools/generators/skin/painters.h"
#include "tools/generators/skin/surfaces.h"

namespace skin {
namespace {

using Morvane::skin::ImageKind;
// Opaque white, the default colour of the helpers below. Its red, green and blue are equal, as
// main's grey check demands of every mask.
constexpr std::uint32_t kFull = 0xFFFFFFFFu;

using Pt = qor::PathPoint;

void line(const qor::Canvas& c, Pt a, Pt b, float width, std::uint32_t colour = kFull) {
    const Pt points[] = {a, b};
    stroke(c, points, width, colour);
}

// Callers can write the points in braces. The span only borrows the list, which lives until the
// call returns, so nothing may keep it.
void polyline(const qor::Canvas& c, std::initializer_list<Pt> points, float width, std::uint32_t colour = kFull) {
    stroke(c, std::span<const Pt>(points.begin(), points.size()), width, colour);
}

void polygon(const qor::Canvas& c, std::initializer_list<Pt> points, std::uint32_t colour = kFull) {
    fill(c, std::span<const Pt>(points.begin(), points.size()), colour);
}

// Crisp filled pixels, for lines that must not blur.
void block(const qor::Canvas& c, int x, int y, int w, int h, std::uint32_t colour = kFull) {
    // Turns a corner and a size into edges: block(c, 2, 1, 4, 3) becomes the box {2, 1, 6, 4},
    // columns 2..5 and rows 1..3.
    box(c, {x, y, x + w, y + h}, colour);
}

Image spin_arrows(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(12, 12, scale);
    const qor::Canvas c = image.canvas();
    // The two triangles mirror each other about x = 6, with tips at 1 and 11 and a one-pixel gap
    // between their upright sides.
    polygon(c, {{5.5f, 2.0f}, {5.5f, 10.0f}, {1.0f, 6.0f}});
    polygon(c, {{6.5f, 2.0f}, {11.0f, 6.0f}, {6.5f, 10.0f}});
    return image;
}

Image down_arrow(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(14, 14, scale);
    polygon(image.canvas(), {{2.5f, 8.0f}, {11.5f, 8.0f}, {7.0f, 12.5f}});
    return image;
}

// A pencil lying from lower left (its tip) to upper right.
void pencil(const qor::Canvas& c, Pt tip, float length, float half_width) {
    // Half the square root of two turns a distance along the diagonal into equal x and y steps. In
    // at(), s runs from the tip up and to the right, and w runs across the pencil, positive
    // towards the lower right.
    const float k = std::numbers::sqrt2_v<float> / 2.0f;
    auto at = [&](float s, float w) { return Pt{tip.x + (s + w) * k, tip.y + (w - s) * k}; };
    // With half_width 2.4 the tip is 4.32 long and the body ends at 18 - 2.88 = 15.12. The length
    // must exceed three half widths plus 1, here 8.2, or the body turns inside out.
    const float tip_length = half_width * 1.8f;
    polygon(c, {tip, at(tip_length, -half_width), at(tip_length, half_width)});
    const float body_end = length - half_width * 1.2f;
    // The body and the end piece each start 1.0 after the part before them, and these gaps are
    // what separate tip, body and end in a one-colour mask.
    polygon(c, {at(tip_length + 1.0f, -half_width), at(body_end, -half_width), at(body_end, half_width),
                at(tip_length + 1.0f, half_width)});
    polygon(c, {at(body_end + 1.0f, -half_width), at(length, -half_width), at(length, half_width),
                at(body_end + 1.0f, half_width)});
}

Image pencil_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(20, 20, scale);
    // The axis ends near (15.7, 4.3) and the outermost corners near (17.4, 6.0) and (14.0, 2.6),
    // so the pencil stays inside the 20 x 20 image.
    pencil(image.canvas(), {3.0f, 17.0f}, 18.0f, 2.4f);
    return image;
}

Image magnet_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(17, 15, scale);
    const qor::Canvas c = image.canvas();
    // A U with its poles up; the poles at full strength, the bend softer.
    Points u = arc(c, 8.5f, 7.5f, 5.0f, 90.0f, 270.0f);
    // The arc runs from the right side (13.5, 7.5) through the bottom to the left side (3.5, 7.5).
    // The right leg's top therefore goes in front and the left leg's top at the end; swapped, the
    // legs would cross the U.
    u.insert(u.begin(), Pt{13.5f, 4.0f});
    u.push_back({3.5f, 4.0f});
    stroke(c, u, 3.2f, grey(0xB8));
    // The poles fill rows 1..3, directly above the legs' ends at y = 4, and are drawn after the
    // softer stroke so that they stay at full strength.
    block(c, 2, 1, 4, 3);
    block(c, 12, 1, 4, 3);
    return image;
}

Image small_buttons(const qor::BitmapFont&, qor::Scale scale) {
    // Both pictures share one image, each centred in a half 17 wide: the lines about x = 8.5, the
    // cross about x = 25.5.
    Image image = mask_image(34, 16, scale);
    const qor::Canvas c = image.canvas();
    for (int y : {3, 7, 11}) block(c, 3, y, 11, 2);  // menu: three lines
    line(c, {21.0f, 4.0f}, {30.0f, 12.0f}, 2.0f);      // delete: a cross
    line(c, {30.0f, 4.0f}, {21.0f, 12.0f}, 2.0f);
    return image;
}

Image power_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(16, 17, scale);
    const qor::Canvas c = image.canvas();
    // Angles count clockwise from the top, so 35 to 325 leaves a 70-degree opening there for the
    // bar, which is centred on the same x = 8.
    stroke(c, arc(c, 8.0f, 9.5f, 5.5f, 35.0f, 325.0f), 2.0f, kFull);
    block(c, 7, 2, 2, 7);
    return image;
}

// Filter routing: serial (one path through both), parallel (split and
// joined), split (two separate paths). Each band is 46 rows, but the switch
// shows its three positions 30 rows apart (the labels overlap by 16 rows),
// so every icon keeps to the rows its position shows, 9..37 of its band.
void filter_box(const qor::Canvas& c, float cx, float cy) {
    // The centre is cut to whole pixels and the box is 11 x 11 around it: centre (16, 30) gives
    // {11, 25, 22, 36}.
    const qor::Rect r{static_cast<int>(cx) - 5, static_cast<int>(cy) - 5, static_cast<int>(cx) + 6,
                      static_cast<int>(cy) + 6};
    fill_rounded(c, r, 2.0f, kFull);
    // The dim inside leaves a frame two pixels wide and covers the path running beneath, so the
    // lines have to be drawn before their boxes.
    fill_rounded(c, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, 1.0f, grey(0x40));
}

Image routing_icons(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(32, 140, scale);
    const float w = 1.6f;
    // These ends keep the paths within rows 9..37 of each band, as the switch's overlapping
    // positions require.
    constexpr float top = 9.5f, bottom = 36.5f, middle = 23.0f;
    {
        const qor::Canvas c = image.band(0, 46);
        line(c, {16.0f, top}, {16.0f, bottom}, w);
        // The boxes take rows 11..21 and 25..35, so the path shows above, between and below them.
        filter_box(c, 16.0f, 16.0f);
        filter_box(c, 16.0f, 30.0f);
    }
    {
        const qor::Canvas c = image.band(46, 46);
        // This stroke carries the shared stems and the left branch; the next adds just the right
        // branch, from the split at (16, 12) to the join at (16, 34). The branches lie 7 either
        // side of x = 16.
        polyline(c, {{16.0f, top}, {16.0f, 12.0f}, {9.0f, 15.5f}, {9.0f, 30.5f}, {16.0f, 34.0f}, {16.0f, bottom}}, w);
        polyline(c, {{16.0f, 12.0f}, {23.0f, 15.5f}, {23.0f, 30.5f}, {16.0f, 34.0f}}, w);
        filter_box(c, 9.0f, middle);
        filter_box(c, 23.0f, middle);
    }
    {
        const qor::Canvas c = image.band(92, 46);
        line(c, {9.0f, top}, {9.0f, bottom}, w);
        line(c, {23.0f, top}, {23.0f, bottom}, w);
        filter_box(c, 9.0f, middle);
        filter_box(c, 23.0f, middle);
    }
    return image;
}

Image wave_display_icons(const qor::BitmapFont&, qor::Scale scale) {
    // Two bands of 21 rows: the pencil above, a tick below. Each is drawn in its own band's
    // coordinates.
    Image image = mask_image(23, 42, scale);
    pencil(image.band(0, 21), {4.0f, 17.0f}, 18.0f, 2.2f);
    polyline(image.band(21, 21), {{5.0f, 11.0f}, {9.5f, 15.5f}, {18.0f, 5.5f}}, 2.6f);
    return image;
}

Image link_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(24, 11, scale);
    const qor::Canvas c = image.canvas();
    // The two closed outlines overlap from x = 10.5 to 13.5, which makes them read as linked, and
    // together they are centred on x = 12.
    stroke(c, rounded_rect(c, 1.5f, 1.5f, 13.5f, 9.5f, 4.0f), 2.0f, kFull, true);
    stroke(c, rounded_rect(c, 10.5f, 1.5f, 22.5f, 9.5f, 4.0f), 2.0f, kFull, true);
    return image;
}

// The widgets copy these two as opaque grey: around the drawn shape every
// byte is the grey of the plate the control sits on, so the image's box
// does not show.
void plate_rows(const qor::Canvas& c, int image, int top_in_control) {
    const Zoom z(c);
    // The control's row becomes a distance in device rows, because the loop below paints single
    // device rows and plate_grey is asked for the grey of each one. This covers the whole canvas,
    // so it has to come before any other drawing.
    const int top = z.row(top_in_control) - z.row(0);
    for (int y = 0; y < c.height; ++y)
        device_box(c, {0, y, c.width, y + 1}, grey(plate_grey(image, z.scale(), top + y)));
}

// A light cap with a soft darker edge and a dark grip line; the slider
// centres it on its 20 rows.
Image slider_handle(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(18, 16, scale);
    const qor::Canvas c = image.canvas();
    // A cap of 16 rows centred in 20 starts (20 - 16) / 2 = 2 rows down, so the plate's greys are
    // taken from there. If the cap's height changes, this offset must follow.
    plate_rows(c, 122, 2);
    fill_rounded(c, {1, 2, 17, 16}, 3.0f, grey(0x16));  // shadow on the plate
    // The edge covers rows 1..14 and leaves only row 15 of the shadow visible beneath it. The face
    // is then inset by one more pixel, so the edge remains as a thin border.
    fill_rounded(c, {1, 1, 17, 15}, 3.0f, grey(0x62));
    fill_rounded_gradient(c, {2, 2, 16, 14}, 2.0f, grey(0xC4), grey(0x94));
    block(c, 8, 4, 2, 8, grey(0x2E));
    return image;
}

// The pan track: a mid-grey groove with a dark rim, a centre tick and
// quarter ticks above and below it.
Image pan_track(const qor::BitmapFont&, qor::Scale scale) {
    using namespace measure;
    Image image = mask_image(100, kPanTrackHeight, scale);
    const qor::Canvas c = image.canvas();
    plate_rows(c, 114, 0);
    fill_rounded(c, {kPanGrooveLeft, kPanGrooveTop, kPanGrooveRight, kPanGrooveBottom}, 4.0f, grey(0x12));
    // Inset by one pixel on each side, so the darker shape beneath stays visible as the rim.
    fill_rounded(c, {kPanGrooveLeft + 1, kPanGrooveTop + 1, kPanGrooveRight - 1, kPanGrooveBottom - 1}, 3.0f,
                 grey(0x7A));
    hline(c, kPanGrooveLeft + 3, kPanGrooveRight - 3, kPanGrooveTop + 1, grey(0x5E));  // the groove's shaded lip
    // Columns 49 and 50 straddle the middle of the 100-wide track.
    block(c, 49, 2, 2, 4, grey(0x74));
    block(c, 49, 16, 2, 4, grey(0x74));
    // Columns 24 and 75 mirror each other, since 99 - 24 = 75. These ticks are narrower, shorter
    // and darker than the centre one.
    for (int x : {24, 75}) {
        block(c, x, 3, 1, 3, grey(0x4C));
        block(c, x, 16, 1, 3, grey(0x4C));
    }
    return image;
}

Image editor_handles(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(32, 16, scale);
    const qor::Canvas c = image.canvas();
    // The dim disc reaches radius 6, under the ring that starts at 5.5, so no gap opens between
    // them. The ring must be drawn second to keep its full strength.
    fill_disc(c, 8.0f, 8.0f, 6.0f, grey(0x48));
    fill_ring(c, 8.0f, 8.0f, 5.5f, 7.5f, kFull);
    fill_disc(c, 20.0f, 4.0f, 3.5f, kFull);
    return image;
}

Image move_following_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(17, 17, scale);
    const qor::Canvas c = image.canvas();
    polyline(c, {{3.0f, 4.0f}, {7.5f, 8.5f}, {3.0f, 13.0f}}, 2.0f);
    // The same chevron as above, moved 6 to the right.
    polyline(c, {{9.0f, 4.0f}, {13.5f, 8.5f}, {9.0f, 13.0f}}, 2.0f);
    return image;
}

Image drawing_shapes(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(22, 70, scale);
    const float w = 1.6f;
    // Every band is 14 rows with y = 3 as the high level and y = 11 as the low one. From the top:
    // a step up, a pulse, a falling line, a rising line and a triangle.
    polyline(image.band(0, 14), {{2, 11}, {11, 11}, {11, 3}, {20, 3}}, w);
    polyline(image.band(14, 14), {{2, 11}, {7, 11}, {7, 3}, {15, 3}, {15, 11}, {20, 11}}, w);
    polyline(image.band(28, 14), {{2, 3}, {20, 11}}, w);
    polyline(image.band(42, 14), {{2, 11}, {20, 3}}, w);
    polyline(image.band(56, 14), {{2, 11}, {11, 3}, {20, 11}}, w);
    return image;
}

Image save_icon(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(17, 17, scale);
    const qor::Canvas c = image.canvas();
    polygon(c, {{1, 1}, {13, 1}, {16, 4}, {16, 16}, {1, 16}});
    // Black removes coverage from the body already drawn, so the order matters: body first, then
    // each hole, then the details inside that hole.
    block(c, 4, 10, 9, 6, grey(0));   // label
    block(c, 5, 11, 7, 1, grey(0x80));
    block(c, 5, 13, 7, 1, grey(0x80));
    block(c, 4, 1, 7, 5, grey(0));    // shutter
    block(c, 8, 2, 2, 3);
    return image;
}

Image plus_minus(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(36, 18, scale);
    const qor::Canvas c = image.canvas();
    // Two cells 18 wide: the plus is centred on (9, 9), and the minus repeats its horizontal bar
    // 18 pixels further right.
    block(c, 4, 8, 10, 2);
    block(c, 8, 4, 2, 10);
    block(c, 22, 8, 10, 2);
    return image;
}

// LFO shapes in 90 x 43 cells: one cycle each over a dotted centre line,
// starting where the engine starts them.
Image lfo_shapes(const qor::BitmapFont&, qor::Scale scale) {
    Image image = mask_image(90, 258, scale);
    constexpr float left = 10.0f, right = 80.0f, top = 7.0f, bottom = 36.0f;
    // Gives 21.5; cut to a whole pixel, the dotted line lies on row 21, the middle one of the
    // cell's 43.
    const float mid = (top + bottom) / 2.0f;
    constexpr float w = 2.2f;
    // Fixed levels rather than random ones, so each run draws the same image. The stepped shape
    // and the last shape share them.
    constexpr float randoms[] = {0.35f, 0.85f, 0.15f, 0.6f, 0.95f, 0.3f, 0.7f};
    for (int shape = 0; shape < 6; ++shape) {
        const qor::Canvas c = image.band(43 * shape, 43);
        // Proportions of the box between its edges' device places keep the
        // curves smooth at every zoom.
        const Zoom z(c);
        // These map 0..1 onto the box in device places and convert back, because stroke takes
        // layout points. At 100 %, x_of(0.5) is 45; y_of(1) is the top at 7 and y_of(0) the bottom
        // at 36.
        auto x_of = [&](float t) { return z.layout_point({z.x(left) + (z.x(right) - z.x(left)) * t, 0.0f}).x; };
        auto y_of = [&](float v) { return z.layout_point({0.0f, z.y(bottom) - (z.y(bottom) - z.y(top)) * v}).y; };
        for (int x = static_cast<int>(left); x < static_cast<int>(right); x += 4)
            block(c, x, static_cast<int>(mid), 2, 1, grey(0x50));
        Points p;
        switch (shape) {
        case 0: p = {{x_of(0), y_of(1)}, {x_of(0.5f), y_of(0)}, {x_of(1), y_of(1)}}; break;
        case 1:
            // Counting to 48 inclusive gives 49 points, so the curve reaches the right edge. The
            // cosine starts high, falls to the bottom at the half and returns.
            for (int i = 0; i <= 48; ++i) {
                const float t = static_cast<float>(i) / 48.0f;
                p.push_back({x_of(t), y_of(0.5f + 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * t))});
            }
            break;
        // The low half comes first; two points at the same x make the upright edge.
        case 2: p = {{x_of(0), y_of(0)}, {x_of(0.5f), y_of(0)}, {x_of(0.5f), y_of(1)}, {x_of(1), y_of(1)}}; break;
        case 3: p = {{x_of(0), y_of(0)}, {x_of(1), y_of(1)}, {x_of(1), y_of(0)}}; break;
        case 4:
            // Each level adds two points at one height, and the next level starts at the same x,
            // which draws the jump. Level 0 runs from x = 10 to 20 at 100 %.
            for (int i = 0; i < 7; ++i) {
                p.push_back({x_of(static_cast<float>(i) / 7.0f), y_of(randoms[i])});
                p.push_back({x_of(static_cast<float>(i + 1) / 7.0f), y_of(randoms[i])});
            }
            break;
        default:
            // Seven points span six gaps, hence the division by 6: the last point lands on the
            // right edge, where 7 would stop it at x = 70.
            for (int i = 0; i < 7; ++i) p.push_back({x_of(static_cast<float>(i) / 6.0f), y_of(randoms[i])});
            break;
        }
        stroke(c, p, w, kFull);
    }
    return image;
}

// Source icons, 16 x 16: 0 a grip (shown while hovered and as the drag
// image), 1..4 the modulator digits, 5 Xform, 6 velocity, 7 note, 8 and 9
// the macros, 10 the mod wheel.
Image source_icons(const qor::BitmapFont& font, qor::Scale scale) {
    Image image = mask_image(176, 16, scale);
    // Gives each icon its own 16 x 16 canvas, so the drawing code below uses coordinates from 0 to
    // 16 whatever the cell.
    auto cell = [&](int i) {
        return part(image.canvas(), {16 * i, 0, 16 * i + 16, 16});
    };
    {
        const qor::Canvas c = cell(0);
        for (float y : {4.0f, 8.0f, 12.0f})
            for (float x : {5.5f, 10.5f}) fill_disc(c, x, y, 1.5f, kFull);
    }
    auto ringed = [&](int i, std::string_view text) {
        const qor::Canvas c = cell(i);
        fill_ring(c, 8.0f, 8.0f, 6.3f, 7.6f, grey(0xA0));
        text_centred(c, font, {0, 0, 16, 16}, kFull, text);
    };
    ringed(1, "1");
    ringed(2, "2");
    ringed(3, "3");
    ringed(4, "4");
    {
        const qor::Canvas c = cell(5);
        Points s;
        for (int i = 0; i <= 16; ++i) {
            const float t = static_cast<float>(i) / 16.0f;
            // The factor t * t * (3 - 2t) is level at both ends and steep in the middle: it runs
            // from (2.5, 13) through (8, 8) to (13.5, 3), and the two discs sit on those ends.
            s.push_back({2.5f + 11.0f * t, 13.0f - 10.0f * t * t * (3.0f - 2.0f * t)});
        }
        stroke(c, s, 1.8f, kFull);
        fill_disc(c, 2.5f, 13.0f, 1.6f, kFull);
        fill_disc(c, 13.5f, 3.0f, 1.6f, kFull);
    }
    {
        const qor::Canvas c = cell(6);
        // Each bar starts 3 rows higher and is 3 rows taller than the last, so all four stand on y
        // = 14: 12 + 2 for the first, 3 + 11 for the last.
        for (int i = 0; i < 4; ++i) block(c, 2 + 4 * i, 12 - 3 * i, 2, 2 + 3 * i);
    }
    {
        const qor::Canvas c = cell(7);
        fill_disc(c, 6.0f, 12.0f, 2.8f, kFull);
        block(c, 8, 2, 1, 10);
        polyline(c, {{8.5f, 2.5f}, {12.5f, 5.5f}, {12.5f, 7.5f}}, 1.6f);
    }
    ringed(8, "X");
    ringed(9, "Y");
    {
        const qor::Canvas c = cell(10);
        stroke(c, rounded_rect(c, 4.5f, 1.5f, 11.5f, 14.5f, 3.0f), 1.0f, kFull, true);
        for (int y : {4, 7, 10}) block(c, 6, y, 4, 1, grey(0xA0));
    }
    return image;
}

// Each id may appear once across all painter lists, as main takes the first match. The kind must
// agree with the skin table, or main rejects the image.
constexpr std::array kPainters{
    Painter{107, ImageKind::Mask, spin_arrows},
    Painter{110, ImageKind::Mask, pencil_icon},
    Painter{111, ImageKind::Mask, magnet_icon},
    Painter{112, ImageKind::Mask, lfo_shapes},
    Painter{113, ImageKind::Mask, source_icons},
    Painter{114, ImageKind::Mask, pan_track},
    Painter{116, ImageKind::Mask, small_buttons},
    Painter{117, ImageKind::Mask, down_arrow},
    Painter{118, ImageKind::Mask, power_icon},
    Painter{119, ImageKind::Mask, routing_icons},
    Painter{120, ImageKind::Mask, wave_display_icons},
    Painter{121, ImageKind::Mask, link_icon},
    Painter{122, ImageKind::Mask, slider_handle},
    Painter{123, ImageKind::Mask, editor_handles},
    Painter{127, ImageKind::Mask, move_following_icon},
    Painter{128, ImageKind::Mask, drawing_shapes},
    Painter{129, ImageKind::Mask, save_icon},
    Painter{140, ImageKind::Mask, plus_minus},
};

} // namespace

// The table has static storage, so the span and pointers into it stay valid for the whole run.
std::span<const Painter> icon_painters() { return kPainters; }

} // namespace skin
