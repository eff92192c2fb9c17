#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/control.h"
#include "framework/gui/popup_menu.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/display_text.h"

namespace Morvane {

// What the dropdowns share: a list of items with one selected, a menu of
// them that opens below the widget, optional spin arrows at the right that
// step through the items (wrapping around), and the frame, hover fill and
// arrows of the face. The derived classes draw the selected item.
class DropdownWidgetBase : public qor::Control {
public:
    // Where the pointer is.
    enum HoverZone : std::int32_t { kNone = 0, kBody = 1, kPrevious = 2, kNext = 3 };
    static constexpr std::int32_t kArrowZoneWidth = 16;   // each spin arrow's zone, at the right edge

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

    // Shows item index (or none for one out of range): no notification.
    virtual void select(std::int32_t index);

    // Replaces the items and the menu; nothing is selected afterwards.
    void set_items(const std::vector<std::string>& items);
    // Selects the first item equal to text, byte for byte; false when none is.
    bool find_item(std::string_view text);

    std::int32_t selected() const { return selected_; }
    std::size_t item_count() const { return items_.size(); }
    const std::string& item(std::size_t index) const { return items_[index].str(); }
    std::int32_t hover_zone() const { return hover_zone_; }
    const qor::PopupMenu& menu() const { return menu_; }

    // When set, a click on the body calls it instead of opening the menu.
    Callback click_callback;

protected:
    // arrow is W pixels wide and (at least) W high: with spin arrows its left
    // and right halves are the two arrows; without, its lower half (rows
    // W/2 .. W - 1) is the one arrow. The font belongs to the editor and
    // outlives the widget.
    DropdownWidgetBase(qor::Editor& editor, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::uint32_t id, const qor::BitmapFont& font, qor::MaskView arrow, bool spin_arrows,
                       bool framed);

    // Where the text must end: left of the arrows.
    std::int32_t text_limit() const;
    // Whether the arrows are drawn. A plain dropdown whose text is too long
    // for the room beside its arrow shows the whole text at rest and the
    // arrow only under the pointer.
    bool arrows_shown() const { return spin_arrows_ || hover_zone_ == kBody || text_fits(); }
    virtual bool text_fits() const { return true; }

    // The selected item, or null when the selection is out of range.
    const DisplayText* selected_item() const;
    const qor::BitmapFont& font() const { return font_; }

private:
    std::int32_t zone_at(std::int32_t x) const;
    void set_hover_zone(std::int32_t zone);
    void draw_arrows(const qor::Canvas& canvas) const;

    std::vector<DisplayText> items_;
    std::int32_t selected_ = -1;
    std::int32_t hover_zone_ = kNone;
    const qor::BitmapFont& font_;
    qor::PopupMenu menu_;
    std::uint32_t id_;
    qor::MaskView arrow_;
    bool spin_arrows_;
    bool framed_;
};

} // namespace Morvane
