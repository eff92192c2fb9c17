#pragma once

// The table of embedded resources, generated at build time by
// embed_resources from the list in resources/CMakeLists.txt.

#include "framework/gui/resources.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace qor::resources {

struct EmbeddedResource {
    int id;
    ResourceType type;
    const std::uint8_t* data;   // null when size is 0
    std::size_t size;
};

// Every embedded resource, sorted by (id, type); no (id, type) appears twice.
std::span<const EmbeddedResource> embedded_resources();

} // namespace qor::resources
