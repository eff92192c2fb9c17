// The editor on a plug-in in this process, without a display: opening it
// (skin, every control, refresh, the first full paint), repainting all of
// it, one step of a knob drag and of a point drag from the pointer event to
// the pixels, the filter graph following a host change, the tick with every
// destination routed, a drag on the modulation popup's amount bar, and a
// zoom change of an open editor. Those named with a zoom run at 100 and
// 200 %: the zoom multiplies the device pixels by four at 200 %.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/plugin.h"
#include "editor/editor.h"
#include "framework/null_host.h"
#include "widgets/bars/hbar_widget.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

using Id = Morvane::ControlId;

constexpr qor::Rect kWhole{0, 0, static_cast<std::int32_t>(Morvane::Editor::kWidth),
                           static_cast<std::int32_t>(Morvane::Editor::kHeight)};

// The zoom a benchmark's first argument names, in percent.
qor::Scale zoom(const benchmark::State& state, int argument = 0) {
    return *qor::Scale::exactly(static_cast<std::int32_t>(state.range(argument)));
}

void open_editor(benchmark::State& state, Morvane::Plugin& plugin, bool forget_skin) {
    const qor::Scale scale = zoom(state);
    for (auto _ : state) {
        {
            Morvane::Editor editor(plugin, scale);
            editor.refresh_all();
            editor.paint(editor.take_dirty());
            benchmark::DoNotOptimize(editor.pixels());
        }
        if (forget_skin) plugin.kept_for_editor.reset();
    }
}

