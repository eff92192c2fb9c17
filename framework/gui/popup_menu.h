#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/gui/menu_entry.h"

namespace qor {

class Window;

// A popup menu of names and separators. Entry ids are 1-based positions:
// separators take a position too, so "A", separator, "B" gives ids 1 and 3.
class PopupMenu {
public:
    static constexpr std::size_t kMaxNameUnits = 255;   // UTF-16 code units a name may take

    explicit PopupMenu(Window& editor) : editor_(editor) {}

    // Appends a name (UTF-8), or a separator for null. A name that is not
    // UTF-8 or too long is reported on standard error and inserted empty.
    void append(const char* name);
    void clear() { entries_.clear(); }

    // Shows the menu at (x, y) in window pixels and waits for the user:
    // the chosen entry's id, or 0 when the menu was dismissed.
    int show_at(std::int32_t x, std::int32_t y);

    std::size_t size() const { return entries_.size(); }
    std::span<const MenuEntry> entries() const { return entries_; }

private:
    Window& editor_;
    std::vector<MenuEntry> entries_;
};

} // namespace qor
