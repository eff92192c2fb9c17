#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/gui/control.h"
#include "framework/gui/popup_menu.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// An icon button that opens a fixed menu below itself on a press; choosing
// an entry calls the select callback with the entry's position.
class DropdownButton : public qor::Control {
public:
    // A null name makes a separator (which still takes a position).
    DropdownButton(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   qor::MaskView icon, std::uint32_t normal_colour, std::uint32_t hover_colour,
                   std::initializer_list<const char*> names);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

    bool hovered() const { return hover_; }
    const qor::PopupMenu& menu() const { return menu_; }
    // Marks the entry in force in the menu.
    void check_only(std::size_t entry) { menu_.check_only(entry); }

    SelectCallback select_callback;

private:
    void set_hover(bool hover);

    qor::MaskView icon_;
    std::uint32_t colours_[2];   // normal, hover
    bool hover_ = false;
    qor::PopupMenu menu_;
};

} // namespace Morvane
