#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/plugin.h"
#include "editor/control_bindings.h"
#include "editor/layout_table.h"
#include "editor/modulation_targets.h"
#include "editor/value_readouts.h"
#include "framework/adapter/editor_of.h"
#include "framework/gui/editor.h"
#include "framework/gui/scale.h"
#include "presets/database.h"
#include "presets/preset_files.h"
#include "widgets/common/callbacks.h"
#include "widgets/common/skin.h"
#include "widgets/common/widget_container.h"
#include "widgets/displays/filter_responses.h"

namespace Morvane {

class ADSRView;
class Button;
class DropdownWidget;
class FilterGraph;
class GridMenu;
class HBarWidget;
class LabelWidget;
class ModHeaderWidget;
class MsegEditor;
class ToggleButton;

// The instrument's whole user interface: one window of 1046 x 674 layout
// pixels drawn from the skin at a zoom. Every control is made at its place
// in the layout table when the editor is built, and again when its zoom
// changes; pages, panels and the wave editor are switched by showing and
// hiding containers.
//
// Threads: everything runs on the user-interface thread except
// presets_changed (the preset library's file thread), which only raises a
// flag for the tick. Host changes of parameters reach the editor through
// plugin.host_changes, which the tick takes, so the audio thread never waits
// for the editor.
class Editor : public qor::Editor, public Database::IListener, public PresetEditor {
public:
    static constexpr std::uint32_t kWidth = 1046;
    static constexpr std::uint32_t kHeight = 674;
    static constexpr const char* kVersion = "3.0b3";
    static constexpr std::uint32_t kControlCount = Morvane::kControlCount;

    explicit Editor(Plugin& plugin, qor::Scale zoom = {});
    ~Editor() override;

    // The zoom (editor_zoom.cpp). The window's device pixels at a zoom.
    static qor::Size device_size_at(qor::Scale zoom) {
        return zoom.to_device(qor::Size{static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight)});
    }
    qor::Scale zoom() const { return zoom_; }
    // Draws at another zoom from now on: the window and every control are
    // made again at it, showing what was shown (page, header, wave editor,
    // EQ band, browser, matrix popup) with the values of the sound. Never
    // from inside a control's callback: the adapters call it from the host's
    // calls, the editor from its tick.
    void set_zoom(qor::Scale zoom);
    // The zoom a new editor opens at: the user's remembered choice, else the
    // host's, else the system's, else 100 %.
    static qor::Scale choose_zoom(Plugin& plugin, std::optional<qor::Scale> host, std::optional<qor::Scale> system);
    // Set by the adapter: asks the host to give the window this many device
    // pixels; true when it did (the editor then takes the zoom itself).
    std::function<bool(qor::Size device)> ask_host_to_resize;
    // The user chose a zoom in the zoom menu: it is remembered for new
    // editors, and the next tick asks the host for the window's new size.
    void zoom_chosen(qor::Scale zoom);
    // The zoom chosen but not yet asked for, if any.
    std::optional<qor::Scale> zoom_request() const { return zoom_request_; }

    // Sets every control from the plug-in without notifying it, shows the
    // current preset, page and panel, and repaints everything.
    void refresh_all();
    // The host changed the parameter with this id: the controls bound to it
    // follow, and the preset counts as modified.
    void parameter_changed(std::uint32_t id);

    void control_changed(std::uint32_t id) override;
    void control_changed(ControlId id) { control_changed(number(id)); }
    // Closes an open overlay when the press lands outside it.
    void mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    // A wave editor's edit still waiting for the tick reaches the sound as the gesture ends.
    void mouse_up(std::int32_t x, std::int32_t y) override;
    // The browser's folders and selection from the index (after a save, too).
    void refresh_browser() override;
    // File thread: the tick refreshes the browser.
    void presets_changed() override;

    // k = 0..3: modulator k; 4..7: Xform k - 4.
    void select_header(int k);
    void open_wave_editor(int slot);
    void close_wave_editor();
    // Shows a popup above everything, opened by `opener` (which may toggle it).
    void show_overlay(layout::Container which, qor::Control* opener);

    // Modulation (editor_modulation.cpp). A source dropped on a control is
    // routed to destination d (in cents for a ratio's fraction digits) and
    // the popup opens for d next to the control.
    void drop_source(std::uint32_t payload, int d, qor::Control& anchor, bool cents);
    void show_destination_popup(int d, qor::Control& anchor);
    void show_source_popup(int source, qor::Control& anchor);
    // An Xform header took a drop: the Xform reads that source.
    void set_xform_source(int j, std::uint32_t payload);
    // The range destination d's routings move its controls by; every destination.
    void update_indicator(int d);
    void update_all_indicators();

    // Value readouts (editor_tooltips.cpp): a control's tooltip callback
    // formats its value and shows it in the window's tooltip; the leave
    // callback hides it.
    using ReadoutFormat = std::function<std::string_view(readout::Buffer&, float value)>;
    struct TooltipProvider {
        TooltipCallback show;
        Callback hide;
    };
    TooltipProvider make_tooltip_provider(ReadoutFormat format);
    // The drive knob reads out bits, hertz or decibels by the distortion type.
    void distort_fx_update_drive_tooltip();

