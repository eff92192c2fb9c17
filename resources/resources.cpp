/*
 * Finds an embedded resource by binary search, which relies on the table being sorted by (id,
 * type).
 */
#include "framework/gui/resources.h"

#include "resource_table.h"

#include <algorithm>
#include <utility>

namespace qor {

std::span<const std::uint8_t> find_resource(int id, ResourceType type)
{
    const auto table = resources::embedded_resources();
    const auto key = [](const resources::EmbeddedResource& r) { return std::pair{r.id, r.type}; };
    const auto it = std::lower_bound(table.begin(), table.end(), std::pair{id, type},
        [&](const resources::EmbeddedResource& r, const std::pair<int, ResourceType>& k) { return key(r) < k; });
    // For a missing key the search stops at its successor or the end, hence the second comparison.
    if (it == table.end() || key(*it) != std::pair{id, type} || it->size == 0)
        return {};
    return {it->data, it->size};
}

} // namespace qor
