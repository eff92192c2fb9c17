#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "framework/gui/scale.h"

// What each skin image is: its resource id, size, kind, how its frames are
// laid out and what it is for. The skin generator draws from this table and
// checks its output against it, the tests check the embedded images against
// it, and the editor learns from it which frame is where.
namespace Morvane::skin {

// Masks are 8-bit grey coverage, drawn in a colour by the widget; colour
// images are opaque 8-bit RGB, copied as they are.
enum class ImageKind : std::uint8_t { Mask, Colour };

enum class FrameLayout : std::uint8_t {
    Single,      // one picture (halves or cells, where used, are named in the purpose)
    Stacked,     // frames one under the other, height / frames rows each
    SideBySide,  // frames one beside the other, width / frames columns each
    Positions,   // a switch's stacked positions: height / frames rows each (integer
                 // division, as the switch reads them); the rows left over stay blank
    Cells,       // labels of different widths side by side: see label_cells
};

struct SkinImage {
    int id;
    int width;
    int height;
    ImageKind kind;
    int frames;
    FrameLayout layout;
    std::string_view purpose;

    constexpr int frame_width() const { return layout == FrameLayout::SideBySide ? width / frames : width; }
    constexpr int frame_height() const {
        return layout == FrameLayout::Stacked || layout == FrameLayout::Positions ? height / frames : height;
    }
};

// One label of a Cells image: columns x .. x + width - 1, full height.
struct LabelCell {
    int x;
    int width;
    std::string_view text;
};

inline constexpr int kFontAtlasImage = 108;  // drawn by make_font, not by the skin generator

inline constexpr auto M = ImageKind::Mask;
inline constexpr auto C = ImageKind::Colour;

// clang-format off
inline constexpr std::array<SkinImage, 39> kSkinImages{{
    {101, 1046, 674, C, 1, FrameLayout::Single,
     "window background: top bar (name, page switch, preset and save wells, version), source and macro area, "
     "pitch, voice, unison and global sections"},
    {102, 36, 4572, M, 127, FrameLayout::Stacked,
     "knob strip, 127 frames of 36 x 36: dim body disc, brighter rim, full-coverage pointer from 7:30 to 4:30"},
    {103, 120, 18, M, 10, FrameLayout::SideBySide, "digits 0..9 of the ratio display, 12 x 18 each"},
    {104, 48, 50, M, 5, FrameLayout::Stacked, "modulator header type labels ADSR, MSEG, LFO, XLFO, XFORM, 48 x 10 each"},
    {105, 7, 40, M, 4, FrameLayout::Stacked, "header slot digits 1..4, 7 x 10 each"},
    {106, 47, 20, M, 2, FrameLayout::Stacked, "labels of the second filter knob: FREQ (unlinked), OFFSET (linked)"},
    {107, 12, 12, M, 1, FrameLayout::Single,
     "spin arrows of dropdowns with arrows: left half (6 x 12) points left, right half points right"},
    {108, 256, 256, M, 1, FrameLayout::Single, "glyph atlas of the bitmap font"},
    {109, 660, 1390, C, 5, FrameLayout::Stacked,
     "modulator panel backgrounds, 278 rows each: ADSR, MSEG, LFO, XLFO, Xform"},
    {110, 20, 20, M, 1, FrameLayout::Single, "pencil: the draw-mode toggle of the shape editors and the wave editor tool button"},
    {111, 17, 15, M, 1, FrameLayout::Single, "magnet: the snap toggle of the shape editors and the wave editor tool button"},
    {112, 90, 258, M, 6, FrameLayout::Stacked,
     "LFO shape icons, 90 x 43 each: triangle, sine, square, saw, random step, random smooth"},
    {113, 176, 16, M, 11, FrameLayout::SideBySide,
     "modulation source icons, 16 x 16 each: 0 grip (hovered), 1..4 Mod 1..4, 5 Xform, 6 velocity, 7 note, "
     "8 macro X, 9 macro Y, 10 mod wheel"},
    {114, 100, 22, M, 1, FrameLayout::Single,
     "Voice Pan slider track (range 100): a groove with a centre tick, the bar drawn from the centre"},
    {115, 118, 103, C, 1, FrameLayout::Single, "large knob face for a showcase knob: body and scale on the panel colour"},
    {116, 34, 16, M, 2, FrameLayout::SideBySide, "small buttons, 17 x 16 each: menu (three lines) of the preset browser, delete (a cross) of a modulation row"},
    {117, 14, 14, M, 1, FrameLayout::Single,
     "arrow of plain dropdowns and modulator headers: a down arrow in the lower half (rows 7..13), upper half empty"},
    {118, 16, 17, M, 1, FrameLayout::Single, "power icon of the section and oscillator on/off toggles"},
    {119, 32, 140, M, 3, FrameLayout::Positions,
     "filter routing switch positions, 46 rows each: serial, parallel, split"},
    {120, 23, 42, M, 2, FrameLayout::Stacked,
     "wave display hover icons, 23 x 21 each: pencil (open the wave editor), check (close it)"},
    {121, 24, 11, M, 1, FrameLayout::Single, "filter link toggle: two chain links"},
    {122, 18, 16, M, 1, FrameLayout::Single, "Filter Balance slider handle"},
    {123, 32, 16, M, 1, FrameLayout::Single,
     "shape editor handle image: 16 x 16 hover ring at columns 0..15, 8 x 8 point dot at columns 16..23"},
    {124, 611, 21, M, 1, FrameLayout::Cells, "labels of the toggle buttons and two-cell switches, 21 rows"},
    {125, 38, 868, M, 31, FrameLayout::Stacked, "unipolar value arc, 31 frames of 38 x 28: from the start to the value"},
    {126, 38, 868, M, 31, FrameLayout::Stacked, "bipolar value arc, 31 frames of 38 x 28: from the centre to the value"},
    {127, 17, 17, M, 1, FrameLayout::Single, "two right arrows: the shape editors' move-following toggle"},
    {128, 22, 70, M, 5, FrameLayout::Stacked,
     "drawing shapes of the shape editors, 22 x 14 each: step, pulse, down, up, triangle"},
    {129, 17, 17, M, 1, FrameLayout::Single, "save button: a floppy disk"},
    {130, 660, 334, C, 1, FrameLayout::Single, "wave editor background"},
    {131, 78, 48, C, 2, FrameLayout::Stacked,
     "two-state slide switch face, 78 x 24 each: state 0 knob left (off), state 1 knob right (on, lit)"},
    {132, 75, 16, M, 1, FrameLayout::Cells, "phaser polarity switch labels: + and - (cells of 37, gap 1)"},
    {133, 1042, 560, C, 2, FrameLayout::Stacked,
     "page backgrounds, 280 rows each: synth page (oscillators, wave slots, filters), effects page"},
    {134, 144, 52, C, 2, FrameLayout::Stacked,
     "page switch, cells SYNTH and EFFECTS of 72 x 26: rows 0..25 both unlit, rows 26..51 both lit; each cell is "
     "shown from the band of its state"},
    {135, 23, 13, C, 1, FrameLayout::Single, "small indicator: a lit activity lamp on the panel colour"},
    {136, 78, 14, M, 3, FrameLayout::SideBySide, "EQ band shape labels, 26 x 14 each: LOW, PEAK, HIGH"},
    {138, 212, 44, C, 2, FrameLayout::Stacked,
     "grid-setting strip, 212 x 22 each, spin wells at x 93 and 171: state 0 for the shape editors (with toggle "
     "wells at x 0 and 30, on the MSEG panel's colour), state 1 for the wave editor's draw tools"},
    {139, 80, 20, M, 1, FrameLayout::Single, "INIT button face of the preset browser"},
    {140, 36, 18, M, 2, FrameLayout::SideBySide, "plus and minus, 18 x 18 each (the harmonics editor's polarity icon)"},
}};

// The labels of image 124. A toggle button shows its label in the off or on
// colour (its painter offset centres the cell); a two-cell switch shows two
// neighbouring cells. The columns after the last cell stay blank.
inline constexpr std::array<LabelCell, 19> kToggleLabels{{
    {0, 40, "HARM"},          // wave editor mode toggle (on: harmonics)
    {40, 34, "SYNC"},         // oscillator B window sync
    {74, 28, "DRY"},          // oscillator bypasses the filters
    {102, 48, "UNISON"},      // oscillator unison
    {150, 22, "HP"},          // noise highpass
    {172, 22, "LP"},          // noise lowpass
    {194, 30, "KEY"},         // wave slot follows Osc Pitch
    {224, 30, "PHS"},         // wave slot follows Osc Phase
    {254, 28, "TRI"},         // chorus shape switch, cell 0
    {282, 28, "SIN"},         // chorus shape switch, cell 1
    {310, 22, "2V"},          // chorus two voices
    {332, 54, "DIFFUSE"},     // reverb diffusion
    {386, 26, "UNI"},         // modulator unipolar
    {412, 52, "GLOBAL"},      // LFO global
    {464, 40, "FIXED"},       // fixed pitch
    {504, 20, "2x"},          // oversampling
    {524, 22, "FX"},          // effects on
    {546, 22, "ST"},          // modulation unit toggle, off
    {568, 22, "CT"},          // modulation unit toggle, on
}};

inline constexpr std::array<LabelCell, 2> kPolarityLabels{{
    {0, 37, "+"},
    {38, 37, "-"},
}};

inline constexpr std::array<std::string_view, 3> kEqShapeLabels{"LOW", "PEAK", "HIGH"};

// The cell of image 124 with this text, or null.
constexpr const LabelCell* find_toggle_label(std::string_view text) {
    for (const LabelCell& cell : kToggleLabels)
        if (cell.text == text) return &cell;
    return nullptr;
}

// The resource id of skin image `id` drawn at a zoom: every zoom's images
// are embedded, drawn at that zoom. 100 % keeps the table's ids; every
// other zoom is percent * 100 + id - 100, as the fonts' resources are
// numbered (framework/gui/font_resources.h), and resources/CMakeLists.txt
// numbers them so.
constexpr int skin_resource_id(int id, qor::Scale scale) {
    return scale.percent() == 100 ? id : scale.percent() * 100 + id - 100;
}

constexpr const SkinImage* find_skin_image(int id) {
    for (const SkinImage& image : kSkinImages)
        if (image.id == id) return &image;
    return nullptr;
}

} // namespace Morvane::skin