    enum class PopupMode : std::uint8_t { Source = 0, Destination = 1 };
    static constexpr int kPopupRows = 4;
    bool matrix_popup_open() const;
    PopupMode popup_mode() const { return popup_.mode; }
    int popup_subject() const { return popup_.subject; }
    int popup_rows() const { return popup_.rows; }
    // The widgets of one row of the popup.
    struct MatrixRowWidgets {
        DropdownWidget* source = nullptr;   // destination mode
        LabelWidget* name = nullptr;        // source mode: the destination's name
        HBarWidget* amount = nullptr;
        ToggleButton* unit = nullptr;       // semitones or cents, for pitch-like destinations
        Button* remove = nullptr;
    };
    const MatrixRowWidgets& popup_row(int r) const { return matrix_rows_[static_cast<std::size_t>(r)]; }
    const LabelWidget& popup_caption() const { return *popup_caption_; }
    const LabelWidget& popup_name() const { return *popup_name_; }

    // What is shown.
    int selected_header() const { return header_; }
    int wave_editor_slot() const { return wave_slot_; }
    bool wave_editor_open() const;
    bool synth_page_shown() const;
    int eq_band_shown() const { return eq_band_; }
    // The control with this id (null for ids without one) and the containers.
    qor::Control* control(ControlId id) const { return number(id) < kControlCount ? controls_[number(id)] : nullptr; }
    qor::Control* control(std::uint32_t id) const { return control(static_cast<ControlId>(id)); }
    WidgetContainer& container(layout::Container which) { return *containers_[static_cast<std::size_t>(which)]; }
    // The displays without a control id.
    const ADSRView* adsr_view() const { return adsr_view_; }
    FilterGraph* filter_graph() const { return filter_graph_; }
    FilterGraph* eq_graph() const { return eq_graph_; }
    // The text the preset dropdown shows: the preset label.
    std::string preset_text() const;

    // The preset browser (editor_browser.cpp). The folder list shows the
    // index's folders; the preset list and the preset dropdown the names of
    // the folder selected there.
    void refresh_folders();
    void show_folder(const std::string& folder);
    // The label and the lists' selection from the current preset.
    void update_label();
    // Selects the current preset's folder (or "/") and shows its label.
    void show_current();
    // After an edit of the sound: the label gets its "*". The caller holds command_lock.
    void mark_modified();
    // Loads the preset the label names, from the selected folder.
    void load_selected();
    void toggle_browser();
    bool browser_open() const;
    const std::vector<std::string>& folders() const { return folders_; }
    int folder_index() const { return folder_index_; }
    // What "Open file browser" shows: the current preset's file when its
    // folder is selected, else the selected folder, else the presets folder.
    std::filesystem::path file_browser_path() const;
    void open_file_browser();
    // The line the browser shows when the library cannot be read; empty when all is well.
    const std::string& browser_message() const;

    // PresetEditor.
    std::uintptr_t native_window() const override { return native_handle(); }
    void refresh_controls() override { refresh_all(); }

    // The binding table's rows (control_bindings.h); their functions are the editor's own.
    static std::span<const bindings::Binding> control_rows();

    Plugin& plugin;

    // The skin at the editor's zoom.
    const Skin& skin() const { return *shared_skin_; }

protected:
    void idle() override;
    // The window moved to a monitor of another dpi: the editor follows it,
    // as it would open there, unless the user's choice is remembered.
    void desktop_zoom_changed(qor::Scale zoom) override;

private:
    // Everything the window shows, made at the current zoom, and its undoing.
    void build();
    void tear_down();
    // What the user looks at, kept across a zoom change.
    struct ShownView;
    ShownView shown_view() const;
    void show_view(const ShownView& view);
    void ask_for_zoom();

    void build_containers();
    void build_controls();
    void make_control(const layout::ControlPlace& place);
    // A made control joins its container and, when it has an id, the controls.
    void add_made(const layout::ControlPlace& place, std::unique_ptr<qor::Control> made);
    void build_headers();
    // The widgets some rows make in their own way (editor_controls.cpp).
    std::unique_ptr<qor::Control> make_dropdown(const layout::ControlPlace& place, std::vector<std::string> items);
    std::unique_ptr<qor::Control> make_two_cells(const layout::ControlPlace& place, std::int32_t cell,
                                                 std::int32_t gap, qor::MaskView face);
    std::unique_ptr<qor::Control> make_band_selector(const layout::ControlPlace& place);
    // The logo's menu of the zoom steps, the current one marked (editor_zoom.cpp).
    std::unique_ptr<qor::Control> make_zoom_menu(const layout::ControlPlace& place);

    // One control from the plug-in (no notification), and back, by its row.
    void show_value(ControlId id);
    qor::Parameter* write_value(ControlId id);
    // A control's edit into the sound, with what follows from it in the editor.
    void write_control(ControlId id);
    void write_waiting_wave_edit();
    // A filter's switch and type, written together.
    void write_filter(int f);
    // The controls whose row reads key, for the selected modulator and Xform.
    void show_key(std::uint32_t key);
    // The browser's content and its reactions (editor_browser.cpp).
    void build_browser();
    // A choice in the folder list, the preset dropdown or the preset list.
    void show_chosen_folder();
    void load_dropdown_choice();
    void load_list_choice();
    void refresh_from_index();
    void check_library();

