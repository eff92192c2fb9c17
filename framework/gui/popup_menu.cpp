/*
 * Collects menu entries and hands them to the native window to show, passing the menu's own
 * address as the key by which clearing or destroying it cancels one still open.
 */
#include "framework/gui/popup_menu.h"

#include <cstdio>

#include "framework/gui/native_window.h"
#include "framework/gui/window.h"
#include "text/utf8_decoder.h"

namespace qor {

namespace {

// UTF-16 code units of a UTF-8 name; throws brisk::text::DecodeError.
std::size_t utf16_units(std::string_view name) {
    brisk::text::Utf8Decoder decoder(name);
    std::size_t units = 0;
    // Code points from 0x10000 up need a surrogate pair, so they count twice.
    for (char32_t c = decoder.next(); c != 0; c = decoder.next()) units += c >= 0x10000 ? 2 : 1;
    return units;
}

} // namespace

void PopupMenu::append(const char* name) {
    if (!name) {
        entries_.push_back({{}, true});
        return;
    }
    bool converted = false;
    try {
        converted = utf16_units(name) <= kMaxNameUnits;
    } catch (const brisk::text::DecodeError&) {
    }
    if (!converted) std::fputs("Error converting string\n", stderr);
    // A rejected name still takes its place, so the ids of later entries do not shift.
    entries_.push_back({converted ? std::string(name) : std::string(), false});
}

void PopupMenu::check_only(std::size_t index) {
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].checked = i == index && !entries_[i].separator;
}

PopupMenu::~PopupMenu() {
    editor_.native().cancel_menu(this);
}

void PopupMenu::clear() {
    editor_.native().cancel_menu(this);
    entries_.clear();
}

void PopupMenu::show_at(std::int32_t x, std::int32_t y, Choice chosen) {
    if (entries_.empty()) {
        // Answers before returning; calling an empty std::function would throw.
        if (chosen) chosen(0);
        return;
    }
    // At 200 %, layout (10, 20) becomes device (20, 40).
    const Scale scale = editor_.scale();
    editor_.native().run_menu(entries_, {scale.to_device(x), scale.to_device(y)}, this, std::move(chosen));
}

} // namespace qor
