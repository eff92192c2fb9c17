// The skin as the editor finds it: every image of the skin table embedded at
// its size and kind, frame strips that divide evenly, the drawn details the
// widgets rely on, and a layout whose controls fit and do not collide.
#include "editor/layout_table.h"
#include "framework/gui/bitmap_font.h"
#include "framework/gui/images.h"
#include "framework/gui/resources.h"
#include "resources/skin_images.h"
#include "widgets/common/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

using Morvane::skin::FrameLayout;
using Morvane::skin::ImageKind;
using Morvane::skin::kSkinImages;
using Morvane::skin::SkinImage;
namespace lay = Morvane::layout;

std::span<const std::uint8_t> png_of(int id) { return qor::find_resource(id, qor::ResourceType::Png); }

qor::MaskImage mask(int id) { return qor::decode_mask(png_of(id)); }

// Coverage of pixel (x, y) of frame `frame` in a vertically stacked strip.
int at(const qor::MaskImage& m, int frame_height, int frame, int x, int y) {
    return m.bytes[(static_cast<std::size_t>(frame) * frame_height + y) * m.width + x];
}

std::string name_of(const SkinImage& image) { return "image " + std::to_string(image.id); }

TEST(SkinImages, TheTableHoldsTheThirtyNineImagesOnce) {
    std::set<int> ids;
    for (const SkinImage& image : kSkinImages) EXPECT_TRUE(ids.insert(image.id).second) << name_of(image);
    std::set<int> expected;
    for (int id = 101; id <= 140; ++id)
        if (id != qor::kFontDescriptionResource) expected.insert(id);
    EXPECT_EQ(ids, expected);
}

TEST(SkinImages, EveryImageIsEmbeddedAtItsSizeAndKind) {
    for (const SkinImage& image : kSkinImages) {
        SCOPED_TRACE(name_of(image));
        const std::span<const std::uint8_t> png = png_of(image.id);
        ASSERT_GE(png.size(), 26u);
        // IHDR: bit depth at byte 24, colour type at byte 25 (0 grey, 2 RGB).
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], image.kind == ImageKind::Mask ? 0 : 2);
        if (image.kind == ImageKind::Mask) {
            const qor::MaskImage m = qor::decode_mask(png);
            EXPECT_EQ(m.width, static_cast<std::uint64_t>(image.width));
            EXPECT_EQ(m.height, static_cast<std::uint64_t>(image.height));
        } else {
            const qor::ColorImage c = qor::decode_color(png);
            EXPECT_EQ(c.width, static_cast<std::uint64_t>(image.width));
            EXPECT_EQ(c.height, static_cast<std::uint64_t>(image.height));
        }
    }
}

TEST(SkinImages, FramesDivideTheirStrips) {
    for (const SkinImage& image : kSkinImages) {
        SCOPED_TRACE(name_of(image));
        ASSERT_GE(image.frames, 1);
        switch (image.layout) {
        case FrameLayout::Single:
        case FrameLayout::Cells: EXPECT_EQ(image.frames, 1); break;
        case FrameLayout::Stacked: EXPECT_EQ(image.height % image.frames, 0); break;
        case FrameLayout::SideBySide: EXPECT_EQ(image.width % image.frames, 0); break;
        case FrameLayout::Positions:
            // A switch reads height / n rows per position.
            EXPECT_EQ(image.frame_height(), image.height / image.frames);
            EXPECT_LT(image.height - image.frames * image.frame_height(), image.frames);
            break;
        }
    }
    // Label cells lie inside their image, in order, without overlapping.
    const struct {
        int id;
        std::span<const Morvane::skin::LabelCell> cells;
    } strips[] = {{124, Morvane::skin::kToggleLabels}, {132, Morvane::skin::kPolarityLabels}};
    for (const auto& strip : strips) {
        int end = 0;
        for (const Morvane::skin::LabelCell& cell : strip.cells) {
            EXPECT_GE(cell.x, end) << strip.id << " " << cell.text;
            EXPECT_GT(cell.width, 0) << strip.id << " " << cell.text;
            end = cell.x + cell.width;
        }
        EXPECT_LE(end, Morvane::skin::find_skin_image(strip.id)->width) << strip.id;
    }
}

