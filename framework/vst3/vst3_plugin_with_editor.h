#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "framework/adapter/editor_of.h"
#include "framework/vst3/vst3_plug_view.h"
#include "framework/vst3/vst3_plugin.h"

namespace qor::vst3 {

// The variant of a core with an editor: createView("editor") makes a view
// (PlugView) that opens the editor when the host attaches it. The adapter
// knows every view it made, so that its end closes their editors, and
// records the one attached last, which a state load refreshes.
//
// Host changes reach the editor through the core's changed-id marks, never
// directly: the audio thread must not touch it.
template <adapter::AdaptablePlugin P>
    requires adapter::HasEditor<P>
class PluginWithEditor<P> : public Plugin<P> {
public:
    using View = PlugView<P>;

    PluginWithEditor() = default;
    ~PluginWithEditor() override {
        for (View* view : std::vector<View*>(views_)) view->adapter_gone();
    }

    // The views' side.
    void view_created(View& view) { views_.push_back(&view); }
    void view_destroyed(View& view) {
        std::erase(views_, &view);
        view_removed(view);
    }
    void view_attached(View& view) { attached_ = &view; }
    void view_removed(View& view) {
        if (attached_ == &view) attached_ = nullptr;
    }

protected:
    void parameter_changed(std::uint32_t id) override { this->core.host_changes.mark(id); }
    void state_loaded() override {
        if (attached_ && attached_->editor()) attached_->editor()->refresh_all();
    }
    Steinberg::IPlugView* create_view(std::string_view name) override {
        if (name != Steinberg::Vst::ViewType::kEditor) return nullptr;
        return adapter::guarded(static_cast<Steinberg::IPlugView*>(nullptr),
                                [this]() -> Steinberg::IPlugView* { return new View(*this); });
    }

private:
    std::vector<View*> views_;
    View* attached_ = nullptr;
};

} // namespace qor::vst3
