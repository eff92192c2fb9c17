// Modulation in the editor: sources dragged onto controls become routings
// of the matrix, the popup edits a destination's or a source's routings,
// and every modulatable control shows the range its routings move it by.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "editor/editor.h"
#include "editor/modulation_targets.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/bars/phase_hbar_widget.h"
#include "widgets/buttons/button.h"
#include "widgets/buttons/toggle_button.h"
#include "widgets/common/modulatable_control.h"
#include "widgets/common/palette.h"
#include "widgets/dropdowns/dropdown_widget.h"
#include "widgets/handles/mod_source_widget.h"
#include "widgets/headers/mod_header_widget.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/labels/label_widget.h"
#include "widgets/painters/label_face.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"
#include "widgets/spin/midi_note_spin_button.h"
#include "widgets/spin/spin_button.h"

namespace Morvane {

namespace {

using modulation::Target;
using layout::Container;
namespace colours = palette;

constexpr ControlId kAddDropdown = ControlId::MatrixAdd;
// The source dropdowns of the rows share this one id, so a change report doesn't say which row it
// came from; matrix_control_changed reads them all.
constexpr ControlId kRowSource = ControlId::MatrixRows;
// Row r sits at 43 + 30 * r, so row 2 starts at 103. fill_popup uses the same formula to put the
// "add" dropdown on the first free row.
constexpr std::int32_t kRowTop = 43, kRowStep = 30;
constexpr std::int32_t kRowLeft = 38, kSourceWidth = 100, kRowHeight = 22;
constexpr std::int32_t kBarLeft = 147, kBarRight = 387;
constexpr std::int32_t kUnitLeft = 391, kUnitRight = 432;
constexpr std::int32_t kDeleteLeft = 436, kDeleteRight = 456;
constexpr std::uint32_t kToggleOff = 0xFF8C8C8A, kToggleOn = 0xFF2D7786;
constexpr std::uint32_t kDeleteNormal = 0xFF8C8C8A, kDeleteHover = 0xFFF1EADD;

// Indexes the table without a range check, so d must already have been tested or come from the
// popup's own row tables.
const ModDestinationInfo& info(int d) { return kModDestinations[static_cast<std::size_t>(d)]; }

// The amount bar's scale: the destination's range, or 200 cents.
float amount_scale(int d, bool cents) { return cents && info(d).pitch_units ? kCentsRange : info(d).range; }
// Has to apply the same test as amount_scale, or a bar would show one unit and scale by the other.
const char* amount_unit(int d, bool cents) { return cents && info(d).pitch_units ? "ct" : info(d).unit; }

// Sets the two callbacks of a modulatable control, whatever widget it is.
template <class W>
bool connect(qor::Control* control, DropCallback drop, Callback right_click) {
    // The cast fails for a null control or another widget type, and the false result lets the
    // caller try the next type.
    auto* widget = dynamic_cast<W*>(control);
    if (!widget) return false;
    widget->set_drop_callback(std::move(drop));
    widget->set_right_click_callback(std::move(right_click));
    return true;
}

} // namespace

// ---------------------------------------------------------------- construction

void Editor::build_matrix_popup() {
    // Makes the widgets of the rows once, hidden, and keeps pointers to them in matrix_rows_;
    // fill_popup later only sets, shows and hides them. The "add" dropdown is not made here, so
    // the layout's controls must have been built first.
    WidgetContainer& popup = container(Container::MatrixPopup);
    const qor::BitmapFont& font = skin().font;
    // Puts a widget in the popup and hands its ownership to owned_. The plain pointer is taken
    // before the move and returned, so that the row can keep it.
    auto own = [this, &popup](std::unique_ptr<qor::Control> made) {
        qor::Control* raw = made.get();
        popup.add(*made);
        owned_.push_back(std::move(made));
        return raw;
    };
    popup_caption_ = static_cast<LabelWidget*>(own(std::make_unique<LabelWidget>(
        *this, 38, 13, 120, 16, font, colours::kSkinLabel, LabelWidget::Alignment::left)));
    popup_name_ = static_cast<LabelWidget*>(own(
        std::make_unique<LabelWidget>(*this, 110, 13, 120, 16, font, colours::kText, LabelWidget::Alignment::left)));

    const std::vector<std::string> sources(modulation::kSourceNames.begin(), modulation::kSourceNames.end());
    // The leading "---" moves the sources up by one in this list: item 3 stands for source 2. The
    // rows' own dropdowns have no such entry, so there the item number is the source number.
    std::vector<std::string> add_items{"---"};
    add_items.insert(add_items.end(), sources.begin(), sources.end());
    as<DropdownWidget>(kAddDropdown).set_items(add_items);

    const qor::MaskView st = skin().label_cell("ST"), ct = skin().label_cell("CT");
    for (int r = 0; r < kPopupRows; ++r) {
        MatrixRowWidgets& row = matrix_rows_[static_cast<std::size_t>(r)];
        const std::int32_t y = kRowTop + kRowStep * r;
        auto source = std::make_unique<DropdownWidget>(*this, kRowLeft, y, kSourceWidth, kRowHeight, number(kRowSource), font,
                                                       skin().mask(117).view());
        source->set_items(sources);
        row.source = static_cast<DropdownWidget*>(own(std::move(source)));
        row.name = static_cast<LabelWidget*>(own(std::make_unique<LabelWidget>(
            *this, kRowLeft, y + 3, kSourceWidth + 4, 16, font, colours::kText, LabelWidget::Alignment::left)));
        row.amount = static_cast<HBarWidget*>(
            own(std::make_unique<HBarWidget>(*this, kBarLeft, y + 1, kBarRight - kBarLeft, font)));
        // The callbacks capture only the row number. Which routing the row stands for is looked up
        // in popup_ when they fire, so they need no renewal when the popup is filled again.
        row.amount->set_change_callback([this, r] { matrix_amount_changed(r, false); });
        // Carries no control id and reports through its own callback instead, because the change
        // belongs to a row of the popup.
        auto unit = std::make_unique<ToggleButton>(*this, kUnitLeft, y + 1, kUnitRight - kUnitLeft, 20, number(layout::kNoId),
                                                   LabelFace{st, kToggleOff, colours::kWell},
                                                   LabelFace{ct, colours::kWhite, kToggleOn});
        unit->toggle_callback = [this, r] { matrix_amount_changed(r, true); };
        row.unit = static_cast<ToggleButton*>(own(std::move(unit)));
        auto remove = std::make_unique<Button>(*this, kDeleteLeft, y + 1, kDeleteRight - kDeleteLeft, 20,
                                               skin().columns(116, 17, 17), kDeleteNormal, kDeleteHover);
        remove->click_callback = [this, r] { remove_matrix_row(r); };
        row.remove = static_cast<Button*>(own(std::move(remove)));
        for (qor::Control* c : {static_cast<qor::Control*>(row.source), static_cast<qor::Control*>(row.name),
                                static_cast<qor::Control*>(row.amount), static_cast<qor::Control*>(row.unit),
                                static_cast<qor::Control*>(row.remove)})
            c->visible = false;
    }
    // The "add" dropdown goes last so that it is painted over the rows it moves between.
    popup.add(*control(kAddDropdown));
}

// A binding row covers count consecutive ids, and each of its controls gets a drop and a
// right-click callback here. They capture the control's id, not a destination, because one knob
// can stand for a different destination after another modulator or Xform is selected.
void Editor::connect_modulation() {
    for (const bindings::Binding& row : bindings::table()) {
        if (row.target == Target::None) continue;
        for (int i = 0; i < row.count; ++i) {
            const ControlId id = nth(row.first, i);
            qor::Control* target = this->control(id);
            // An id may have no control, and then there is nothing to connect.
            if (!target) continue;
            auto right_click = [this, id] {
                // Worked out at the moment of the click, from the current selection. A negative
                // result means that the control stands for no destination just now.
                const int d = modulation::destination_of(id, modulator(), xform());
                if (d >= 0) show_destination_popup(d, *this->control(id));
            };
            // Makes a drop callback with the unit fixed in advance, so one piece of code serves
            // plain drops and drops in cents.
            auto drop = [this, id](bool cents) {
                return [this, id, cents](unsigned payload) {
                    const int d = modulation::destination_of(id, modulator(), xform());
                    if (d >= 0) drop_source(payload, d, *this->control(id), cents);
                };
            };
            // The ratio widget has two drop areas: the integer part makes a routing in the
            // destination's own unit, the fraction one in cents. Its interface differs from the
            // others, so it is handled before the chain below.
            if (auto* ratio = dynamic_cast<RatioWidget*>(target)) {
                ratio->set_integer_drop_callback(drop(false));
                ratio->set_fraction_drop_callback(drop(true));
                ratio->set_right_click_callback(right_click);
                continue;
            }
            // The types are tried in turn and the chain stops at the first that fits. A new
            // modulatable widget type has to be added here, or its controls will take no drops.
            connect<ModKnob>(target, drop(false), right_click) ||
                connect<HSliderControl>(target, drop(false), right_click) ||
                connect<PanSliderControl>(target, drop(false), right_click) ||
                connect<PhaseHBarWidget>(target, drop(false), right_click) ||
                connect<SpinButton>(target, drop(false), right_click) ||
                connect<MidiNoteSpinButton>(target, drop(false), right_click);
        }
    }
    // A click on a source handle or header lists what the source modulates.
    for (const bindings::Binding& row : bindings::table())
        for (int i = 0; i < row.count; ++i)
            if (auto* handle = dynamic_cast<ModSourceWidget*>(control(nth(row.first, i))))
                handle->click_callback = [this, id = nth(row.first, i)] {
                    // A handle's payload is its control id, so a click finds its source through
                    // the same mapping as a drop.
                    show_source_popup(modulation::source_of_payload(number(id)), *control(id));
                };
    // A header's slot number is also its source number. Slots 0 to 3 only list their routings;
    // slots 4 to 7 are the Xforms 0 to 3 and also accept a source as their input.
    for (int slot = 0; slot < 8; ++slot) {
        ModHeaderWidget& header = *headers_[static_cast<std::size_t>(slot)];
        header.source_click_callback = [this, slot] { show_source_popup(slot, *headers_[static_cast<std::size_t>(slot)]); };
        if (slot < 4) continue;
        // Tests the same condition that set_xform_source checks again before it stores the source.
        header.drop_filter = [](unsigned payload) { return modulation::feeds_xform(payload); };
        header.drop_callback = [this, slot](unsigned payload) { set_xform_source(slot - 4, payload); };
    }
}

// ---------------------------------------------------------------- drops

void Editor::drop_source(std::uint32_t payload, int d, qor::Control& anchor, bool cents) {
    // Adds the routing if there is none from this source yet, then opens the popup on the
    // destination. If the source is already routed or the list is full, the popup still opens and
    // shows what is there.
    const int source = modulation::source_of_payload(payload);
    if (source < 0 || d < 0 || d >= kModDestinationCount) return;
    {
        // The changes to the matrix and the settings are made under one lock. The block has to end
        // before the popup is opened, because fill_popup takes the lock itself.
        std::lock_guard lock(plugin.command_lock());
        MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
        const bool routed = std::any_of(list.begin(), list.end(),
                                        [source](const MatrixEntry& e) { return e.source == source; });
        // The engine takes at most eight routings per destination; a ninth is refused.
        if (!routed && list.size() < kMaxEntriesPerDestination) {
            // A new routing starts with amount 0, so it doesn't change the sound until its bar is
            // moved in the popup.
            list.push_back({static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(cents ? 1 : 0), 0.0f});
            plugin.apply_matrix_destination(d);
        }
        // A pitch or phase drop on a wave slot also makes the slot follow it.
        const auto n = static_cast<std::uint32_t>(std::find(controls_.begin(), controls_.end(), &anchor) -
                                                  controls_.begin());
        // The position of the anchor in controls_ is its id number, as add_made stores each
        // control under its id. That leads back to the binding row and so to the wave slot.
        if (const bindings::Binding* row = bindings::find(n);
            row && (row->target == Target::WaveRatio || row->target == Target::WavePhase)) {
            const int slot = bindings::index_in_row(*row, static_cast<ControlId>(n));
            const ControlId follows =
                row->target == Target::WaveRatio ? wave_follows_pitch(slot) : wave_follows_phase(slot);
            // Sets the follow switch in the sound, and the next line brings its control on screen
            // into line with it.
            set_setting(key_of(follows), 1.0f);
            show_value(follows);
        }
        mark_modified();
    }
    plugin.host->mark_dirty();
    show_destination_popup(d, anchor);
    update_all_indicators();
}

// Gives Xform j its input source. The checks are repeated here although the header filters drops,
// so the method holds for other callers too.
void Editor::set_xform_source(int j, std::uint32_t payload) {
    if (j < 0 || j > 3 || !modulation::feeds_xform(payload)) return;
    const auto source = static_cast<std::uint8_t>(modulation::source_of_payload(payload));
    {
        std::lock_guard lock(plugin.command_lock());
        // The Xform sources have consecutive setting keys, so j is added to the first.
        set_setting(key::XformSource + static_cast<std::uint32_t>(j), static_cast<float>(source));
        // Whether the output swings around zero follows the new source.
        plugin.set_xform_unipolar(j, !plugin.source_is_bipolar(source));
        mark_modified();
    }
    plugin.host->mark_dirty();
    // The header is selected first because show_xform_dimming and the indicators read the selected
    // Xform.
    select_header(4 + j);
    show_xform_dimming();
    update_all_indicators();
}

// ---------------------------------------------------------------- the popup

void Editor::place_popup(qor::Control& anchor) {
    WidgetContainer& popup = container(Container::MatrixPopup);
    const std::int32_t w = popup.width(), h = popup.height();
    const qor::Point below = anchor.to_window(0, anchor.height() + 8);
    // Starts 48 left of the anchor and keeps the popup within the window's width. With a window
    // 900 wide and a popup 470 wide, an anchor at 30 gives 0, one at 300 gives 252, and one at 600
    // is held at 430.
    const std::int32_t left = below.x < 48 ? 0 : std::min(below.x - 48, static_cast<std::int32_t>(kWidth) - w);
    // Goes 8 below the anchor if it fits there, otherwise 8 above it: an anchor at 400 with a
    // popup 200 high gives 192, so the popup ends at 392.
    const std::int32_t top = below.y + h < static_cast<std::int32_t>(kHeight) ? below.y : anchor.to_window().y - 8 - h;
    popup.set_position(left, top);
}

void Editor::show_destination_popup(int d, qor::Control& anchor) {
    if (d < 0 || d >= kModDestinationCount) return;
    // Mode and subject must be set before open_popup, since fill_popup reads them to decide which
    // routings to list.
    popup_.mode = PopupMode::Destination;
    popup_.subject = d;
    popup_caption_->set_text("Destination:");
    popup_name_->set_text(info(d).name);
    open_popup(anchor);
}

// The same popup seen from the other side: the source is fixed and each row names a destination.
void Editor::show_source_popup(int source, qor::Control& anchor) {
    if (source < 0 || source >= kModSourceCount) return;
    popup_.mode = PopupMode::Source;
    popup_.subject = source;
    popup_caption_->set_text("Source:");
    popup_name_->set_text(modulation::kSourceNames[static_cast<std::size_t>(source)]);
    open_popup(anchor);
}

// Filled before it is shown, so the popup appears with the rows of its new subject and not those
// of the last one.
void Editor::open_popup(qor::Control& anchor) {
    place_popup(anchor);
    fill_popup();
    show_overlay(Container::MatrixPopup, &anchor);
}

bool Editor::matrix_popup_open() const {
    // The overlay pointer is shared by several popups, so being visible is not enough: it must
    // also be this container.
    return overlay == containers_[static_cast<std::size_t>(Container::MatrixPopup)].get() && overlay->visible;
}

// Rebuilds the rows from the matrix. It takes the command lock itself, so callers must have let go
// of it.
void Editor::fill_popup() {
    int rows = 0;
    {
        std::lock_guard lock(plugin.command_lock());
        if (popup_.mode == PopupMode::Destination) {
            const int d = popup_.subject;
            const MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
            // For a destination, row and entry numbers agree: row r shows entry r of its list.
            for (; rows < kPopupRows && rows < static_cast<int>(list.size()); ++rows)
                set_matrix_entry(rows, rows, list[static_cast<std::size_t>(rows)], d);
        } else {
            // For a source, the lists of the destinations are searched in order until the rows run
            // out. If the source is entry 1 of destination 5 and entry 0 of destination 9, rows 0
            // and 1 stand for those pairs, so here the entry number is not the row number.
            for (int d = 0; d < kModDestinationCount && rows < kPopupRows; ++d) {
                const MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
                for (std::size_t k = 0; k < list.size() && rows < kPopupRows; ++k)
                    if (list[k].source == popup_.subject) set_matrix_entry(rows++, static_cast<int>(k), list[k], d);
            }
        }
    }
    // The callbacks test their row against this count, so a row that is no longer filled cannot
    // change a routing.
    popup_.rows = rows;
    for (int r = rows; r < kPopupRows; ++r) {
        MatrixRowWidgets& row = matrix_rows_[static_cast<std::size_t>(r)];
        for (qor::Control* c : {static_cast<qor::Control*>(row.source), static_cast<qor::Control*>(row.name),
                                static_cast<qor::Control*>(row.amount), static_cast<qor::Control*>(row.unit),
                                static_cast<qor::Control*>(row.remove)})
            c->visible = false;
    }
    auto& add = as<DropdownWidget>(kAddDropdown);
    // Adding makes sense only for a destination and needs a free row to show the new routing in.
    const bool can_add = popup_.mode == PopupMode::Destination && rows < kPopupRows;
    add.visible = can_add;
    if (can_add) {
        add.set_position(kRowLeft, kRowTop + kRowStep * rows);
        // Goes back to "---", so that the source just added can be picked again as a change.
        add.select(0);
    }
    container(Container::MatrixPopup).invalidate();
}

// Called with the lock held, since entry refers into the matrix. It notes which destination and
// entry the row stands for, and the row's callbacks use that pair to find the routing again.
void Editor::set_matrix_entry(int r, int k, const MatrixEntry& entry, int d) {
    MatrixRowWidgets& row = matrix_rows_[static_cast<std::size_t>(r)];
    popup_.destination[static_cast<std::size_t>(r)] = d;
    popup_.entry[static_cast<std::size_t>(r)] = k;
    const bool by_destination = popup_.mode == PopupMode::Destination;
    // The dropdown and the name label lie on the same spot, so just one of them is shown,
    // depending on the mode.
    row.source->visible = by_destination;
    row.name->visible = !by_destination;
    if (by_destination) row.source->select(entry.source);
    else row.name->set_text(info(d).name);
    const bool cents = entry.unit_flag != 0;
    // The scale is set before the value because the stored amount is in the unit of that scale.
    row.amount->set_scale_and_unit(amount_scale(d, cents), amount_unit(d, cents));
    row.amount->set_display_value(entry.amount);
    row.amount->visible = true;
    // Only pitch destinations can be read in cents, so the toggle is hidden for the others.
    row.unit->visible = info(d).pitch_units;
    row.unit->set_state(cents);
    row.remove->visible = true;
}

// The amount bar or the unit toggle of row r changed.
void Editor::matrix_amount_changed(int r, bool unit_switched) {
    if (r >= popup_.rows) return;
    MatrixRowWidgets& row = matrix_rows_[static_cast<std::size_t>(r)];
    const int d = popup_.destination[static_cast<std::size_t>(r)];
    const auto k = static_cast<std::size_t>(popup_.entry[static_cast<std::size_t>(r)]);
    // The toggle counts only where the destination has pitch units; for others its state is
    // ignored.
    const bool cents = info(d).pitch_units && row.unit->state();
    // A unit switch keeps the bar where it is and reads it in the other unit.
    if (unit_switched) row.amount->set_scale_and_unit(amount_scale(d, cents), amount_unit(d, cents));
    {
        std::lock_guard lock(plugin.command_lock());
        MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
        // The list may have become shorter since the popup was filled, so the remembered position
        // is checked again under the lock.
        if (k >= list.size()) return;
        // The bar gives a fraction and the scale turns it into an amount. At 0.25 the cents scale
        // of 200 stores 50; a destination with a range of 48 would store 12 in its own unit. This
        // is why a unit switch changes the stored amount though the bar stands still.
        list[k].amount = row.amount->value() * amount_scale(d, cents);
        list[k].unit_flag = cents ? 1 : 0;
        plugin.apply_matrix_destination(d);
        mark_modified();
    }
    plugin.host->mark_dirty();
    // Only this destination's amount has changed, so the others need no new range.
    update_indicator(d);
}

void Editor::remove_matrix_row(int r) {
    if (r >= popup_.rows) return;
    const int d = popup_.destination[static_cast<std::size_t>(r)];
    const auto k = static_cast<std::size_t>(popup_.entry[static_cast<std::size_t>(r)]);
    {
        std::lock_guard lock(plugin.command_lock());
        MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
        if (k >= list.size()) return;
        // The entries behind the erased one move up by one, which makes the positions kept in
        // popup_.entry out of date.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
        plugin.apply_matrix_destination(d);
        mark_modified();
    }
    plugin.host->mark_dirty();
    // Renumbers the rows after the erase. It comes after the block because it takes the lock
    // itself.
    fill_popup();
    update_all_indicators();
}

// The "add" dropdown and the rows' source dropdowns.
void Editor::matrix_control_changed(ControlId id) {
    // The subject is a destination only in this mode; in the other it is a source number and must
    // not index the matrix.
    if (popup_.mode != PopupMode::Destination) return;
    const int d = popup_.subject;
    {
        std::lock_guard lock(plugin.command_lock());
        MatrixList& list = plugin.matrix[static_cast<std::size_t>(d)];
        if (id == kAddDropdown) {
            const int item = as<DropdownWidget>(kAddDropdown).selected();
            // Choosing "---" or adding to a full list puts the dropdown back and returns before
            // anything is marked as changed.
            if (item <= 0 || list.size() >= kMaxEntriesPerDestination) {
                as<DropdownWidget>(kAddDropdown).select(0);
                return;
            }
            // The item number less one is the source, because "---" comes first. Like a dropped
            // source, it starts at amount 0 and in the destination's own unit.
            list.push_back({static_cast<std::uint8_t>(item - 1), 0, 0.0f});
        } else {
            // The rows share one id, so each is written back from its dropdown; the rows that were
            // not touched store the source they already had. An item below 0 means no selection
            // and is skipped.
            for (int r = 0; r < popup_.rows; ++r) {
                const auto k = static_cast<std::size_t>(popup_.entry[static_cast<std::size_t>(r)]);
                const int item = matrix_rows_[static_cast<std::size_t>(r)].source->selected();
                if (k < list.size() && item >= 0) list[k].source = static_cast<std::uint8_t>(item);
            }
        }
        plugin.apply_matrix_destination(d);
        mark_modified();
    }
    plugin.host->mark_dirty();
    // Only an added routing changes the number of rows. A changed source already shows in its own
    // dropdown.
    if (id == kAddDropdown) fill_popup();
    update_all_indicators();
}

// ---------------------------------------------------------------- ranges on the controls

void Editor::show_range(ControlId id, modulation::Range range) {
    qor::Control* target = control(id);
    // The modulation interface is a separate base that some widgets have. A missing control or one
    // without the interface gives null and is passed over.
    auto* shown = target ? dynamic_cast<IModulatableControl*>(target) : nullptr;
    if (!shown) return;
    // The last range passed on is kept per control id, so a control is updated only when its range
    // has changed. The indicators can then be refreshed freely.
    modulation::Range& last = shown_ranges_[number(id)];
    if (last == range) return;
    last = range;
    shown->set_modulation_range(range.lo, range.hi);
}

// Works out the range of one destination once, then looks through the binding table for the
// controls that stand for it at present.
void Editor::update_indicator(int d) {
    if (d < 0 || d >= kModDestinationCount) return;
    const modulation::Range range = modulation::destination_range(
        d, plugin.matrix[static_cast<std::size_t>(d)], [this](std::uint8_t s) { return plugin.source_is_bipolar(s); });
    for (const bindings::Binding& row : bindings::table()) {
        // The row's first destination. How d relates to it depends on the kind of target.
        const int first = static_cast<int>(row.destination);
        switch (row.target) {
        case Target::None: break;
        case Target::Fixed:
            // Controls and destinations run in parallel: with first 10 and count 4, destination 12
            // belongs to the third control of the row.
            if (d >= first && d < first + static_cast<int>(row.count)) show_range(nth(row.first, d - first), range);
            break;
        case Target::SelectedModulator:
            // One knob serves all modulators, and each modulator takes two steps in the
            // destination numbers: with first 20 and modulator 3 selected, only destination 26 is
            // shown. Ranges of the unselected modulators are left out.
            if (d == first + 2 * modulator()) show_range(row.first, range);
            break;
        case Target::SelectedXform:
            // As for the modulators, but with one step per Xform.
            if (d == first + xform()) show_range(row.first, range);
            break;
        case Target::WaveRatio:
        case Target::WavePhase:
            // One destination is shared by all the slots of the row. A slot that doesn't follow it
            // gets an empty range, which also clears one shown before the follow switch was turned
            // off.
            if (d != first) break;
            for (int s = 0; s < row.count; ++s) {
                const ControlId follows = row.target == Target::WaveRatio ? wave_follows_pitch(s) : wave_follows_phase(s);
                show_range(nth(row.first, s), setting(key_of(follows)) != 0.0f ? range : modulation::Range{});
            }
            break;
        case Target::TuneSpin:
            if (d == first) show_range(row.first, range);
            break;
        }
    }
}

void Editor::update_all_indicators() {
    // Needed when the selection or a follow switch has changed, because then a control may stand
    // for another destination although no amount has changed.
    for (int d = 0; d < kModDestinationCount; ++d) update_indicator(d);
}

} // namespace Morvane
