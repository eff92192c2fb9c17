#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/modulators/shape_point.h"
#include "framework/gui/control.h"
#include "framework/gui/images.h"
#include "framework/gui/path.h"
#include "framework/gui/rasterizer.h"
#include "framework/gui/stroker.h"
#include "widgets/common/device_path.h"

namespace Morvane {

// The breakpoint editor of MSEG envelopes, XLFO loops, Xform curves and
// drawn waveforms. Points are dragged, added (double click on a line, Ctrl
// click) and deleted (double or Ctrl click on a point); lines are bent by
// dragging them up or down and straightened by a click; dragging empty space
// up and down zooms around the pointer, a double click there fits the view.
// In draw mode the pointer paints steps of the grid instead. Lines are
// rasterised at the zoom of the canvas drawn into; a new zoom strokes them
// all again.
class MsegEditor : public qor::Control {
public:
    static constexpr std::size_t kMaxPoints = 256;   // what the engine plays
    static constexpr int kMaxZoom = 320;
    static constexpr std::uint32_t kBackground = 0xFF000000;
    static constexpr std::uint32_t kDrawCursor = 0xFF102030;
    static constexpr std::uint32_t kGridColour = 0xFF334455;
    static constexpr std::uint32_t kCentreColour = 0xFF6688AA;
    static constexpr std::uint32_t kHandleColour = 0xFF2266BB;
    static constexpr std::uint32_t kLineColour = 0xFF77BBEE;
    static constexpr std::uint32_t kHoverColour = 0xFFFFFFFF;

    enum class Hover : std::uint8_t { Point = 0, Segment = 1, Empty = 2 };
    static constexpr int kNone = -1;
    static constexpr int kNoColumn = 1000;

    // handle: a 16 x 16 hover ring at columns 0..15 and an 8 x 8 dot at 16..23.
    MsegEditor(std::uint32_t id, qor::Editor& editor, qor::MaskView handle, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height);

    // The editor's setters: no notifications. A shape that starts after
    // x = 0 (or a loop whose ends differ) is shown from a start at x = 0
    // with its last level; get_points leaves that start out until the user
    // moves it, so an edit elsewhere keeps the shape's beginning as it was.
    // Such a start is not counted against the cap: a shape of kMaxPoints
    // is shown with kMaxPoints + 1.
    void set_points(const std::vector<ShapePoint>& points);
    std::vector<ShapePoint> get_points() const;
    // The same points in place, valid until the shape changes: what a drag
    // reads without copying.
    std::span<const ShapePoint> shape() const;

    void set_linked_ends(bool on) { linked_ends_ = on; }
    void set_fixed_length(bool on) { fixed_length_ = on; }
    void set_curves_editable(bool on) { curves_editable_ = on; }
    void set_draw_mode(bool on);
    void set_snap_inverted(bool on) { snap_inverted_ = on; }
    void set_draw_style(int style) { draw_style_ = style < 0 || style > 4 ? 0 : style; }
    void set_move_following(bool on) { move_following_ = on; }
    void set_grid(int rows, int columns);
    void set_centre_lines(bool vertical, bool horizontal);
    void set_zoom(int level);
    void fit_view();
    // Greys the lines out (an Xform without a source); editing stays possible.
    void set_dimmed(bool dimmed);

    void draw(qor::Canvas canvas, qor::Rect clip) override;
    void on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_up(std::int32_t x, std::int32_t y) override;
    void on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) override;
    void on_mouse_leave() override;

    // What the tests and the editor look at.
    std::size_t point_count() const { return points_.size(); }
    const ShapePoint& point(std::size_t i) const { return points_[i]; }
    Hover hover_kind() const { return hover_kind_; }
    int hovered() const { return hovered_; }
    int zoom() const { return zoom_; }
    double scale() const { return scale_; }
    double offset() const { return offset_; }
    bool dragging() const { return dragging_; }
    int draw_cursor_column() const { return draw_column_; }
    bool draw_mode() const { return draw_mode_; }
    bool snap_inverted() const { return snap_inverted_; }
    bool move_following() const { return move_following_; }
    int draw_style() const { return draw_style_; }
    int grid_rows() const { return rows_; }
    int grid_columns() const { return columns_; }
    bool dimmed() const { return dimmed_; }
    // A point's place in pixels.
    qor::PathPoint to_pixels(const ShapePoint& p) const;

private:
    // The points shown: the shape's, a start it only implies, and for a
    // moment the two splits of a draw-mode step before its inner points go.
    static constexpr std::size_t kRoom = kMaxPoints + 3;

