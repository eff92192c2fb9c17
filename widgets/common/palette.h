#pragma once

#include <cstdint>

// The colours of the editor's face, in one place: the widgets draw with
// these, and the skin generator paints the images with the same ones, so a
// widget's state colours always sit well on its panel.
namespace Morvane::palette {

// Panels and surfaces, darkest first.
inline constexpr std::uint32_t kInk = 0xFF000000;            // bar wells, text over bright bars
inline constexpr std::uint32_t kWell = 0xFF161A1F;           // dropdown bodies, menus, grid menus
inline constexpr std::uint32_t kPanelRaised = 0xFF314047;    // popup panels, inactive headers
inline constexpr std::uint32_t kPanelBorder = 0xFF98AEB2;    // popup panel borders, inactive header icons

// Teal accents.
inline constexpr std::uint32_t kAccent = 0xFF2D7786;         // pan bar, "on" oscillator toggles
inline constexpr std::uint32_t kSelection = 0xFF2E7599;      // selected cells, hovered dropdowns, active headers
inline constexpr std::uint32_t kBar = 0xFF70C2C2;            // amount and phase bars
inline constexpr std::uint32_t kHighlight = 0xFF44EEFF;      // drop targets, active ratio digits
inline constexpr std::uint32_t kSliderHighlight = 0xFF66AAFF;// slider handles under a drop
inline constexpr std::uint32_t kSpinHover = 0xFF2266BB;      // hovered spin buttons
inline constexpr std::uint32_t kWave = 0xFF5FE3D8;           // curves and waveforms

// Modulation.
inline constexpr std::uint32_t kModulation = 0xFFD94A34;     // modulation ranges and markers

// Text and icons.
inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t kText = 0xFFE1E1E0;           // labels, values, dropdown texts
inline constexpr std::uint32_t kTextWarm = 0xFFF1EADD;       // bar texts, grid icons, frames
inline constexpr std::uint32_t kSwitchOn = 0xFFBDDBDB;       // selected switch labels, "on" section toggles
inline constexpr std::uint32_t kSwitchOff = 0xFF666665;      // unselected switch labels, "off" toggles
inline constexpr std::uint32_t kArrow = 0xFF96B2B2;          // dropdown arrows at rest
inline constexpr std::uint32_t kMenuSelected = 0xFFE1E1E0;   // the selected grid-menu cell

// Surfaces of the skin: the backgrounds' own colours, used only by the skin
// generator (tools/generators/skin). Widgets draw over these, so they stay
// dark and quiet enough for the teal accents and the texts above to read.
inline constexpr std::uint32_t kSkinBase = 0xFF13171B;          // the window between the plates
inline constexpr std::uint32_t kSkinTopBar = 0xFF1A2026;        // the top bar
inline constexpr std::uint32_t kSkinPlateTop = 0xFF252E35;      // raised plates, shaded from top ...
inline constexpr std::uint32_t kSkinPlateBottom = 0xFF1F272D;   // ... to bottom
inline constexpr std::uint32_t kSkinPlateEdge = 0xFF34424A;     // a plate's 1-px outline
inline constexpr std::uint32_t kSkinPlateLight = 0xFF3E4E57;    // its lit top edge
inline constexpr std::uint32_t kSkinShadow = 0xFF0C0F12;        // shadows under plates and knobs
inline constexpr std::uint32_t kSkinInset = 0xFF1B2228;         // plates inside plates (wave slots)
inline constexpr std::uint32_t kSkinInsetEdge = 0xFF2C373E;
inline constexpr std::uint32_t kSkinWell = 0xFF101417;          // displays and editors
inline constexpr std::uint32_t kSkinWellEdge = 0xFF2A353C;
inline constexpr std::uint32_t kSkinGrid = 0xFF1A2228;          // grid lines inside wells
inline constexpr std::uint32_t kSkinTrack = 0xFF0B0E10;         // slider grooves and knob rings at rest
inline constexpr std::uint32_t kSkinTitle = 0xFF70C2C2;         // section titles
inline constexpr std::uint32_t kSkinLabel = 0xFF8EA3A8;         // control labels
inline constexpr std::uint32_t kSkinLabelDim = 0xFF5D6D73;      // captions of lesser weight
inline constexpr std::uint32_t kSkinLogo = 0xFFBDDBDB;          // the name in the top bar

} // namespace Morvane::palette