// Every label cell carries ink, and nothing is drawn between or after cells.
TEST(SkinImages, ToggleLabelsStayInTheirCells) {
    const qor::MaskImage m = mask(124);
    ASSERT_EQ(m.width, 611u);
    std::vector<int> owner(m.width, -1);
    for (std::size_t i = 0; i < Morvane::skin::kToggleLabels.size(); ++i)
        for (int x = Morvane::skin::kToggleLabels[i].x; x < Morvane::skin::kToggleLabels[i].x + Morvane::skin::kToggleLabels[i].width; ++x)
            owner[static_cast<std::size_t>(x)] = static_cast<int>(i);
    std::vector<int> ink(Morvane::skin::kToggleLabels.size(), 0);
    for (std::size_t y = 0; y < m.height; ++y)
        for (std::size_t x = 0; x < m.width; ++x) {
            if (!m.bytes[y * m.width + x]) continue;
            ASSERT_GE(owner[x], 0) << "ink outside every cell at column " << x;
            ++ink[static_cast<std::size_t>(owner[x])];
        }
    for (std::size_t i = 0; i < ink.size(); ++i) EXPECT_GT(ink[i], 20) << Morvane::skin::kToggleLabels[i].text;
}

// The knob pointer turns from lower left (frame 0) through the top (frame
// 63) to lower right (frame 126), as the ModKnob's ring does.
TEST(SkinImages, KnobPointerFollowsTheValue) {
    const qor::MaskImage m = mask(102);
    ASSERT_EQ(m.width, 36u);
    const struct {
        int frame;
        float degrees;  // clockwise from 12 o'clock
    } cases[] = {{0, 220.0f}, {63, 360.0f}, {126, 500.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const float a = c.degrees * 3.14159265f / 180.0f;
        auto coverage_at = [&](float radius, float turn) {
            const float b = a + turn;
            const int x = static_cast<int>(std::floor(18.0f + radius * std::sin(b)));
            const int y = static_cast<int>(std::floor(18.0f - radius * std::cos(b)));
            return at(m, 36, c.frame, x, y);
        };
        EXPECT_GE(coverage_at(11.0f, 0.0f), 0xE0);          // on the pointer
        EXPECT_LT(coverage_at(11.0f, 3.14159265f), 0x80);  // opposite it: the dim body
        EXPECT_GT(coverage_at(11.0f, 3.14159265f), 0);     // ... which is drawn
    }
    int differing = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) differing += at(m, 36, 0, x, y) != at(m, 36, 126, x, y);
    EXPECT_GT(differing, 20);
}

// Full-coverage pixels of a value-arc frame: the value band only.
int value_pixels(const qor::MaskImage& m, int frame) {
    int n = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 38; ++x) n += at(m, 28, frame, x, y) == 255;
    return n;
}

TEST(SkinImages, ValueArcsGrowFromTheirOrigin) {
    const qor::MaskImage unipolar = mask(125);
    const qor::MaskImage bipolar = mask(126);
    EXPECT_EQ(value_pixels(unipolar, 0), 0);
    EXPECT_LT(value_pixels(unipolar, 15), value_pixels(unipolar, 30));
    EXPECT_NEAR(value_pixels(unipolar, 15) * 2, value_pixels(unipolar, 30), value_pixels(unipolar, 30) / 8);
    EXPECT_EQ(value_pixels(bipolar, 15), 0);
    EXPECT_NEAR(value_pixels(bipolar, 0), value_pixels(bipolar, 30), value_pixels(bipolar, 30) / 8);
    EXPECT_NEAR(value_pixels(bipolar, 30) * 2, value_pixels(unipolar, 30), value_pixels(unipolar, 30) / 8);
}

// Ink in one column of a mask's rows [top, bottom).
int column_ink(const qor::MaskImage& m, int x, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y) n += m.bytes[static_cast<std::size_t>(y) * m.width + x] > 0x40;
    return n;
}

// The dropdowns draw the left and right halves of 107 and the lower half of
// 117: those halves must hold arrows pointing the right way.
TEST(SkinImages, ArrowsSitWhereTheDropdownsReadThem) {
    const qor::MaskImage spin = mask(107);
    ASSERT_EQ(spin.width, 12u);
    EXPECT_GT(column_ink(spin, 5, 0, 12), column_ink(spin, 1, 0, 12));   // left half points left
    EXPECT_GT(column_ink(spin, 6, 0, 12), column_ink(spin, 10, 0, 12));  // right half points right
    EXPECT_GT(column_ink(spin, 1, 0, 12), 0);
    EXPECT_GT(column_ink(spin, 10, 0, 12), 0);

    const qor::MaskImage down = mask(117);
    ASSERT_EQ(down.width, 14u);
    int upper = 0, row8 = 0, row11 = 0;
    for (int x = 0; x < 14; ++x) {
        upper += column_ink(down, x, 0, 7);
        row8 += down.bytes[8 * 14 + x] > 0x40;
        row11 += down.bytes[11 * 14 + x] > 0x40;
    }
    EXPECT_EQ(upper, 0);
    EXPECT_GT(row8, row11);  // wide at the top of the lower half: it points down
    EXPECT_GT(row11, 0);
}

