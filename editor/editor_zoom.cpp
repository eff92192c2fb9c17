// The editor's zoom: building the window at a zoom, changing it in place
// while keeping what the user looks at, the zoom a new editor opens at, and
// the zoom menu's choice, which the tick asks the host for.
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/user_preferences.h"
#include "editor/editor.h"
#include "files/log.h"
#include "framework/gui/zoom_sources.h"
#include "presets/preset_locations.h"
#include "widgets/buttons/dropdown_button.h"
#include "widgets/menus/grid_menu.h"

namespace Morvane {

namespace {

// What the zoom menu says for a step.
std::string zoom_entry(std::int32_t percent) { return "Zoom " + std::to_string(percent) + " %"; }

} // namespace

std::unique_ptr<qor::Control> Editor::make_zoom_menu(const layout::ControlPlace& place) {
    std::array<std::string, qor::kScalePercents.size()> names;
    std::size_t current = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = zoom_entry(qor::kScalePercents[i]);
        if (qor::kScalePercents[i] == zoom_.percent()) current = i;
    }
    const qor::Rect& r = place.rect;
    // No icon: the logo under it is the face. Even an empty icon is drawn at the zoom.
    qor::MaskView no_icon{};
    no_icon.scale = zoom_;
    auto menu = std::make_unique<DropdownButton>(
        *this, r.left, r.top, r.width(), r.height(), no_icon, 0, 0,
        std::initializer_list<const char*>{names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str(),
                                           names[4].c_str(), names[5].c_str(), names[6].c_str()});
    static_assert(qor::kScalePercents.size() == 7, "one menu entry per step");
    menu->check_only(current);   // the zoom the editor shows
    menu->select_callback = [this](int entry) {
        if (entry >= 0 && entry < static_cast<int>(qor::kScalePercents.size()))
            zoom_chosen(*qor::Scale::exactly(qor::kScalePercents[static_cast<std::size_t>(entry)]));
    };
    return menu;
}

struct Editor::ShownView {
    bool effects_page = false;
    int header = 0;
    int wave_slot = -1;
    int eq_band = 0;
    bool browser = false;
    int folder = -1;
    std::int32_t folder_scroll = 0;
    std::int32_t preset_scroll = 0;
    // The matrix popup, when it is open: what it shows and the control it opened at.
    ControlId popup_anchor = layout::kNoId;
    PopupMode popup_mode = PopupMode::Destination;
    int popup_subject = 0;
};

Editor::ShownView Editor::shown_view() const {
    ShownView v;
    v.effects_page = !synth_page_shown();
    v.header = header_;
    v.wave_slot = wave_editor_open() ? wave_slot_ : -1;
    v.eq_band = eq_band_;
    v.browser = browser_open();
    v.folder = folder_index_;
    v.folder_scroll = folder_list_->scroll();
    v.preset_scroll = preset_list_->scroll();
    if (matrix_popup_open())
        for (std::uint32_t n = 0; n < kControlCount; ++n)
            if (controls_[n] && controls_[n] == browser_opener_) {
                v.popup_anchor = static_cast<ControlId>(n);
                v.popup_mode = popup_.mode;
                v.popup_subject = popup_.subject;
            }
    return v;
}

void Editor::show_view(const ShownView& v) {
    show_page(v.effects_page ? 1 : 0);
    show_eq_band(v.eq_band);
    select_header(v.header);
    if (v.wave_slot >= 0) open_wave_editor(v.wave_slot);
    refresh_all();
    // The folder browsed, which need not be the current preset's.
    if (v.folder >= 0 && v.folder < static_cast<int>(folders_.size()) && v.folder != folder_index_) {
        folder_index_ = v.folder;
        folder_list_->set_selected(folder_index_);
        show_folder(folders_[static_cast<std::size_t>(folder_index_)]);
        update_label();
    }
    folder_list_->set_scroll(v.folder_scroll);
    preset_list_->set_scroll(v.preset_scroll);
    if (v.browser) toggle_browser();
    if (qor::Control* anchor = control(v.popup_anchor)) {
        if (v.popup_mode == PopupMode::Destination) show_destination_popup(v.popup_subject, *anchor);
        else show_source_popup(v.popup_subject, *anchor);
    }
}

// Everything goes but the editor's own settings (the shape editors' tools,
// the wave editor's grids) and the database listener.
void Editor::tear_down() {
    write_waiting_wave_edit();
    tooltip.hide();
    if (capture()) release_capture();
    pointer_left();
    close_overlay();
    root = nullptr;
    browser_opener_ = nullptr;
    controls_.fill(nullptr);
    headers_.fill(nullptr);
    matrix_rows_ = {};
    popup_caption_ = popup_name_ = nullptr;
    filter_label_ = nullptr;
    adsr_view_ = nullptr;
    filter_graph_ = eq_graph_ = nullptr;
    folder_list_ = preset_list_ = nullptr;
    browser_message_ = nullptr;
    owned_.clear();   // the controls before the containers that hold them
    for (auto& c : containers_) c.reset();
    // The new controls show no range yet, and the new graphs nothing.
    shown_ranges_ = {};
    filter_graph_inputs_.fill(std::nanf(""));
    eq_graph_inputs_.fill(std::nanf(""));
}

void Editor::set_zoom(qor::Scale zoom) {
    if (zoom == zoom_) return;
    // What can fail comes first, so that a failure leaves the editor as it was.
    std::shared_ptr<const Skin> skin = Skin::shared(zoom);
    set_scale(zoom);
    const ShownView kept = shown_view();
    tear_down();
    zoom_ = zoom;
    shared_skin_ = std::move(skin);
    build();
    show_view(kept);
}

qor::Scale Editor::choose_zoom(Plugin&, std::optional<qor::Scale> host, std::optional<qor::Scale> system) {
    return qor::choose_zoom({remembered_zoom(library_folder()), host, system});
}

// A choice that cannot be remembered still zooms this editor.
void Editor::zoom_chosen(qor::Scale zoom) {
    std::string error;
    if (!remember_zoom(library_folder(), zoom, &error)) brisk::log_error("The zoom is not remembered: " + error);
    zoom_request_ = zoom;
}

// Asked for as a choice is, but not remembered: it belongs to the monitor.
void Editor::desktop_zoom_changed(qor::Scale zoom) {
    if (remembered_zoom(library_folder())) return;
    zoom_request_ = zoom;
}

// The host is asked for the window's new size; the editor takes the zoom
// when it agrees, and stays as it is when it refuses.
void Editor::ask_for_zoom() {
    const qor::Scale wanted = *std::exchange(zoom_request_, std::nullopt);
    if (wanted == zoom_ || !ask_host_to_resize) return;
    if (ask_host_to_resize(device_size_at(wanted))) set_zoom(wanted);
}

} // namespace Morvane
