#pragma once

#include <string>

namespace qor {

// One line of a popup menu: a name to choose, or a separator.
struct MenuEntry {
    std::string name;   // UTF-8
    bool separator = false;
    bool checked = false;   // marked as the one in force (a zoom step, a mode)
};

} // namespace qor
