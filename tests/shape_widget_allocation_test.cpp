// The shape widgets follow a drag without touching the heap: from the
// press on (which may make room once), every move of a gesture and every
// paint while the button is held. The point editor in each of the editor's
// set-ups (MSEG, XLFO loop, Xform curve, drawn wave), the harmonics bars,
// and the ADSR view while its knobs turn.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "framework/gui/editor.h"
#include "framework/gui/view_parts.h"
#include "widget_continuous_fixtures.h"
#include "widgets/shapes/adsr_view.h"
#include "widgets/shapes/harmonics_editor.h"
#include "widgets/shapes/mseg_editor.h"

namespace {

using allocation_counter::allocations;
using allocation_counter::counting;
using Morvane::MsegEditor;
using Morvane::ShapePoint;

constexpr qor::MouseFlags kLeft{true, false, false, false};
constexpr qor::MouseFlags kShiftLeft{true, false, true, false};

qor::MaskImage solid_mask_at(std::int32_t width, std::int32_t height, qor::Scale zoom) {
    qor::MaskImage mask = widget_test::solid_mask(static_cast<std::uint64_t>(zoom.to_device(width)),
                                                  static_cast<std::uint64_t>(zoom.to_device(height)));
    mask.scale = zoom;
    return mask;
}

// At a zoom other than 100 % each paint draws every shape widget into its
// part of a device buffer, as the window does; the first paint makes room.
struct ShapeTree {
    qor::Scale zoom;
    qor::Editor editor{1300, 760};
    widget_test::BlackPanel root{editor, 1300, 760};
    // The skin's images at the tree's zoom, as the editor's skin gives them.
    qor::MaskImage handle = solid_mask_at(32, 16, zoom);
    qor::MaskImage polarity = solid_mask_at(18, 18, zoom);
    MsegEditor mseg{128, editor, handle.view(), 10, 10, 554, 224};
    MsegEditor loop{140, editor, handle.view(), 600, 10, 554, 224};
    MsegEditor curve{144, editor, handle.view(), 10, 250, 554, 224};
    MsegEditor wave{55, editor, handle.view(), 600, 250, 632, 278};
    Morvane::HarmonicsEditor harmonics{49, editor, polarity.view(), 10, 540, 200};
    Morvane::ADSRView adsr{editor, 650, 550, 554, 192};

    std::array<qor::Control*, 6> shapes{&mseg, &loop, &curve, &wave, &harmonics, &adsr};
    std::vector<std::uint32_t> device;
    qor::Canvas whole;

    explicit ShapeTree(qor::Scale zoom = {}) : zoom(zoom) {
        editor.root = &root;
        for (qor::Control* c : shapes) root.add(*c);
        const qor::Size d = zoom.to_device(qor::Size{1300, 760});
        device.assign(static_cast<std::size_t>(d.width * d.height), 0xFF000000);
        whole = {device.data(), d.width, d.height, d.width, zoom, {}};
        loop.set_linked_ends(true);
        curve.set_fixed_length(true);
        curve.set_centre_lines(true, true);
        wave.set_fixed_length(true);
        wave.set_curves_editable(false);
        wave.set_centre_lines(false, true);
        editor.paint({0, 0, 1300, 760});
        if (zoom != qor::Scale{}) paint();
    }

    void paint() {
        if (zoom == qor::Scale{}) {
            editor.paint(editor.take_dirty());
            return;
        }
        editor.take_dirty();
        for (qor::Control* c : shapes) c->draw(qor::view_part(whole, c->bounds), {0, 0, c->width(), c->height()});
    }

    // With what changed shown, press at `from` (window pixels), then move
    // along `path` and release at its end, painting after each step; returns
    // the allocations after the press.
    long drag(qor::Point from, const std::vector<qor::Point>& path, qor::MouseFlags flags = kLeft) {
        editor.mouse_move(from.x, from.y, {});
        paint();
        editor.mouse_down(from.x, from.y, flags);
        allocations = 0;
        counting = true;
        paint();
        const qor::MouseFlags keys{false, false, flags.shift, flags.ctrl};
        for (const qor::Point& p : path) {
            editor.mouse_move(p.x, p.y, keys);
            paint();
        }
        editor.mouse_up(path.back().x, path.back().y);
        counting = false;
        paint();
        return allocations.load();
    }
};

// From (x0, y0) to (x1, y1) in n steps, and back when asked.
std::vector<qor::Point> sweep(int x0, int y0, int x1, int y1, int n, bool back = false) {
    std::vector<qor::Point> path;
    for (int i = 1; i <= n; ++i) path.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n});
    if (back)
        for (int i = n - 1; i >= 0; --i) path.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n});
    return path;
}

// Down and up again while moving right: a pencil painting steps across the grid.
std::vector<qor::Point> zigzag(int x0, int x1, int top, int bottom) {
    std::vector<qor::Point> path;
    for (int x = x0, i = 0; x <= x1; x += 10, ++i) {
        const int down = i % 10 * (bottom - top) / 10;
        path.push_back({x, i % 20 < 10 ? top + down : bottom - down});
    }
    return path;
}