// The first editor of a process at a zoom decodes the skin at that zoom
// (the font at a zoom, loaded once per process, is loaded before the first
// run here; startup_bench's BM_FirstEditorInFreshProcess counts it too).
void BM_EditorOpenFirstInProcess(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    open_editor(state, plugin, true);
}
BENCHMARK(BM_EditorOpenFirstInProcess)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Later ones, and every reopening of an instance's editor, share the decoded skin.
void BM_EditorOpenSkinShared(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    open_editor(state, plugin, false);
}
BENCHMARK(BM_EditorOpenSkinShared)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_EditorFullRepaint(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    Morvane::Editor editor(plugin, zoom(state));
    editor.refresh_all();
    for (auto _ : state) {
        editor.paint(kWhole);
        benchmark::DoNotOptimize(editor.pixels());
    }
    const qor::Size device = editor.device_size();
    state.counters["device_pixels"] = static_cast<double>(device.width) * device.height;
}
BENCHMARK(BM_EditorFullRepaint)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// A pointer move on a pressed "Filter1 Cutoff" knob: the routing, the edit
// written into the plug-in under its lock, then painting what it damaged.
// Pointer positions are layout pixels at every zoom (the platform half maps
// the device's), so each step moves the knob as far at 200 % as at 100 %.
void BM_EditorKnobDragStep(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    plugin.filter1_cutoff.set_normalized(0.5f);   // room to move both ways
    Morvane::Editor editor(plugin, zoom(state));
    editor.refresh_all();
    editor.paint(editor.take_dirty());
    const qor::Control& knob = *editor.control(Id::Filter1Cutoff);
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
BENCHMARK(BM_EditorKnobDragStep)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The zoom of an open editor changed (the zoom menu's choice, a host's
// set_scale): the window's new buffer, every control made again at the new
// zoom showing what was shown, and the repaint the next tick does; the
// change back is not counted. Arguments: the zoom from and to, and whether
// another editor of the process holds the skin at the new zoom. Without
// one the skin at the new zoom is decoded again, since the old zoom's skin
// went with the editor's last hold on it.
void BM_EditorZoomChange(benchmark::State& state) {
    const qor::Scale from = zoom(state, 0), to = zoom(state, 1);
    qor::NullHost host;
    Morvane::Plugin plugin(host), neighbour(host);
    std::unique_ptr<Morvane::Editor> other;
    if (state.range(2) != 0) other = std::make_unique<Morvane::Editor>(neighbour, to);
    Morvane::Editor editor(plugin, from);
    editor.refresh_all();
    editor.paint(editor.take_dirty());
    for (auto _ : state) {
        editor.set_zoom(to);
        editor.paint(editor.take_dirty());
        benchmark::DoNotOptimize(editor.pixels());
        state.PauseTiming();
        editor.set_zoom(from);
        editor.paint(editor.take_dirty());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorZoomChange)
    ->ArgNames({"from", "to", "held"})
    ->Args({100, 200, 0})
    ->Args({200, 100, 0})
    ->Args({100, 200, 1})
    ->Args({200, 100, 1})
    ->Unit(benchmark::kMillisecond);

// A point of a shape editor dragged up and down: the routing, the points
// written into the plug-in, the audio thread's rebuild of the shape (the
// MSEG) or of the wavetable (a drawn wave), the tick and the paint.
void BM_EditorPointDragStep(benchmark::State& state) {
    const bool wave = state.range(0) != 0;
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    plugin.set_sample_rate(48000.0);
    {
        std::lock_guard lock(plugin.command_lock());
        plugin.modulators[0].type = Morvane::kMseg;
        plugin.set_mod_points_b(0, std::vector<Morvane::ShapePoint>{{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.3f}, {1.0f, 0.0f, 0.5f}});
        plugin.set_wave_source(0, Morvane::WaveSource::DrawnPoints);
        plugin.set_wave_points(0, std::vector<Morvane::ShapePoint>{{0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}});
    }
    plugin.push_all_settings();
    plugin.apply_pending();
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    if (wave) editor.open_wave_editor(0);
    editor.paint(editor.take_dirty());
    const auto& shape = static_cast<const Morvane::MsegEditor&>(*editor.control(wave ? 55 : 128));
    const qor::PathPoint p = shape.to_pixels(shape.point(wave ? 1 : 2));
    const qor::Point at = shape.to_window(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
    editor.mouse_move(at.x, at.y, {});
    editor.mouse_down(at.x, at.y, {true, false, false, false});
    std::int32_t dy = 0, step = -1;
    for (auto _ : state) {
        dy += step;
        if (dy <= -60 || dy >= 60) step = -step;
        editor.mouse_move(at.x, at.y + dy, {});
        plugin.apply_pending();   // the audio thread takes the new shape
        editor.tick();
        editor.paint(editor.take_dirty());
    }
    editor.mouse_up(at.x, at.y + dy);
}
BENCHMARK(BM_EditorPointDragStep)->ArgName("wave")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A plug-in whose every destination has its eight routings.
void route_everything(Morvane::Plugin& plugin) {
    std::lock_guard lock(plugin.command_lock());
    for (int d = 0; d < Morvane::kModDestinationCount; ++d) {
        for (std::uint8_t s = 0; s < Morvane::kMaxEntriesPerDestination; ++s)
            plugin.matrix[static_cast<std::size_t>(d)].push_back({static_cast<std::uint8_t>(s + 8), 0, 1.0f + s});
        plugin.apply_matrix_destination(d);
    }
}

// The editor's tick when nothing changed: the modulation ranges are
// recomputed from every routing and compared with those shown.
void BM_EditorTickFullyRouted(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    route_everything(plugin);
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    editor.paint(editor.take_dirty());
    for (auto _ : state) {
        editor.tick();
        benchmark::DoNotOptimize(editor.take_dirty());
    }
}
BENCHMARK(BM_EditorTickFullyRouted)->Unit(benchmark::kMicrosecond);

// A pointer move on the popup's amount bar for "Filter1 Cutoff": the
// routing's amount written under the lock, the knob's range, and the paint.
void BM_EditorModulationAmountDragStep(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    editor.drop_source(Morvane::number(Id::Mod3Header), static_cast<int>(Morvane::ModDestination::Filter1Cutoff),
                       *editor.control(Id::Filter1Cutoff), false);
    editor.paint(editor.take_dirty());
    const Morvane::HBarWidget& bar = *editor.popup_row(0).amount;
    const qor::Point at = bar.to_window(bar.width() / 2, 10);
    editor.mouse_down(at.x, at.y, {true, false, false, false});
    std::int32_t dx = 0, step = 1;
    for (auto _ : state) {
        dx += step;
        if (dx <= -100 || dx >= 100) step = -step;
        editor.mouse_move(at.x + dx, at.y, {});
        editor.paint(editor.take_dirty());
        plugin.apply_pending();   // the audio thread takes the routing
    }
    editor.mouse_up(at.x + dx, at.y);
}
BENCHMARK(BM_EditorModulationAmountDragStep)->Unit(benchmark::kMicrosecond);

// The host moves "Filter1 Cutoff": the tick redraws the filter graph.
void BM_EditorFilterGraphRedraw(benchmark::State& state) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    {
        std::lock_guard lock(plugin.command_lock());
        plugin.filters[0].on = plugin.filters[1].on = true;
        plugin.filters[1].type = 5;
        plugin.filter1_q.set_normalized(0.7f);
    }
    Morvane::Editor editor(plugin);
    editor.refresh_all();
    editor.paint(editor.take_dirty());
    float x = 0.3f;
    for (auto _ : state) {
        x = x > 0.7f ? 0.3f : x + 0.01f;
        plugin.filter1_cutoff.set_normalized(x);
        editor.tick();
        editor.paint(editor.take_dirty());
    }
}
BENCHMARK(BM_EditorFilterGraphRedraw)->Unit(benchmark::kMicrosecond);

// The audio thread's 256-frame block of eight held notes, alone and while
// the editor's thread repaints the whole window and takes host changes
// without a pause: the editor holds only the lock the audio thread tries, so
// the block should cost the same, at any zoom of the editor. (Edits would
// add the engine's own work of following them, which is not the editor's.)
void process_blocks(benchmark::State& state, bool editor_busy) {
    qor::NullHost host;
    Morvane::Plugin plugin(host);
    plugin.push_all_settings();
    plugin.set_sample_rate(48000.0);
    plugin.reset();
    Morvane::Editor editor(plugin, zoom(state));
    editor.refresh_all();
    constexpr std::uint32_t kFrames = 256;
    std::vector<float> left(kFrames), right(kFrames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    for (std::uint8_t n = 0; n < 8; ++n) plugin.push_event(qor::Event::note_on(0, static_cast<std::uint8_t>(48 + 3 * n), 100));
    plugin.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), kFrames);
    plugin.clear_events();

    std::atomic<bool> stop{false};
    std::thread user;
    if (editor_busy)
        user = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                plugin.host_changes.mark(Morvane::key::Filter1Cutoff);
                editor.tick();   // takes the change under the plug-in's lock
                editor.paint(kWhole);
            }
        });
    for (auto _ : state) {
        plugin.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), kFrames);
        benchmark::DoNotOptimize(left.data());
    }
    stop = true;
    if (user.joinable()) user.join();
}
void BM_ProcessEditorIdle(benchmark::State& state) { process_blocks(state, false); }
void BM_ProcessEditorBusy(benchmark::State& state) { process_blocks(state, true); }
BENCHMARK(BM_ProcessEditorIdle)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessEditorBusy)->ArgName("zoom")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
