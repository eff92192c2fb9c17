#pragma once

#include <cstdint>
#include <functional>

#include "framework/gui/control.h"
#include "framework/gui/view_parts.h"
#include "framework/gui/images.h"
#include "framework/gui/popup_menu.h"
#include "widgets/common/callbacks.h"

namespace Morvane {

// The header of a modulator or Xform slot, 162 x 24: a click selects the
// slot's panel, a click on the selected header opens the type menu, and the
// source icon at the right end starts a modulation drag.
class ModHeaderWidget : public qor::Control {
public:
    static constexpr std::int32_t kWidth = 162;
    static constexpr std::int32_t kHeight = 24;
    static constexpr qor::Point kLabel{24, 7};

    struct Strips {
        qor::MaskView type_labels;    // one 10-row label per type, stacked
        qor::MaskView source_icons;   // 11 frames side by side
        qor::MaskView slot_digits;    // four frames stacked
        qor::MaskView arrow;
    };

    // type_count 0..4: the menu offers the first of "ADSR", "MSEG", "LFO",
    // "XLFO"; none when 0.
    ModHeaderWidget(std::uint32_t id, qor::Editor& editor, const Strips& strips, int slot, int type_count,
                    std::int32_t x, std::int32_t y);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;
    void on_drag_over(std::int32_t x, std::int32_t y, std::uint32_t payload) override;
    void on_drop(std::uint32_t payload) override;

    // The editor's setters: no notifications.
    void set_selected_type(int type);
    void set_active(bool active);
    void set_source_state(int frame);

    int selected_type() const { return type_; }
    bool active() const { return active_; }
    int hover_zone() const { return zone_; }
    bool highlighted() const { return highlight_; }
    bool has_menu() const { return has_menu_; }
    std::uint32_t id() const { return id_; }

    SelectCallback click_callback;
    DropCallback drop_callback;
    std::function<bool(unsigned payload)> drop_filter;
    Callback source_click_callback;

private:
    int zone_of(std::int32_t x) const;
    std::int32_t source_frame_width() const { return qor::layout_width(strips_.source_icons) / 11; }

    std::uint32_t id_;
    Strips strips_;
    int slot_;
    int type_ = 0;
    bool active_ = false;
    int source_state_ = 0;
    int zone_ = 0;
    bool highlight_ = false;
    qor::PopupMenu menu_;
    bool has_menu_;
};

} // namespace Morvane