    double to_x(std::int32_t px) const { return px / scale_ + offset_; }
    float to_level(std::int32_t py) const;
    float drawn_level(std::int32_t py, bool shift) const;
    void recompute_scale();
    bool snapping(bool shift) const { return shift != snap_inverted_; }
    void notify();

    void update_hover(std::int32_t px, std::int32_t py);
    bool near_segment(int i, std::int32_t px, std::int32_t py) const;
    ShapePoint segment_start(int i) const;
    // The first point is only shown, not stored: a loop's start or an implied one.
    bool start_shown_only() const { return (linked_ends_ || implied_start_) && points_.size() > 1; }
    // The points get_points gives.
    std::size_t shape_size() const { return points_.size() - (start_shown_only() ? 1 : 0); }

    void start_drag(std::int32_t px, std::int32_t py);
    void drag_point(std::int32_t px, std::int32_t py, bool shift);
    int insert_point(float x, float level);
    int insert_before(std::size_t position, const ShapePoint& p);
    // Every change to the list of points, so each keeps its line's cells.
    void clear_points();
    void add_point(std::size_t position, const ShapePoint& p);
    void remove_point(std::size_t i);
    bool delete_hovered();

    // Draw mode.
    float level_at(float x) const;
    bool needs_split(float x) const;
    void split_at(float x);
    bool draw_step(float x, float level);
    void update_step(float level);
    void update_draw_cursor(std::int32_t px);
    void keep_ends_linked();

    // The line that ends at point i as the widget shows it.
    struct LineGeometry {
        qor::PathPoint from, to;
        float curve = 0.5f;
        bool operator==(const LineGeometry&) const = default;
    };
    LineGeometry line_geometry(int i) const;
    void stroke(qor::Rasterizer& cells, const LineGeometry& line);
    // Takes the map of the canvas drawn into; a new one forgets every line's cells.
    void follow(const DeviceMap& map);

    std::uint32_t id_;
    qor::MaskView handle_;

    bool linked_ends_ = false;
    bool fixed_length_ = false;
    bool curves_editable_ = true;
    bool draw_mode_ = false;
    bool snap_inverted_ = false;
    int draw_style_ = 0;
    bool move_following_ = false;
    bool dimmed_ = false;
    // The start at x = 0 was added to show where the shape begins; it is
    // not part of the shape until it is dragged.
    bool implied_start_ = false;

    std::vector<ShapePoint> points_;
    std::vector<std::uint16_t> point_lines_;   // lines_[point_lines_[i]] draws the line that ends at point i
    std::vector<std::uint16_t> free_lines_;

    bool dragging_ = false;
    float drag_min_ = 0.0f, drag_max_ = 1.0f;
    std::int32_t drag_start_y_ = 0;
    double drag_start_x_ = 0.0;
    float drag_start_curve_ = 0.5f;
    int drag_start_zoom_ = 0;
    std::vector<float> following_x_;   // x of the dragged point and every later one, at the press
    bool segment_rising_ = false;
    bool click_without_move_ = false;
    int draw_segment_ = kNone;          // the first point of the last step drawn
    int draw_step_column_ = -1;
    int draw_column_ = kNoColumn;
    bool fit_on_double_click_ = false;
    Hover hover_kind_ = Hover::Point;
    int hovered_ = kNone;
    qor::Point pointer_{-1, -1};

    int rows_ = 1, columns_ = 1;
    bool centre_vertical_ = false, centre_horizontal_ = false;
    int zoom_ = 0;
    double scale_ = 1.0;
    double offset_ = 0.0;

    // The cells of each point's line as last drawn, kept while it stays as
    // it was, also when points come or go elsewhere. A line that changed is
    // stroked again: into its own cells, or while the pointer is held into
    // `fresh_`, whose room was made for the longest line the widget shows,
    // so no drag touches the heap.
    struct DrawnLine {
        LineGeometry geometry;
        bool valid = false;
        qor::Rasterizer cells;
    };
    std::vector<DrawnLine> lines_;
    qor::Rasterizer fresh_;
    qor::Stroker stroker_;
    DeviceMap map_;   // the cells' device pixels
};

} // namespace Morvane
