/*
 * The first call decodes the glyph atlas and loads the font with its description; later calls
 * return that same object.
 */
#include "framework/gui/toolkit_font.h"

#include "framework/gui/resources.h"

namespace qor {

const BitmapFont& toolkit_font() {
    static const BitmapFont font = load_font(decode_mask(find_resource(kFontAtlasResource, ResourceType::Png)),
                                             find_resource(kFontDescriptionResource, ResourceType::Data));
    return font;
}

} // namespace qor
