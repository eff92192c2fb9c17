// The editor window's tick on a real X server: an invalidated 48 x 48 knob,
// and the whole window, from the request to the pixels on the server (the
// paint into the buffer, the copy of the damaged rectangle and a round trip
// that waits for the server to have it). Needs a display: MORVANE_TEST_DISPLAY
// or DISPLAY, e.g. under Xvfb.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <X11/Xlib.h>

#include "framework/gui/editor.h"
#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/x11/x11_window.h"
#include "widgets/common/widget_container.h"

namespace {

constexpr int kWidth = 1046, kHeight = 674;

// A knob ring re-rendered from its stored cells, with a label below.
class Knob : public qor::Control {
public:
    Knob(qor::Editor& editor, std::int32_t x, std::int32_t y) : Control(editor, x, y, 48, 64) {
        qor::Stroker s;
        s.set_width(2.0f);
        for (int i = 0; i <= 64; ++i) {
            const float t = 2.356f + 4.712f * static_cast<float>(i) / 64.0f;
            s.add_vertex(24.0f + 21.0f * std::cos(t), 24.0f + 21.0f * std::sin(t),
                         i == 0 ? qor::path_cmd::move_to : qor::path_cmd::line_to);
        }
        qor::add_path(ring_, s);
        ring_.sort();
    }
    void draw(qor::Canvas canvas, qor::Rect clip) override {
        ring_.render(canvas, &clip, 0xFFD94A34);
        if (clip.bottom > 48) qor::draw_text(canvas, qor::toolkit_font(), 0, 50, 0xFFF1EADD, "Cutoff");
    }

private:
    qor::Rasterizer ring_;
};

// The editor's shape: a background image under fifty knobs, in a host's window.
struct OpenEditor {
    qor::Editor editor{kWidth, kHeight};
    qor::ColorImage background{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight, 0xFF2E3236)};
    Morvane::WidgetContainer root{editor, 0, 0, kWidth, kHeight};
    std::vector<std::unique_ptr<Knob>> knobs;
    Display* host = nullptr;
    ::Window parent = 0;

    OpenEditor() {
        root.background = Morvane::ImageCopyPainter{&background};
        for (int k = 0; k < 50; ++k) {
            knobs.push_back(std::make_unique<Knob>(editor, 20 + (k % 10) * 100, 20 + (k / 10) * 120));
            root.add(*knobs.back());
        }
        editor.root = &root;
        const char* name = std::getenv("MORVANE_TEST_DISPLAY");
        if (name && *name) setenv("DISPLAY", name, 1);
        host = XOpenDisplay(nullptr);
        if (!host) return;
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(host, parent);
        XSync(host, False);
        if (!editor.open(parent)) return;
        native().sync();
        editor.tick();
    }
    ~OpenEditor() {
        editor.close();
        if (host) XCloseDisplay(host);
    }
    bool ready() const { return editor.is_open(); }
    qor::x11::X11Window& native() { return static_cast<qor::x11::X11Window&>(editor.native()); }
};

void run_ticks(benchmark::State& state, bool whole_window) {
    OpenEditor open;
    if (!open.ready()) {
        state.SkipWithError("No X display: set MORVANE_TEST_DISPLAY or DISPLAY (for example to an Xvfb)");
        return;
    }
    for (auto _ : state) {
        if (whole_window)
            open.root.invalidate();
        else
            open.knobs[23]->invalidate_rect(0, 0, 48, 48);
        open.editor.tick();
        open.native().sync();
    }
}

void BM_TickKnob(benchmark::State& state) { run_ticks(state, false); }
void BM_TickFullWindow(benchmark::State& state) { run_ticks(state, true); }
BENCHMARK(BM_TickKnob)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickFullWindow)->Unit(benchmark::kMicrosecond);

} // namespace
