#pragma once

#include <array>
#include <cstdint>

#include "framework/gui/resources.h"
#include "framework/gui/scale.h"

namespace qor {

// The bitmap font is rasterised once per zoom (never a stretched bitmap):
// the resource ids of each zoom's atlas (Png) and description (Data). 100 %
// keeps the original ids; every other zoom is percent * 100 plus them.
//
// resources/CMakeLists.txt reads the rows below to render and embed each
// font, so keep one row per line in this exact shape.
struct FontResources {
    std::int32_t percent;
    int atlas;
    int description;
};

// clang-format off
inline constexpr std::array<FontResources, kScalePercents.size()> kFontResources{{
    {100, 108, 137},
    {125, 12508, 12537},
    {150, 15008, 15037},
    {175, 17508, 17537},
    {200, 20008, 20037},
    {250, 25008, 25037},
    {300, 30008, 30037},
}};
// clang-format on

static_assert(kFontResources[0].atlas == kFontAtlasResource && kFontResources[0].description == kFontDescriptionResource);

// The font resources of a zoom (every Scale has a row).
constexpr FontResources font_resources(Scale scale) {
    for (const FontResources& r : kFontResources)
        if (r.percent == scale.percent()) return r;
    return kFontResources[0];
}

constexpr bool every_zoom_has_a_font() {
    for (std::size_t i = 0; i < kScalePercents.size(); ++i)
        if (kFontResources[i].percent != kScalePercents[i]) return false;
    return true;
}
static_assert(every_zoom_has_a_font(), "one row per zoom, in the order of kScalePercents");

} // namespace qor
