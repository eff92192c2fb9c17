#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/gui/menu_entry.h"

namespace qor {

class Window;

// A popup menu of names and separators. Entry ids are 1-based positions:
// separators take a position too, so "A", separator, "B" gives ids 1 and 3.
// It must not outlive its window.
class PopupMenu {
public:
    static constexpr std::size_t kMaxNameUnits = 255;   // UTF-16 code units a name may take
    // Gets the chosen entry's id, or 0 when the menu was dismissed.
    using Choice = std::function<void(int id)>;

    explicit PopupMenu(Window& editor) : editor_(editor) {}
    // A menu still open closes without calling back.
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Appends a name (UTF-8), or a separator for null. A name that is not
    // UTF-8 or too long is reported on standard error and inserted empty.
    void append(const char* name);
    // Marks one entry as the one in force (or none, past the end).
    void check_only(std::size_t index);
    // Empties the menu; one still open closes without calling back, as its
    // ids would no longer name what it shows.
    void clear();

    // Shows the menu at (x, y) in layout pixels of the window and hands what the user
    // chose to chosen, once they have: usually after this returns, while the
    // host's loop runs on (before it, where the system's menus have a loop of
    // their own). A menu that cannot be shown is dismissed at once. The
    // entries shown are those of this call.
    void show_at(std::int32_t x, std::int32_t y, Choice chosen);

    std::size_t size() const { return entries_.size(); }
    std::span<const MenuEntry> entries() const { return entries_; }

private:
    Window& editor_;
    std::vector<MenuEntry> entries_;
};

} // namespace qor
