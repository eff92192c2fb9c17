// The editor on a plug-in in this process, without a display: opening it
// (skin, every control, refresh, the first full paint), repainting all of
// it, and one step of a knob drag from the pointer event to the pixels.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/null_host.h"

namespace {

constexpr qor::Rect kWhole{0, 0, static_cast<std::int32_t>(Morvane::Editor::kWidth),
                           static_cast<std::int32_t>(Morvane::Editor::kHeight)};

void open_editor(benchmark::State& state, Morvane::Plugin& plugin) {
    for (auto _ : state) {
        Morvane::Editor editor(plugin);
        editor.refresh_all();
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
    }
}

// The first editor of a process decodes the skin.
void BM_EditorOpenFirstInProcess(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    open_editor(state, plugin);
}
BENCHMARK(BM_EditorOpenFirstInProcess)->Unit(benchmark::kMillisecond);

// Later ones share the decoded skin.
void BM_EditorOpenSkinShared(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    const auto skin = Morvane::Skin::shared();
    open_editor(state, plugin);
}
BENCHMARK(BM_EditorOpenSkinShared)->Unit(benchmark::kMillisecond);

void BM_EditorFullRepaint(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    for (auto _ : state) {
        editor.paint(kWhole);
        benchmark::DoNotOptimize(editor.pixels());
    }
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMicrosecond);

// A pointer move on a pressed "Filter1 Cutoff" knob: the routing, the edit
// written into the plug-in under its lock, then painting what it damaged.
void BM_EditorKnobDragStep(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    plugin.filter1_cutoff.set_normalized(0.5f);   // room to move both ways
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    editor.paint(editor.take_dirty());
    const qor::Control& knob = *editor.control(58);
    const qor::Point at = knob.to_window(knob.width() / 2, knob.height() / 2);
    editor.mouse_down(at.x, at.y, {true, false, false, false});
    std::int32_t dy = 0, step = -1;
    for (auto _ : state) {
        dy += step;
        if (dy <= -60 || dy >= 60) step = -step;   // up and down, never past either end
        editor.mouse_move(at.x, at.y + dy, {});
        editor.paint(editor.take_dirty());
        plugin.apply_pending();   // the audio thread takes the edit
    }
    state.counters["value"] = plugin.filter1_cutoff.normalized();
    editor.mouse_up(at.x, at.y + dy);
}
BENCHMARK(BM_EditorKnobDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