// Digit frames of the ratio display are distinct, and 8 has the most ink.
TEST(SkinImages, RatioDigitsAreDistinct) {
    const qor::MaskImage m = mask(103);
    std::set<std::vector<std::uint8_t>> frames;
    std::vector<int> ink(10, 0);
    for (int d = 0; d < 10; ++d) {
        std::vector<std::uint8_t> frame;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint8_t v = m.bytes[static_cast<std::size_t>(y) * 120 + 12 * d + x];
                frame.push_back(v);
                ink[static_cast<std::size_t>(d)] += v > 0x80;
            }
        frames.insert(frame);
    }
    EXPECT_EQ(frames.size(), 10u);
    EXPECT_EQ(std::max_element(ink.begin(), ink.end()) - ink.begin(), 8);
}

// Each cell of the page switch looks different lit and unlit, brighter lit.
TEST(SkinImages, PageSwitchLightsItsCells) {
    const qor::ColorImage c = qor::decode_color(png_of(134));
    ASSERT_EQ(c.width, 144u);
    for (int cell = 0; cell < 2; ++cell) {
        long unlit = 0, lit = 0;
        for (int y = 2; y < 24; ++y)
            for (int x = 72 * cell + 4; x < 72 * cell + 68; ++x) {
                const auto brightness = [](std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
                unlit += brightness(c.pixels[static_cast<std::size_t>(y) * 144 + x]);
                lit += brightness(c.pixels[static_cast<std::size_t>(y + 26) * 144 + x]);
            }
        EXPECT_GT(lit, unlit * 3 / 2) << "cell " << cell;
    }
}

// The slider handle and the pan track are copied as opaque grey: their box
// must take on the grey of the plate around the control, not show as a
// black or white patch, and the pan groove must be lit enough for the bar.
TEST(SkinImages, OpaqueGreyMasksBlendIntoTheirPlate) {
    const struct {
        int image;
        std::uint32_t control;
        int background;
        int band_top;        // the container's first row in the background
        int top_in_control;  // where the widget draws the mask
    } cases[] = {{114, 158, 101, 0, 0}, {122, 67, 133, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("image " + std::to_string(c.image));
        const qor::MaskImage m = mask(c.image);
        const qor::ColorImage bg = qor::decode_color(png_of(c.background));
        const lay::ControlPlace* place = lay::find_control(c.control);
        ASSERT_NE(place, nullptr);
        ASSERT_EQ(place->image, c.image);
        const int top = c.band_top + place->rect.top + c.top_in_control;
        // The plate a few columns left of the control, level with the mask's rows.
        for (int y : {0, static_cast<int>(m.height) - 1}) {
            const std::uint32_t p = bg.pixels[static_cast<std::size_t>(top + y) * bg.width + place->rect.left - 8];
            const double luminance = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
            for (int x : {0, static_cast<int>(m.width) - 1})
                EXPECT_NEAR(m.bytes[static_cast<std::size_t>(y) * m.width + x], luminance, 8.0) << x << ", " << y;
        }
    }
    const qor::MaskImage track = mask(114);
    const int groove = track.bytes[11 * track.width + 30];
    EXPECT_GT(groove, 0x60);   // the bar shows the groove's grey as coverage
    EXPECT_LT(groove, 0xC0);   // mid-grey, not a white line on the dark face
    EXPECT_LT(track.bytes[7 * track.width + 30], groove);  // a darker rim
}

// Where the pan bar is drawn it blends the accent over the background by the
// track's grey; around the groove that blend must give back the track's own
// grey, so the bar is a line in the groove and not a tinted box.
TEST(SkinImages, PanBarLightsOnlyTheGroove) {
    const qor::MaskImage track = mask(114);
    const qor::ColorImage bg = qor::decode_color(png_of(101));
    const lay::ControlPlace* pan = lay::find_control(158);
    ASSERT_NE(pan, nullptr);
    constexpr std::uint32_t kAccent = Morvane::palette::kAccent;
    auto blended = [&](int x, int y) {
        const std::uint32_t p = bg.pixels[static_cast<std::size_t>(pan->rect.top + y) * bg.width + pan->rect.left + x];
        const int m = track.bytes[static_cast<std::size_t>(y) * track.width + x];
        std::array<int, 3> out{};
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            out[static_cast<std::size_t>(i)] =
                (static_cast<int>((p >> shift) & 0xFF) * (255 - m) + static_cast<int>((kAccent >> shift) & 0xFF) * m) / 255;
        }
        return out;
    };
    for (const auto& [x, y] : {std::pair{10, 1}, {60, 4}, {90, 19}, {30, 21}}) {
        const int grey = track.bytes[static_cast<std::size_t>(y) * track.width + x];
        for (int channel : blended(x, y)) EXPECT_NEAR(channel, grey, 3) << x << ", " << y;
    }
    // In the groove the bar is teal: blue and green well above red.
    const auto lit = blended(30, 11);
    EXPECT_GT(lit[1], lit[0] + 40);
    EXPECT_GT(lit[2], lit[0] + 40);
}

// --- The layout table ---------------------------------------------------

bool inside(const qor::Rect& inner, const qor::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool overlap(const qor::Rect& a, const qor::Rect& b) { return !qor::intersected(a, b).empty(); }

qor::Rect local_bounds(lay::Container c) {
    const qor::Rect r = lay::container_place(c).rect;
    return {0, 0, r.width(), r.height()};
}

// The containers whose controls can be seen together: the shared modulator
// controls are inserted into each of the four modulator panels.
bool seen_together(lay::Container a, lay::Container b) {
    auto shared = [](lay::Container c) {
        return c == lay::Container::AdsrPanel || c == lay::Container::MsegPanel || c == lay::Container::LfoPanel ||
               c == lay::Container::XlfoPanel;
    };
    return a == b || (a == lay::Container::ModulatorPanels && shared(b)) ||
           (b == lay::Container::ModulatorPanels && shared(a));
}

TEST(Layout, ContainersLieInsideTheirParents) {
    for (const lay::ContainerPlace& place : lay::containers()) {
        if (place.container == lay::Container::Root) continue;
        EXPECT_TRUE(inside(place.rect, local_bounds(place.parent))) << place.name;
    }
}

TEST(Layout, ControlsLieInsideTheirContainers) {
    for (const lay::ControlPlace& place : lay::controls())
        EXPECT_TRUE(inside(place.rect, local_bounds(place.container)))
            << "control " << Morvane::number(place.id) << " in " << lay::container_place(place.container).name;
}

// A label image may hang into the open bottom of a ModKnob's ring, where
// the other knobs' labels are painted, as long as it stays below the knob.
bool image_label_under_ring(const lay::ControlPlace& image, const lay::ControlPlace& knob) {
    return image.widget == lay::Widget::Image && knob.widget == lay::Widget::ModKnob &&
           image.rect.top >= knob.rect.bottom - 6;
}

TEST(Layout, ControlsDoNotOverlap) {
    const auto controls = lay::controls();
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const lay::ControlPlace& a = controls[i];
            const lay::ControlPlace& b = controls[j];
            if (!seen_together(a.container, b.container)) continue;
            const bool shared = (a.shares_place_with != lay::kNoId && a.shares_place_with == b.id) ||
                                (b.shares_place_with != lay::kNoId && b.shares_place_with == a.id);
            if (shared) continue;
            if (image_label_under_ring(a, b) || image_label_under_ring(b, a)) continue;
            EXPECT_FALSE(overlap(a.rect, b.rect)) << "controls " << Morvane::number(a.id) << " and " << Morvane::number(b.id) << " (rows " << i
                                                  << ", " << j << ")";
        }
}

TEST(Layout, EveryControlIdIsPlacedOnce) {
    std::map<std::uint32_t, int> seen;
    for (const lay::ControlPlace& place : lay::controls())
        if (place.id != lay::kNoId) ++seen[Morvane::number(place.id)];
    for (std::uint32_t id = 0; id < Morvane::kControlCount; ++id) EXPECT_EQ(seen[id], 1) << "control id " << id;
    EXPECT_EQ(seen.size(), std::size_t{Morvane::kControlCount});
}

TEST(Layout, KnobsHaveTheirWidgetsSize) {
    for (const lay::ControlPlace& place : lay::controls()) {
        if (place.widget != lay::Widget::Knob && place.widget != lay::Widget::ModKnob) continue;
        const int side = place.widget == lay::Widget::Knob ? 36 : 48;
        EXPECT_EQ(place.rect.width(), side) << Morvane::number(place.id);
        EXPECT_EQ(place.rect.height(), side) << Morvane::number(place.id);
        const qor::Point origin = lay::knob_origin(place);
        EXPECT_EQ(origin.x + 18, place.rect.left + side / 2) << Morvane::number(place.id);
    }
}

// Toggles and switches drawn from the label strip name a cell of it that
// fits them (a two-cell switch: two neighbouring cells, one per half).
TEST(Layout, LabelledControlsFitTheirCells) {
    const auto& cells = Morvane::skin::kToggleLabels;
    int labelled = 0;
    for (const lay::ControlPlace& place : lay::controls()) {
        if (place.image != 124) continue;
        ++labelled;
        SCOPED_TRACE("control " + std::to_string(Morvane::number(place.id)));
        const Morvane::skin::LabelCell* cell = Morvane::skin::find_toggle_label(place.cell);
        ASSERT_NE(cell, nullptr) << "no cell \"" << place.cell << "\"";
        if (place.widget == lay::Widget::HSwitch) {
            const std::size_t index = static_cast<std::size_t>(cell - cells.data());
            ASSERT_LT(index + 1, cells.size());
            EXPECT_EQ(cells[index + 1].x, cell->x + cell->width);
            EXPECT_LE(cell->width, place.rect.width() / 2);
            EXPECT_LE(cells[index + 1].width, place.rect.width() / 2);
        } else {
            EXPECT_EQ(place.widget, lay::Widget::Toggle);
            EXPECT_LE(cell->width, place.rect.width());
        }
    }
    EXPECT_GT(labelled, 0);
}

// Where the background paints a control's label, measured in the editor's
// font (the same rule the skin generator follows).
qor::Rect label_box(const qor::BitmapFont& font, const lay::ControlPlace& place) {
    constexpr int kGap = 3, kSideGap = 6, kCap = 9;
    const qor::TextExtent e = qor::measure_text(font, place.label);
    const int w = e.right - e.left;
    const qor::Rect r = lay::label_anchor(place);
    qor::Rect label;
    switch (place.label_side) {
    case lay::LabelSide::Below: label = {r.left + r.width() / 2 - w / 2, r.bottom + kGap, 0, 0}; break;
    case lay::LabelSide::Above: label = {r.left + r.width() / 2 - w / 2, r.top - kGap - kCap - 1, 0, 0}; break;
    case lay::LabelSide::Left: label = {r.left - kSideGap - w, r.top + (r.height() - kCap) / 2, 0, 0}; break;
    default: label = {r.right + kSideGap, r.top + (r.height() - kCap) / 2, 0, 0}; break;
    }
    label.right = label.left + w;
    label.bottom = label.top + kCap;
    return label;
}

bool has_label(const lay::ControlPlace& place) {
    return !place.label.empty() && place.label_side != lay::LabelSide::None;
}

// The labels land inside their container, clear of every other control and
// at least a few pixels apart from each other.
TEST(Layout, LabelsClearTheControlsAndEachOther) {
    const qor::MaskImage atlas = qor::decode_mask(png_of(qor::kFontAtlasResource));
    const qor::BitmapFont font =
        qor::load_font(atlas, qor::find_resource(qor::kFontDescriptionResource, qor::ResourceType::Data));
    ASSERT_GT(font.size(), 0u);
    constexpr int kApart = 4;
    for (const lay::ControlPlace& place : lay::controls()) {
        if (!has_label(place)) continue;
        const qor::Rect label = label_box(font, place);
        SCOPED_TRACE("label " + std::string(place.label) + " of control " + std::to_string(Morvane::number(place.id)));
        // The EQ bands' labels fall below their knob groups, on the page.
        if (place.container != lay::Container::EqBand1 && place.container != lay::Container::EqBand2) {
            EXPECT_TRUE(inside(label, local_bounds(place.container)));
        }
        for (const lay::ControlPlace& other : lay::controls()) {
            if (&other == &place || !seen_together(other.container, place.container)) continue;
            EXPECT_FALSE(overlap(label, other.rect)) << "covers control " << Morvane::number(other.id);
            if (has_label(other)) {
                const qor::Rect o = label_box(font, other);
                EXPECT_FALSE(overlap({label.left - kApart, label.top, label.right + kApart, label.bottom}, o))
                    << "touches the label " << other.label << " of control " << Morvane::number(other.id);
            }
        }
    }
}

} // namespace
