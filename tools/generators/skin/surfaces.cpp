#include "tools/generators/skin/surfaces.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/pixels.h"
#include "resources/skin_images.h"
#include "tools/generators/skin/measurements.h"
#include "widgets/common/palette.h"

namespace skin {

using namespace measure;
namespace pal = Morvane::palette;
namespace lay = Morvane::layout;

namespace {

constexpr int kToggleLabelImage = 124;  // labelled toggles get a button body
constexpr int kPowerImage = 118;        // power toggles sit on the plate bare

qor::Rect moved(const qor::Rect& r, const qor::Point& o) {
    return {r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

// Device row of the capitals' top when text is drawn at y = 0.
int cap_offset(const qor::BitmapFont& font) { return ink_bounds(font, "H").top; }

// The colour under a device pixel, for painting that must match the plate.
std::uint32_t face_under_device(const qor::Canvas& canvas, int x, int y) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return pal::kSkinBase;
    return canvas.row(y)[x];
}

// The same at a layout pixel (its top-left device pixel).
std::uint32_t face_under(const qor::Canvas& canvas, int x, int y) {
    const Zoom z(canvas);
    return face_under_device(canvas, z.col(x), z.row(y));
}

// The colour c such that c blended towards `over` by coverage m gives
// `wanted` (as near as the channels allow).
std::uint32_t unblend(std::uint32_t wanted, std::uint32_t over, int m) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int w = static_cast<int>((wanted >> shift) & 0xFF);
        const int o = static_cast<int>((over >> shift) & 0xFF);
        const int c = (w * 255 - o * m + (255 - m) / 2) / std::max(1, 255 - m);
        out |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

} // namespace

namespace {

// A hairline after a title, from start towards end, stopping short of any
// control or title on its row.
void title_rule(const qor::Canvas& canvas, lay::Container container, int start, int end, int rule_y,
                const qor::Point& offset, std::uint32_t colour) {
    for (const lay::ControlPlace& place : lay::controls()) {
        const lay::PaintTarget target = lay::paint_target(place.container);
        if (target.container != container) continue;
        const qor::Rect c = moved(moved(place.rect, target.offset), offset);
        if (c.top <= rule_y + 4 && c.bottom > rule_y - 4 && c.left >= start && c.left - 8 < end) end = c.left - 8;
    }
    for (const lay::Caption& caption : lay::captions()) {
        const int left = caption.x + offset.x;
        if (caption.container == container && std::abs(caption.y + offset.y + kCapHeight / 2 - rule_y) < 4 &&
            left >= start && left - 8 < end)
            end = left - 8;
    }
    if (end > start) hline(canvas, start, end, rule_y, colour);
}

} // namespace

std::uint32_t plate_colour(const qor::Rect& plate, int y) {
    const float t = plate.height() > 1 ? std::clamp(static_cast<float>(y - plate.top) / static_cast<float>(plate.height() - 1), 0.0f, 1.0f) : 0.0f;
    return mix(pal::kSkinPlateTop, pal::kSkinPlateBottom, t);
}

int plate_grey(int image, qor::Scale scale, int y) {
    std::uint32_t face = pal::kSkinBase;
    for (const lay::ControlPlace& place : lay::controls()) {
        if (place.image != image) continue;
        const lay::PaintTarget target = lay::paint_target(place.container);
        const qor::Rect r = moved(place.rect, target.offset);
        const int row = scale.to_device(r.top) + y;
        // The innermost plate holding the control wins (inset plates come
        // after the raised plates they sit on).
        for (const lay::Section& section : lay::sections()) {
            const qor::Rect& s = section.rect;
            if (section.container != target.container || r.left < s.left || r.right > s.right || r.top < s.top ||
                r.bottom > s.bottom)
                continue;
            face = section.plate == lay::Plate::Raised ? plate_colour(scale.to_device(s), row) : pal::kSkinInset;
        }
        break;
    }
    const float r = static_cast<float>((face >> 16) & 0xFF);
    const float g = static_cast<float>((face >> 8) & 0xFF);
    const float b = static_cast<float>(face & 0xFF);
    // Luminance alone looks darker than the blue-grey plate beside it; half
    // way to its brightest channel reads as the same brightness.
    const float luminance = 0.299f * r + 0.587f * g + 0.114f * b;
    return static_cast<int>(std::lround((luminance + std::max({r, g, b})) / 2.0f));
}

void paint_label(const qor::Canvas& canvas, const qor::BitmapFont& font, std::string_view text, int x, int cap_top,
                 int align, std::uint32_t colour) {
    // Placed at the device: the text's own width is device pixels of its font.
    const Zoom z(canvas);
    const qor::Rect ink = ink_bounds(font, text);
    const int at = z.col(x);
    int left = at - ink.left;
    if (align == 1) left = at - ink.width() / 2 - ink.left;
    if (align == 2) left = at - ink.width() - ink.left;
    text_at_device(canvas, font, left, z.row(cap_top) - cap_offset(font), colour, text);
}

void paint_well(const qor::Canvas& canvas, const qor::Rect& r, std::uint32_t colour) {
    fill_rounded(canvas, {r.left, r.top + 1, r.right, r.bottom + 1}, kWellRadius, pal::kSkinPlateLight);
    fill_rounded(canvas, r, kWellRadius, pal::kSkinWellEdge);
    fill_rounded(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kWellRadius - 1.0f,
                 colour ? colour : pal::kSkinWell);
}

namespace {

// A plate's or caption's title, letter-spaced, its capitals' top at cap_top.
void title_text(const qor::Canvas& canvas, const qor::BitmapFont& font, int x, int cap_top, std::uint32_t colour,
                std::string_view text) {
    const Zoom z(canvas);
    text_at_device(canvas, font, z.col(x), z.row(cap_top) - cap_offset(font), colour, text, kTitleTracking);
}

} // namespace

void paint_plate(const qor::Canvas& canvas, const qor::BitmapFont& font, const lay::Section& section,
                 const qor::Point& offset) {
    const qor::Rect r = moved(section.rect, offset);
    if (section.plate == lay::Plate::Raised) {
        // A soft shadow below, the shaded face, a 1-px outline and a lit top edge.
        fill_rounded(canvas, {r.left, r.top + 2, r.right, r.bottom + 2}, kPlateRadius, pal::kSkinShadow);
        fill_rounded_gradient(canvas, r, kPlateRadius, pal::kSkinPlateTop, pal::kSkinPlateBottom);
        outline_rounded(canvas, r, kPlateRadius, pal::kSkinPlateEdge);
        hline(canvas, r.left + static_cast<int>(kPlateRadius), r.right - static_cast<int>(kPlateRadius), r.top + 1,
              pal::kSkinPlateLight);
    } else {
        fill_rounded(canvas, {r.left, r.top + 1, r.right, r.bottom + 1}, kInsetRadius, pal::kSkinPlateLight);
        fill_rounded(canvas, r, kInsetRadius, pal::kSkinInsetEdge);
        fill_rounded(canvas, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kInsetRadius - 1.0f, pal::kSkinInset);
    }
    if (section.title.empty()) return;

    const bool raised = section.plate == lay::Plate::Raised;
    const int x = r.left + (raised ? kTitleLeft : 8);
    const int cap_top = r.top + (raised ? kTitleCapTop : 6);
    title_text(canvas, font, x, cap_top, raised ? pal::kSkinTitle : pal::kSkinLabel, section.title);
    title_rule(canvas, section.container, x + text_width(font, section.title, kTitleTracking) + kTitleRuleGap,
               r.right - (raised ? kTitleLeft : 8), cap_top + kCapHeight / 2, offset,
               raised ? pal::kSkinPlateEdge : pal::kSkinInsetEdge);
}

namespace {

// The dim ring track where a ModKnob shows its modulation range, and a
// shadow under every knob so it sits on the plate.
void knob_bed(const qor::Canvas& canvas, float cx, float cy, bool ring) {
    if (ring) {
        const std::uint32_t under = face_under(canvas, static_cast<int>(cx), static_cast<int>(cy) - 22);
        fill_ring_arc(canvas, cx, cy, 20.5f, 24.0f, kKnobStartDegrees, kKnobStartDegrees + kKnobSweepDegrees,
                      mix(under, pal::kSkinTrack, 0.45f));
    }
    fill_disc(canvas, cx, cy + 1.5f, kKnobRimOuter + 1.0f, mix(pal::kSkinShadow, pal::kSkinPlateBottom, 0.3f));
}

void grid_lines(const qor::Canvas& canvas, const qor::Rect& r, int columns, int rows) {
    for (int i = 1; i < columns; ++i)
        vline(canvas, r.left + r.width() * i / columns, r.top + 1, r.bottom - 1, pal::kSkinGrid);
    for (int i = 1; i < rows; ++i)
        hline(canvas, r.left + 1, r.right - 1, r.top + r.height() * i / rows, pal::kSkinGrid);
}

void label_of(const qor::Canvas& canvas, const qor::BitmapFont& font, const lay::ControlPlace& place,
              const qor::Rect& bounds) {
    if (place.label.empty()) return;
    // Every label sits at the same distance from its control (a ModKnob's
    // knob, not its ring).
    const qor::Rect anchor = lay::label_anchor(place);
    const qor::Rect r{bounds.left + anchor.left - place.rect.left, bounds.top + anchor.top - place.rect.top,
                      bounds.left + anchor.right - place.rect.left, bounds.top + anchor.bottom - place.rect.top};
    switch (place.label_side) {
    case lay::LabelSide::Below:
        paint_label(canvas, font, place.label, r.left + r.width() / 2, r.bottom + kLabelGap, 1, pal::kSkinLabel);
        break;
    case lay::LabelSide::Above:
        paint_label(canvas, font, place.label, r.left + r.width() / 2, r.top - kLabelGap - kCapHeight - 1, 1,
                    pal::kSkinLabel);
        break;
    case lay::LabelSide::Left:
        paint_label(canvas, font, place.label, r.left - kLabelSideGap, r.top + (r.height() - kCapHeight) / 2, 2,
                    pal::kSkinLabel);
        break;
    case lay::LabelSide::Right:
        paint_label(canvas, font, place.label, r.right + kLabelSideGap, r.top + (r.height() - kCapHeight) / 2, 0,
                    pal::kSkinLabel);
        break;
    case lay::LabelSide::None: break;
    }
}

} // namespace

void paint_control(const qor::Canvas& canvas, const qor::BitmapFont& font, const lay::ControlPlace& place,
                   const qor::Point& offset) {
    const qor::Rect r = moved(place.rect, offset);
    const float cx = static_cast<float>(r.left) + static_cast<float>(r.width()) / 2.0f;
    const float cy = static_cast<float>(r.top) + static_cast<float>(r.height()) / 2.0f;
    switch (place.widget) {
    case lay::Widget::Knob: knob_bed(canvas, cx, cy, false); break;
    case lay::Widget::ModKnob: knob_bed(canvas, cx, cy, true); break;
    case lay::Widget::Dropdown:
    case lay::Widget::PlainDropdown:
    case lay::Widget::ImageDropdown: paint_well(canvas, r, pal::kWell); break;
    case lay::Widget::SpinButton:
    case lay::Widget::NoteSpinButton:
    case lay::Widget::UnisonSpinButton: paint_well(canvas, r); break;
    case lay::Widget::Ratio: {
        // A display well behind the digits and the decimal point between
        // the integer digits and the fraction.
        paint_well(canvas, moved(lay::well_rect(place), {offset.x, offset.y}));
        box(canvas, {r.left + 30, r.top + 15, r.left + 32, r.top + 17}, pal::kText);
        break;
    }
    case lay::Widget::PhaseBar: paint_well(canvas, moved(lay::well_rect(place), {offset.x, offset.y})); break;
    case lay::Widget::Slider: {
        // A narrow recessed groove the handle rides on, with a centre tick.
        const int mid = r.left + r.width() / 2;
        vline(canvas, mid, r.top + 2, r.top + kSliderGrooveTop - 1, pal::kSkinPlateEdge);
        vline(canvas, mid, r.top + kSliderGrooveBottom + 2, r.bottom - 1, pal::kSkinPlateEdge);
        fill_rounded(canvas, {r.left + 3, r.top + kSliderGrooveTop + 1, r.right - 3, r.top + kSliderGrooveBottom + 1},
                     2.0f, pal::kSkinPlateLight);
        fill_rounded(canvas, {r.left + 3, r.top + kSliderGrooveTop, r.right - 3, r.top + kSliderGrooveBottom}, 2.0f,
                     pal::kSkinTrack);
        break;
    }
    case lay::Widget::PanSlider: {
        // The track mask covers this opaquely except where the bar is drawn:
        // there the bar is blended over what lies here, so the groove's
        // inside gets a bright bed and the rest stays the plate.
        // A neutral pad the track's grey box disappears into, rounded so it
        // reads as part of the face rather than a pasted rectangle. At a
        // zoom the track is the device pixels the mask covers when the
        // widget places it, its greys those of its device rows.
        const Zoom z(canvas);
        const qor::Scale s = z.scale();
        const qor::Rect track{z.col(r.left), z.row(r.top), z.col(r.left) + s.to_device(r.width()),
                              z.row(r.top) + s.to_device(kPanTrackHeight)};
        fill_rounded_gradient(canvas, {r.left - 3, r.top - 3, r.right + 3, r.top + kPanTrackHeight + 3}, 5.0f,
                              grey(plate_grey(place.image, s, z.row(r.top - 3) - track.top)),
                              grey(plate_grey(place.image, s, z.row(r.top + kPanTrackHeight + 3) - track.top)));
        // Around the groove the bar is blended by the plate's grey: there
        // the bed is the colour that blend turns back into the plate.
        for (int y = track.top; y < track.bottom; ++y) {
            const int m = plate_grey(place.image, s, y - track.top);
            for (int x = track.left; x < track.right; ++x)
                canvas.row(y)[x] = unblend(face_under_device(canvas, x, y), pal::kAccent, m);
        }
        box(canvas,
            {r.left + kPanGrooveLeft + 1, r.top + kPanGrooveTop + 1, r.left + kPanGrooveRight - 1,
             r.top + kPanGrooveBottom - 1},
            kPanBedColour);
        break;
    }
    case lay::Widget::Toggle:
        if (place.image == kToggleLabelImage) {
            fill_rounded(canvas, {r.left, r.top + 1, r.right, r.bottom + 1}, kButtonRadius, pal::kSkinShadow);
            fill_rounded_gradient(canvas, r, kButtonRadius, 0xFF2A343B, 0xFF20282E);
            outline_rounded(canvas, r, kButtonRadius, pal::kSkinPlateEdge);
        } else if (place.image != kPowerImage) {
            paint_well(canvas, r);
        }
        break;
    case lay::Widget::HSwitch:
    case lay::Widget::Switch: {
        paint_well(canvas, r);
        const int cells = place.widget == lay::Widget::Switch ? 3 : 2;
        if (place.widget == lay::Widget::HSwitch)
            vline(canvas, r.left + r.width() / cells, r.top + 3, r.bottom - 3, pal::kSkinWellEdge);
        else
            for (int i = 1; i < cells; ++i)
                hline(canvas, r.left + 3, r.right - 3, r.top + r.height() * i / cells, pal::kSkinWellEdge);
        break;
    }
    case lay::Widget::GridSwitch:
        paint_well(canvas, r);
        grid_lines(canvas, r, 3, 2);
        break;
    case lay::Widget::WaveDisplay:
        paint_well(canvas, r);
        hline(canvas, r.left + 1, r.right - 1, r.top + r.height() / 2, pal::kSkinGrid);
        break;
    case lay::Widget::FilterGraph:   // the graph draws its scale between its areas and curves
        paint_well(canvas, r);
        break;
    case lay::Widget::ShapeEditor:
    case lay::Widget::HarmonicsEditor:
        if (place.shares_place_with != lay::kNoId) break;
        paint_well(canvas, r);
        grid_lines(canvas, r, 8, 4);
        break;
    case lay::Widget::Button:
        paint_well(canvas, r);
        break;
    case lay::Widget::PageSwitch:
        fill_rounded(canvas, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 2}, 5.0f, pal::kSkinPlateLight);
        fill_rounded(canvas, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, 5.0f, pal::kSkinShadow);
        break;
    default: break;
    }
    label_of(canvas, font, place, r);
}

void paint_grid_strip(const qor::Canvas& canvas, const qor::BitmapFont& font, bool with_toggles, std::uint32_t base) {
    device_box(canvas, {0, 0, canvas.width, canvas.height}, base);
    if (with_toggles) {
        paint_well(canvas, {0, 1, 22, 21});
        paint_well(canvas, {30, 1, 50, 21});
    }
    // Reads "GRID [columns] × [rows]".
    paint_label(canvas, font, "GRID", 87, 6, 2, pal::kSkinLabel);
    paint_well(canvas, {93, 1, 133, 21});
    // A small multiplication cross, centred between the two wells.
    const Points down{{149.5f, 8.5f}, {154.5f, 13.5f}};
    const Points up{{149.5f, 13.5f}, {154.5f, 8.5f}};
    stroke(canvas, down, 1.4f, pal::kSkinLabel);
    stroke(canvas, up, 1.4f, pal::kSkinLabel);
    paint_well(canvas, {171, 1, 211, 21});
}

void paint_container(const qor::Canvas& canvas, const qor::BitmapFont& font, lay::Container container,
                     const qor::Point& offset) {
    for (const lay::Section& section : lay::sections())
        if (section.container == container) paint_plate(canvas, font, section, offset);
    for (const lay::Caption& caption : lay::captions()) {
        if (caption.container != container) continue;
        const int x = caption.x + offset.x;
        const int cap_top = caption.y + offset.y;
        title_text(canvas, font, x, cap_top, pal::kSkinTitle, caption.text);
        // A caption on a raised plate's title row gets the plate title's rule.
        for (const lay::Section& section : lay::sections()) {
            const qor::Rect r = moved(section.rect, offset);
            if (section.container != container || section.plate != lay::Plate::Raised || x < r.left ||
                x >= r.right || cap_top != r.top + kTitleCapTop)
                continue;
            title_rule(canvas, container, x + text_width(font, caption.text, kTitleTracking) + kTitleRuleGap,
                       r.right - kTitleLeft, cap_top + kCapHeight / 2, offset, pal::kSkinPlateEdge);
        }
    }

    const bool modulator = container == lay::Container::AdsrPanel || container == lay::Container::MsegPanel ||
                           container == lay::Container::LfoPanel || container == lay::Container::XlfoPanel;
    for (const lay::ControlPlace& place : lay::controls()) {
        // The second EQ band repeats the first at the same places; the tool
        // strips have a background image of their own.
        if (place.container == lay::Container::EqBand2 || place.container == lay::Container::DrawTools ||
            place.container == lay::Container::HarmonicsTools)
            continue;
        const lay::PaintTarget target = modulator && place.container == lay::Container::ModulatorPanels
                                            ? lay::PaintTarget{container, {0, 0}}
                                            : lay::paint_target(place.container);
        if (target.container != container) continue;
        paint_control(canvas, font, place, {offset.x + target.offset.x, offset.y + target.offset.y});
    }
}

} // namespace skin