    void show_page(int page);
    void show_panel();
    void show_eq_band(int band);
    void show_filter_link();
    void show_fixed_pitch();
    void set_shown(qor::Control& control, bool shown);
    void fill_wave_editor();

    // The shape editors and displays (editor_displays.cpp).
    void make_display(const layout::ControlPlace& place, std::unique_ptr<qor::Control>& made);
    std::unique_ptr<MsegEditor> make_shape_editor(const layout::ControlPlace& place);
    // Each shape of the sound into its editor, and back (the caller holds command_lock).
    void show_harmonics(int slot);
    void write_harmonics(int slot);
    void show_wave_points(int slot);
    void write_wave_points(int slot);
    void show_mseg_points(int k);
    void write_mseg_points(int k);
    void show_xlfo_points(int k);
    void write_xlfo_points(int k);
    void show_xform_curve(int j);
    void write_xform_curve(int j);
    void apply_shape_preferences();
    void show_envelope();
    void show_wave_display(int slot);
    void show_wave_toggles();
    void show_xform_dimming();
    // The graphs follow their parameters, modulation included; they redraw
    // only when what they show changed.
    void show_filter_graph();
    void show_eq_graph();

    // The modulation popup and the ranges (editor_modulation.cpp).
    void install_tooltips();
    void build_matrix_popup();
    void connect_modulation();
    void place_popup(qor::Control& anchor);
    void open_popup(qor::Control& anchor);
    void fill_popup();
    void set_matrix_entry(int r, int k, const MatrixEntry& entry, int d);
    void matrix_amount_changed(int r, bool unit_switched);
    void remove_matrix_row(int r);
    void matrix_control_changed(ControlId id);
    void show_range(ControlId id, modulation::Range range);

    // The modulator and Xform the panel controls stand for, and the index and key a control edits now.
    int modulator() const { return header_ < 4 ? header_ : 0; }
    int xform() const { return header_ >= 4 ? header_ - 4 : 0; }
    int index_of(ControlId id) const;
    std::uint32_t key_of(ControlId id) const;
    float setting(std::uint32_t key) const;
    void set_setting(std::uint32_t key, float value);

    template <class W> W& as(ControlId id) const { return static_cast<W&>(*controls_[number(id)]); }

    ControlId waiting_wave_edit_ = layout::kNoId;   // the wave editor's edit the tick writes
    std::array<qor::Control*, kControlCount> controls_{};
    std::vector<std::unique_ptr<qor::Control>> owned_;
    std::array<std::unique_ptr<WidgetContainer>, 17> containers_;
    std::array<ModHeaderWidget*, 8> headers_{};
    qor::Control* filter_label_ = nullptr;   // FREQ / OFFSET under the second filter knob
    ADSRView* adsr_view_ = nullptr;
    FilterGraph* filter_graph_ = nullptr;
    FilterGraph* eq_graph_ = nullptr;
    // What the graphs were last drawn from (none yet: NaN equals nothing).
    std::array<float, 8> filter_graph_inputs_;
    std::array<float, 9> eq_graph_inputs_;
    std::array<EqBand, 2> eq_graph_bands_{};   // what the EQ graph's responses read

    struct PopupState {
        PopupMode mode = PopupMode::Destination;
        int subject = 0;   // the destination or the source shown
        int rows = 0;
        // Each row's routing: its destination and its index in that destination's list.
        std::array<int, kPopupRows> destination{};
        std::array<int, kPopupRows> entry{};
    };
    PopupState popup_;
    std::array<MatrixRowWidgets, kPopupRows> matrix_rows_{};
    LabelWidget* popup_caption_ = nullptr;
    LabelWidget* popup_name_ = nullptr;
    // The range each control shows, so that unchanged ranges cost no repaint.
    std::array<modulation::Range, kControlCount> shown_ranges_{};

    qor::Control* browser_opener_ = nullptr;
    int wave_slot_ = -1;
    int header_ = 0;
    int eq_band_ = 0;
    // Editor-only settings of the shape editors.
    bool follow_ = false;
    int draw_shape_ = 0;
    std::array<bool, 2> wave_tools_{};
    std::array<int, 2> wave_grid_{8, 8};

    // The preset browser.
    std::vector<std::string> folders_;
    int folder_index_ = -1;
    GridMenu* folder_list_ = nullptr;
    GridMenu* preset_list_ = nullptr;
    LabelWidget* browser_message_ = nullptr;
    std::atomic<bool> index_changed_{false};   // set on the file thread, taken by the tick
    int ticks_to_library_check_ = 0;

    std::int32_t listener_id_ = -1;

    qor::Scale zoom_;
    std::shared_ptr<const Skin> shared_skin_;
    std::optional<qor::Scale> zoom_request_;   // the zoom menu's choice, for the next tick
};

} // namespace Morvane