TEST(ShapeWidgetAllocation, DraggingInThePointEditorsNeverAllocates) {
    for (const std::int32_t percent : {100, 300}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        ShapeTree tree(*qor::Scale::exactly(percent));
        // A curved shape, and one as full as a shape gets, crowded at its start.
        const std::vector<ShapePoint> bent{{0.0f, 0.1f, 0.5f}, {0.3f, 0.9f, 0.1f}, {0.6f, 0.2f, 0.9f}, {1.0f, 0.7f, 0.3f}};
        std::vector<ShapePoint> full;
        for (std::size_t i = 0; i + 1 < MsegEditor::kMaxPoints; ++i)
            full.push_back({0.001f * static_cast<float>(i), i % 2 ? 0.8f : 0.2f, 0.3f});
        full.push_back({1.0f, 0.5f, 0.5f});

        int editor_index = 0;
        for (MsegEditor* shape : {&tree.mseg, &tree.loop, &tree.curve, &tree.wave}) {
            const int style = editor_index++;   // two step styles each, all five among them
            const qor::Point o = shape->to_window(0, 0);
            const int w = shape->width(), h = shape->height();
            auto at = [&](float x, float level) {
                const qor::PathPoint p = shape->to_pixels({x, level, 0.5f});
                return qor::Point{o.x + static_cast<int>(p.x + 0.5f), o.y + static_cast<int>(p.y + 0.5f)};
            };
            struct Gesture {
                std::string what;
                std::function<long()> run;
            };
            const Gesture gestures[] = {
                {"point dragged everywhere", [&] {
                     shape->set_points(bent);
                     return tree.drag(at(0.3f, 0.9f), {{o.x + w / 2, o.y - 40}, {o.x - 30, o.y + h + 30}, {o.x + w + 50, o.y + h / 2},
                                                       {o.x + w / 3, o.y + h / 3}});
                 }},
                {"point dragged with the later ones following", [&] {
                     shape->set_points(bent);
                     shape->set_move_following(true);
                     const long n = tree.drag(at(0.3f, 0.9f), sweep(at(0.3f, 0.9f).x, o.y + 20, o.x + w, o.y + h - 20, 30, true),
                                              kShiftLeft);
                     shape->set_move_following(false);
                     return n;
                 }},
                {"line bent", [&] {
                     shape->set_points({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}});
                     const qor::Point middle = at(0.5f, 0.5f);
                     return tree.drag(middle, sweep(middle.x, middle.y, middle.x, middle.y + 400, 40, true));
                 }},
                {"zoomed in to the most and out", [&] {
                     shape->set_points(bent);
                     const qor::Point empty = at(0.45f, 0.95f);
                     return tree.drag(empty, sweep(empty.x, empty.y, empty.x, empty.y - 330, 33, true));
                 }},
                {"steps painted", [&] {
                     shape->set_points(bent);
                     shape->set_grid(8, 32);
                     shape->set_draw_mode(true);
                     long n = 0;
                     for (int s : {style, style + 2}) {
                         shape->set_draw_style(s % 5);
                         n += tree.drag({o.x + 2, o.y + h / 2}, zigzag(o.x + 2, o.x + w - 2, o.y + 2, o.y + h - 2));
                     }
                     return n;
                 }},
                {"steps painted into a full shape", [&] {
                     shape->set_points(full);
                     shape->set_draw_style(style);
                     return tree.drag({o.x + w - 2, o.y + h / 2}, zigzag(o.x + 2, o.x + w - 2, o.y + 2, o.y + h - 2));
                 }},
            };
            for (const Gesture& g : gestures) {
                SCOPED_TRACE("editor at " + std::to_string(o.x) + "," + std::to_string(o.y) + ": " + g.what);
                EXPECT_EQ(g.run(), 0);
            }
            shape->set_draw_mode(false);
        }
    }
}

TEST(ShapeWidgetAllocation, HarmonicsBarsAndTheEnvelopeViewNeverAllocate) {
    for (const std::int32_t percent : {100, 300}) {
        SCOPED_TRACE(std::to_string(percent) + " %");
        ShapeTree tree(*qor::Scale::exactly(percent));
        const qor::Point o = tree.harmonics.to_window(0, 0);
        // Levels across every bar, then polarities across them all.
        EXPECT_EQ(tree.drag({o.x + 5, o.y + 20}, zigzag(o.x + 5, o.x + 620, o.y - 20, o.y + 170)), 0);
        EXPECT_EQ(tree.drag({o.x + 5, o.y + 190}, sweep(o.x + 5, o.y + 190, o.x + 620, o.y + 190, 40, true)), 0);

        // The envelope's knobs turned from end to end, one after the other.
        std::array<float, 6> knobs{0.2f, 0.3f, 0.6f, 0.4f, 0.5f, 0.5f};
        allocations = 0;
        counting = true;
        for (std::size_t k = 0; k < knobs.size(); ++k) {
            for (int step = 0; step <= 40; ++step) {
                knobs[k] = static_cast<float>(step % 21) / 20.0f;
                tree.adsr.set_envelope(knobs[0], knobs[1], knobs[2], knobs[3], knobs[4], knobs[5]);
                tree.paint();
            }
        }
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
    }
}

} // namespace
