#include "framework/gui/toolkit_font.h"

#include <array>
#include <mutex>
#include <optional>

#include "framework/gui/font_resources.h"

namespace qor {

namespace {

// A zoom's font costs its decoded atlas, so each is loaded only when asked for.
struct LoadedFonts {
    std::array<std::once_flag, kFontResources.size()> once;
    std::array<std::optional<BitmapFont>, kFontResources.size()> fonts;
};

} // namespace

const BitmapFont& toolkit_font(Scale scale) {
    static LoadedFonts loaded;
    std::size_t i = 0;   // every zoom has a row (font_resources.h)
    while (kFontResources[i].percent != scale.percent()) ++i;
    std::call_once(loaded.once[i], [&] {
        const FontResources& r = kFontResources[i];
        loaded.fonts[i].emplace(load_font(decode_mask(find_resource(r.atlas, ResourceType::Png)),
                                          find_resource(r.description, ResourceType::Data),
                                          *Scale::exactly(r.percent)));
    });
    return *loaded.fonts[i];
}

const BitmapFont& toolkit_font() { return toolkit_font(Scale{}); }

} // namespace qor
