#pragma once

#include <cstdint>

// The skin's measurements, in one place: every plate, well and label of the
// backgrounds is spaced with these.
namespace skin::measure {

inline constexpr float kPlateRadius = 6.0f;   // raised section plates
inline constexpr float kInsetRadius = 4.0f;   // plates inside plates (wave slots)
inline constexpr float kWellRadius = 3.0f;    // displays, spin and dropdown wells
inline constexpr float kButtonRadius = 3.0f;  // toggle and switch bodies

inline constexpr int kTitleLeft = 12;         // a plate's title, from its left edge
inline constexpr int kTitleCapTop = 7;        // top row of the title's capitals, from the plate's top
inline constexpr int kTitleTracking = 1;      // extra columns between title letters
inline constexpr int kTitleRuleGap = 8;       // from the title's end to its hairline

inline constexpr int kLabelGap = 3;           // between a control and its label
inline constexpr int kLabelSideGap = 6;       // a label beside a control
inline constexpr int kCapHeight = 9;          // rows of a capital letter in the bitmap font

inline constexpr int kTopBarHeight = 46;      // the window's top bar

// The pan track's groove (rows of image 114). The background lays a bright
// teal bed under its inside, so the pan bar, blended over the background by
// the groove's grey, reads as a lit teal line however grey the groove is.
inline constexpr int kPanTrackHeight = 22;
inline constexpr int kPanGrooveLeft = 1;
inline constexpr int kPanGrooveRight = 99;
inline constexpr int kPanGrooveTop = 7;
inline constexpr int kPanGrooveBottom = 15;
inline constexpr std::uint32_t kPanBedColour = 0xFF4FB8C8;

// The balance slider's groove, across the middle of its 20 rows.
inline constexpr int kSliderGrooveTop = 8;
inline constexpr int kSliderGrooveBottom = 12;

// Knob strip geometry (36 x 36 frames): the pointer sweeps 280 degrees like
// the modulation ring of the ModKnob.
inline constexpr float kKnobCentre = 18.0f;
inline constexpr float kKnobBodyRadius = 14.5f;
inline constexpr float kKnobRimOuter = 16.5f;
inline constexpr float kKnobStartDegrees = 220.0f;  // clockwise from 12 o'clock: value 0 at lower left
inline constexpr float kKnobSweepDegrees = 280.0f;

// Value arcs (38 x 28 frames): 240 degrees around (19, 17.5).
inline constexpr float kArcCentreX = 19.0f;
inline constexpr float kArcCentreY = 17.5f;
inline constexpr float kArcInner = 14.0f;
inline constexpr float kArcOuter = 17.0f;
inline constexpr float kArcStartDegrees = 240.0f;
inline constexpr float kArcSweepDegrees = 240.0f;

} // namespace skin::measure
