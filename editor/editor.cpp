/*
 * Builds the window's containers and modulator headers, switches between pages, panels, the wave
 * editor and the overlays, and brings the controls back in step with the sound. What is open is
 * read from the containers' own visible flags, while header_ and wave_slot_ decide which
 * modulator, Xform or wave slot the shared controls stand for. Values come from the plug-in
 * through show_value, called here under command_lock. A wave edit held back during a drag goes the
 * other way through write_waiting_wave_edit. The tick gathers what arrives from outside: host
 * changes, the library's flag and a requested zoom.
 */
#include "editor/editor.h"

#include <cmath>
#include <mutex>

#include "editor/control_bindings.h"
#include "framework/gui/view_parts.h"
#include "widgets/headers/mod_header_widget.h"
#include "widgets/painters/panel_painter.h"

namespace Morvane {

namespace {

using layout::Container;

std::size_t slot_of(Container c) { return static_cast<std::size_t>(c); }

// Band n starts at row n * 278 of image 109, so the fourth panel (XLFO, n = 3) reads from row 834.
constexpr int kPanelRows = 278;    // one band of the modulator panel backgrounds
constexpr int kPageRows = 280;     // one page of image 133

} // namespace

// The graph inputs start as NaN so that the first comparison finds a change and draws. The
// listener is registered before build, so presets_changed may arrive while controls are still
// being made; it leaves its work to a later tick.
Editor::Editor(Plugin& p, qor::Scale zoom)
    : qor::Editor(kWidth, kHeight, zoom), plugin(p), zoom_(zoom), shared_skin_(Skin::shared(zoom)) {
    filter_graph_inputs_.fill(std::nanf(""));
    eq_graph_inputs_.fill(std::nanf(""));
    listener_id_ = plugin.database->add_listener(*this);
    build();
}

// The waiting edit is written first, while the controls it reads and wave_slot_ still exist. The
// inner block releases command_lock before the listener is removed.
Editor::~Editor() {
    write_waiting_wave_edit();
    {
        std::lock_guard lock(plugin.command_lock());
        plugin.set_wave_editing(-1);
    }
    plugin.database->remove_listener(listener_id_);
    close();   // the native window goes before the controls it routes to
}

// The order matters: controls and headers are added to containers, so those come first, and
// select_header comes last because it uses the headers, the panel controls and the indicators.
void Editor::build() {
    plugin.kept_for_editor = shared_skin_;
    build_containers();
    build_controls();
    build_browser();
    build_headers();
    build_matrix_popup();
    connect_modulation();
    install_tooltips();
    refresh_folders();
    select_header(0);
}

void Editor::build_containers() {
    for (const layout::ContainerPlace& place : layout::containers()) {
        // Its entry in containers_ stays null, so container(ModulatorPanels) must not be called.
        // Controls placed there are moved into a real panel by show_panel.
        if (place.container == Container::ModulatorPanels) continue;   // not a container of its own
        const qor::Rect& r = place.rect;
        containers_[slot_of(place.container)] =
            std::make_unique<WidgetContainer>(*this, r.left, r.top, r.width(), r.height());
    }
    auto paint = [this](Container c, int image, int x, int y) {
        // The painter is given the address of the skin's image, so the skin has to outlive the
        // containers; shared_skin_ holds it.
        container(c).background = ImageCopyPainter{&skin().colour(image), x, y};
    };
    paint(Container::Root, 101, 0, 0);
    paint(Container::SynthPage, 133, 0, 0);
    paint(Container::EffectsPage, 133, 0, kPageRows);
    // The strip takes its piece of the root's image from its own position, so its background
    // continues the root's without a seam.
    const layout::ContainerPlace& strip = layout::container_place(Container::HeaderStrip);
    paint(Container::HeaderStrip, 101, strip.rect.left, strip.rect.top);
    const Container panels[] = {Container::AdsrPanel, Container::MsegPanel, Container::LfoPanel, Container::XlfoPanel,
                                Container::XformPanel};
    for (int band = 0; band < 5; ++band) paint(panels[band], 109, 0, band * kPanelRows);
    paint(Container::WaveEditor, 130, 0, 0);
    // The bands lie on the effects page, whose picture starts at row 280 of image 133: a band with
    // top 30 reads from row 310.
    for (Container band : {Container::EqBand1, Container::EqBand2}) {
        const qor::Rect& r = layout::container_place(band).rect;
        paint(band, 133, r.left, kPageRows + r.top);
    }
    const qor::Rect& tools = layout::container_place(Container::DrawTools).rect;
    // The draw tools use the lower half of image 138. Its height is converted to layout pixels
    // first, because the painter offsets are given in layout pixels at every zoom.
    paint(Container::DrawTools, 138, 0, qor::layout_height(skin().colour(138).view()) / 2);
    paint(Container::HarmonicsTools, 130, tools.left, tools.top);
    for (Container overlay : {Container::PresetBrowser, Container::MatrixPopup}) {
        WidgetContainer& c = container(overlay);
        c.background = PanelPainter{c.width(), c.height(), PanelPainter::round_corners(zoom_)};
    }

    // The tree: overlays hang from the window, not from the root.
    for (const layout::ContainerPlace& place : layout::containers()) {
        // This is a second pass because a parent may come later in the layout than its child, and
        // both must exist before they are joined.
        switch (place.container) {
        case Container::Root:
        case Container::ModulatorPanels:
        case Container::PresetBrowser:
        case Container::MatrixPopup: continue;
        default: container(place.parent).add(container(place.container));
        }
    }
    root = &container(Container::Root);
    container(Container::EffectsPage).visible = false;
    // The flags are set directly instead of through set_shown, since nothing has been drawn yet
    // that would need repainting. Of the five modulator panels this leaves the ADSR one, until
    // select_header picks by type.
    for (Container hidden : {Container::MsegPanel, Container::LfoPanel, Container::XlfoPanel, Container::XformPanel,
                             Container::WaveEditor, Container::EqBand2, Container::HarmonicsTools})
        container(hidden).visible = false;
}

void Editor::build_headers() {
    const ModHeaderWidget::Strips strips{skin().mask(104).view(), skin().mask(113).view(), skin().mask(105).view(),
                                         skin().mask(117).view()};
    // Slots 0..3 are the modulators and get source states 1..4; slots 4..7 are the Xforms, which
    // share state 5 and a fixed type.
    for (int slot = 0; slot < 8; ++slot) {
        const ControlId id = mod_header(slot);
        const layout::ControlPlace& place = *layout::find_control(id);
        auto header = std::make_unique<ModHeaderWidget>(number(id), *this, strips, slot, slot < 4 ? 4 : 0,
                                                        place.rect.left, place.rect.top);
        header->click_callback = [this](int k) { select_header(k); };
        header->set_source_state(slot < 4 ? slot + 1 : 5);
        if (slot >= 4) header->set_selected_type(4);   // "XFORM"
        // headers_ and controls_ keep plain pointers, taken before the move below hands ownership
        // to owned_.
        headers_[static_cast<std::size_t>(slot)] = header.get();
        controls_[number(id)] = header.get();
        container(Container::HeaderStrip).add(*header);
        owned_.push_back(std::move(header));
    }
}

// ---------------------------------------------------------------- showing

void Editor::set_shown(qor::Control& control, bool shown) {
    // Returning early when nothing changes lets callers set the whole state each time without
    // causing repaints.
    if (control.visible == shown) return;
    control.visible = shown;
    // A hidden control no longer draws itself, so the parent must repaint the area it covered.
    if (control.parent && !shown) control.parent->invalidate_rect(control.bounds.left, control.bounds.top,
                                                                  control.width(), control.height());
    control.invalidate();
}

bool Editor::synth_page_shown() const { return containers_[slot_of(Container::SynthPage)]->visible; }
bool Editor::wave_editor_open() const { return containers_[slot_of(Container::WaveEditor)]->visible; }

void Editor::show_page(int page) {
    set_shown(container(Container::SynthPage), page == 0);
    set_shown(container(Container::EffectsPage), page != 0);
}

// Numbers outside 0..7 are ignored. Choosing a header also leaves the wave editor, which has to be
// hidden before show_panel runs, because that keeps every panel hidden while the editor is open.
void Editor::select_header(int k) {
    if (k < 0 || k > 7) return;
    header_ = k;
    for (int h = 0; h < 8; ++h) headers_[static_cast<std::size_t>(h)]->set_active(h == k);
    if (wave_editor_open()) {
        set_shown(container(Container::WaveEditor), false);
        wave_slot_ = -1;
    }
    set_shown(container(Container::HeaderStrip), true);
    show_panel();
    show_wave_toggles();
    std::lock_guard lock(plugin.command_lock());
    plugin.set_wave_editing(-1);   // the wave editor is closed now
    // Only rows indexed by the selected modulator or Xform now stand for something else. With k =
    // 6, xform() is 2 and modulator() falls back to 0, so the Xform controls show Xform 2.
    for (const bindings::Binding& b : bindings::table())
        if (b.per == bindings::Per::Modulator || b.per == bindings::Per::Xform)
            for (int i = 0; i < b.count; ++i) show_value(nth(b.first, i));
    show_value(mod_header(std::min(k, 3)));
    show_envelope();
    update_all_indicators();   // the panel's knobs now stand for this slot's destinations
}

// The panel of the selected header's type, with the shared controls moved in.
void Editor::show_panel() {
    const Container panels[] = {Container::AdsrPanel, Container::MsegPanel, Container::LfoPanel, Container::XlfoPanel,
                                Container::XformPanel};
    int band = 4;
    // The clamp keeps the index within the four modulator panels: a stored type of 7 would show
    // the XLFO panel. Band 4 is reserved for Xform headers.
    if (header_ < 4) band = std::clamp(plugin.modulators[static_cast<std::size_t>(header_)].type, 0, 3);
    const bool panels_shown = !wave_editor_open();
    for (int b = 0; b < 5; ++b) set_shown(container(panels[b]), panels_shown && b == band);
    // The shared controls exist once and join whichever modulator panel is current. For an Xform
    // they stay where they were, in a hidden panel.
    if (band < 4)
        for (const layout::ControlPlace& place : layout::controls())
            if (place.container == Container::ModulatorPanels) container(panels[band]).add(*control(place.id));
}

// Slots outside 0..3 are ignored. The editor is filled while still hidden, so it appears with the
// new slot's content, and the header strip and all panels give way to it.
void Editor::open_wave_editor(int slot) {
    if (slot < 0 || slot > 3) return;
    write_waiting_wave_edit();   // into the slot it was made in
    wave_slot_ = slot;
    fill_wave_editor();
    set_shown(container(Container::HeaderStrip), false);
    for (Container panel : {Container::AdsrPanel, Container::MsegPanel, Container::LfoPanel, Container::XlfoPanel,
                            Container::XformPanel})
        set_shown(container(panel), false);
    set_shown(container(Container::WaveEditor), true);
    show_wave_toggles();
}

// Re-fills the wave editor for its slot's source: drawn points and the random
// table get the draw tools, harmonics the harmonics tools.
void Editor::fill_wave_editor() {
    // wave_slot_ must be 0..3 here, since it indexes wave_slots. The container is emptied and
    // refilled from controls that owned_ keeps alive, so switching the source makes no new
    // widgets.
    WidgetContainer& editor = container(Container::WaveEditor);
    editor.clear();
    for (ControlId id : {ControlId::WaveEditorSource, ControlId::WaveEditorSnap, ControlId::WaveEditorDrawMode})
        if (control(id)) editor.add(*control(id));
    const bool harmonics = plugin.wave_slots[static_cast<std::size_t>(wave_slot_)].source == WaveSource::Harmonics;
    WidgetContainer& tools = container(harmonics ? Container::HarmonicsTools : Container::DrawTools);
    // Both flags are set, though only one tool set is added, so that the flags always match the
    // source; the invalidate at the end repaints the whole editor.
    container(Container::DrawTools).visible = !harmonics;
    container(Container::HarmonicsTools).visible = harmonics;
    editor.add(tools);
    const ControlId content = harmonics ? ControlId::WaveEditorHarmonics : ControlId::WaveEditorPoints;
    control(content)->visible = true;
    editor.add(*control(content));
    {
        // One lock spans the choice of the edited slot and the reading of its values, so the sound
        // cannot change between them.
        std::lock_guard lock(plugin.command_lock());
        plugin.set_wave_editing(wave_slot_);
        show_value(ControlId::WaveEditorSource);
        show_value(ControlId::WaveEditorHarmonicsMode);
        show_value(content);
    }
    editor.invalidate();
}

// The waiting edit goes out while wave_slot_ still names its slot. The editor is hidden before
// show_panel, which otherwise would keep the panels hidden.
void Editor::close_wave_editor() {
    write_waiting_wave_edit();
    set_shown(container(Container::WaveEditor), false);
    wave_slot_ = -1;
    {
        std::lock_guard lock(plugin.command_lock());
        plugin.set_wave_editing(-1);
    }
    set_shown(container(Container::HeaderStrip), true);
    show_panel();
    show_wave_toggles();
}

void Editor::show_eq_band(int band) {
    eq_band_ = band;
    set_shown(container(Container::EqBand1), band == 0);
    set_shown(container(Container::EqBand2), band != 0);
    show_eq_graph();
}

// ---------------------------------------------------------------- overlays

void Editor::show_overlay(Container which, qor::Control* opener) {
    // Other containers are refused, as they belong to the root's tree. Closing first means that at
    // most one overlay is open; browser_opener_ serves both kinds.
    if (which != Container::PresetBrowser && which != Container::MatrixPopup) return;
    close_overlay();
    WidgetContainer& c = container(which);
    c.visible = true;
    overlay = &c;
    browser_opener_ = opener;
    c.invalidate();
}

void Editor::mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    if (overlay && overlay->visible) {
        const qor::Rect& r = overlay->bounds;
        const bool inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
        // A press on the opener does not close the overlay here. If it did, the opener's own
        // toggle would find it closed and open it again.
        if (!inside && root->hit_test(x, y) != browser_opener_) close_overlay();
    }
    // The press is passed on even when it closed an overlay, so the control beneath still receives
    // it.
    qor::Editor::mouse_down(x, y, flags);
}

