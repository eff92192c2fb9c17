// The value readouts: while a value control is pressed, dragged, reset or
// wheeled, the editor's tooltip shows its value as text next to it.
#include <functional>

#include "editor/editor.h"
#include "editor/value_readouts.h"
#include "widgets/knobs/knob.h"
#include "widgets/knobs/mod_knob.h"
#include "widgets/ratio/ratio_widget.h"
#include "widgets/sliders/hslider_control.h"
#include "widgets/sliders/pan_slider_control.h"

namespace Morvane {

namespace {

template <class W>
bool install(qor::Control* control, const TooltipCallback& show, const Callback& hide) {
    auto* widget = dynamic_cast<W*>(control);
    if (!widget) return false;
    widget->set_tooltip_callback(show);
    widget->set_leave_callback(hide);
    return true;
}

bool install_on(qor::Control* control, const Editor::TooltipProvider& provider) {
    return install<ModKnob>(control, provider.show, provider.hide) ||
           install<Knob>(control, provider.show, provider.hide) ||
           install<HSliderControl>(control, provider.show, provider.hide) ||
           install<PanSliderControl>(control, provider.show, provider.hide) ||
           install<RatioWidget>(control, provider.show, provider.hide);
}

} // namespace

Editor::TooltipProvider Editor::make_tooltip_provider(ReadoutFormat format) {
    return {[this, format = std::move(format)](float value, int x, int y) {
                // The text may point into this buffer, so the buffer has to outlive the call to
                // show; each readout gets a fresh one.
                readout::Buffer text{};
                tooltip.show(format(text, value), x, y);
            },
            [this] { tooltip.hide(); }};
}

// Each control shows the readout its row names; every other knob or slider
// bound to a parameter reads out the parameter.
void Editor::install_tooltips() {
    using bindings::Readout;
    for (std::uint32_t n = 0; n < kControlCount; ++n) {
        const auto id = static_cast<ControlId>(n);
        qor::Control* shown = control(id);
        if (!shown) continue;
        ReadoutFormat format;
        switch (bindings::row(id).readout) {
        case Readout::Drive: continue;   // distort_fx_update_drive_tooltip
        case Readout::Level: format = readout::level; break;
        case Readout::Percent: format = readout::percent; break;
        case Readout::Frequency: format = readout::frequency; break;
        case Readout::Ratio: format = readout::ratio; break;
        case Readout::Parameter:
            // Knobs of the modulator and Xform panels read whichever slot is selected.
            if (!plugin.parameter_by_key(key_of(id))) continue;
            format = [this, id](readout::Buffer& out, float x) {
                const qor::Parameter* p = plugin.parameter_by_key(key_of(id));
                return p ? readout::parameter(out, *p, x) : std::string_view{};
            };
            break;
        }
        install_on(shown, make_tooltip_provider(std::move(format)));
    }
    distort_fx_update_drive_tooltip();
}

void Editor::distort_fx_update_drive_tooltip() {
    const std::int32_t type = plugin.effects.distortion_type;
    install_on(control(ControlId::DistortDrive), make_tooltip_provider([type](readout::Buffer& out, float x) {
                   return readout::drive(out, type, x);
               }));
}

} // namespace Morvane
