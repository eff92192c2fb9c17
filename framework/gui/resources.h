#pragma once

#include <cstdint>
#include <span>

namespace qor {

// The two kinds of resource the skin is made of: images (the custom resource
// type "PNG" on Windows) and raw data (RT_RCDATA on Windows).
enum class ResourceType { Png, Data };

// The bitmap font every text of the interface is drawn with: its glyph atlas
// (a greyscale PNG) and its description (BMFont binary).
inline constexpr int kFontAtlasResource = 108;
inline constexpr int kFontDescriptionResource = 137;

// The bytes of the resource with this id and type, read-only and valid for as
// long as the library is loaded. A missing id, or an id that exists only with
// the other type, gives an empty span.
//
// Implemented by the morvane_resources library, which owns the embedded data.
std::span<const std::uint8_t> find_resource(int id, ResourceType type);

} // namespace qor