void Editor::mouse_up(std::int32_t x, std::int32_t y) {
    // The base class goes first so that the control can report its last change before the waiting
    // edit is written.
    qor::Editor::mouse_up(x, y);
    write_waiting_wave_edit();
}

// ---------------------------------------------------------------- refresh

void Editor::refresh_all() {
    // The sound was replaced: an edit of the one before must not reach it.
    waiting_wave_edit_ = layout::kNoId;
    // Queued host changes are dropped because every value is read afresh below; left in the queue,
    // they would mark the newly loaded preset as modified at the next tick.
    plugin.host_changes.clear();
    {
        std::lock_guard lock(plugin.command_lock());
        for (std::uint32_t n = 0; n < kControlCount; ++n) show_value(static_cast<ControlId>(n));
    }
    show_current();
    show_filter_link();
    show_fixed_pitch();
    apply_shape_preferences();
    show_filter_graph();
    show_eq_graph();
    // The new sound may have another wave source or modulator type, so the open editor or panel is
    // chosen again, not just its values.
    if (wave_editor_open()) fill_wave_editor();
    else select_header(header_);
    update_all_indicators();
    if (matrix_popup_open()) fill_popup();
    distort_fx_update_drive_tooltip();   // a loaded sound may distort differently
    root->invalidate();
}

void Editor::idle() {
    if (zoom_request_) ask_for_zoom();   // outside every control's callback
    write_waiting_wave_edit();
    plugin.host_changes.take([this](std::uint32_t id) { parameter_changed(id); });
    // The flag is cleared before the refresh, so a library change that arrives during it raises
    // the flag again and is handled at the next tick.
    if (index_changed_.exchange(false)) refresh_from_index();
    check_library();
    // Host changes and modulation move the graphs; they redraw only on a change.
    show_filter_graph();
    show_eq_graph();
    // Ranges follow whatever changed the routings or their sources' polarity;
    // only changed ones repaint.
    update_all_indicators();
}

void Editor::parameter_changed(std::uint32_t id) {
    // The lock covers both steps: mark_modified expects its caller to hold it, and show_key reads
    // the sound.
    std::lock_guard lock(plugin.command_lock());
    mark_modified();
    show_key(id);
}

// Several controls may show one key, so the search does not stop at the first match. Keys are
// worked out for the current selection: a row with key 40 per modulator answers to 42 while
// modulator 2 is selected. A change to an unselected modulator may match nothing, and is shown
// once select_header picks it.
void Editor::show_key(std::uint32_t key) {
    for (const bindings::Binding& b : bindings::table())
        for (int i = 0; i < b.count; ++i)
            if (key_of(nth(b.first, i)) == key) show_value(nth(b.first, i));
}

} // namespace Morvane
