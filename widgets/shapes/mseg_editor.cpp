/*
 * Edits a shape of points joined by bent lines, x and level both in 0 to 1, and paints it with a
 * zoomable view. Outside draw mode, update_hover finds what lies under the pointer, start_drag
 * records the values at the press, and later moves work from those. In draw mode a drag replaces
 * the points of one grid column at a time. Points stay sorted by x, which the searches rely on.
 * Each point owns a slot of cached line cells, so points_ and point_lines_ change together,
 * through add_point, remove_point and clear_points.
 */
#include "widgets/shapes/mseg_editor.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/editor.h"
#include "framework/gui/pixels.h"
#include "framework/gui/stroke_path.h"
#include "framework/gui/view_parts.h"
#include "widgets/shapes/envelope_curve.h"

namespace Morvane {

namespace {

constexpr float kHitPixels = 12.0f;       // how near the pointer must be to a point or line
constexpr float kSnapPixels = 16.0f;      // a grid position snaps only this near the pointer
constexpr float kCurvePerPixel = 0.004f;  // a line's bend per pixel of vertical drag
constexpr float kSameX = 0.0001f;         // points closer than this form a vertical step
constexpr std::uint32_t kDimmedLine = 0xFF4A5A66;

float round_half_away(float v) { return std::round(v); }

// The grid value of v when it lies within `reach` (in v's units) of v.
float snapped(float v, int divisions, float reach) {
    const float n = static_cast<float>(std::max(divisions, 1));
    // With 4 divisions, 0.27 becomes round(1.08) / 4 = 0.25. It is 0.02 away, so a reach of 0.03
    // snaps it and a reach of 0.01 leaves 0.27.
    const float grid = round_half_away(v * n) / n;
    return std::fabs(grid - v) <= reach ? grid : v;
}

// Projects the pointer onto the line through a and b and measures to the nearest place between
// them. Clamping t makes an end the nearest place when the projection falls outside the piece.
float distance_to_piece(float px, float py, const qor::PathPoint& a, const qor::PathPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // A piece of no length would divide by zero; t = 0 measures the distance to a instead.
    float t = length2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

MsegEditor::MsegEditor(std::uint32_t id, qor::Editor& editor, qor::MaskView handle, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height)
    : Control(editor, x, y, width, height), id_(id), handle_(handle), lines_(kRoom) {
    qor::set_widget_line(stroker_);
    stroker_.reserve(envelope_curve::kPoints, 1);
    recompute_scale();
    points_.reserve(kRoom);
    point_lines_.reserve(kRoom);
    free_lines_.reserve(kRoom);
    // Filled from the highest slot down, so that slot 0 is at the back and is handed out first. A
    // slot is either here or in point_lines_, so the two lists together hold kRoom entries.
    for (std::size_t i = kRoom; i-- > 0;) free_lines_.push_back(static_cast<std::uint16_t>(i));
    following_x_.reserve(kRoom);
    // A line clipped to the widget: each side of its outline runs at most
    // across and down the widget once, plus the clipped parts along the
    // sides, the joins' small steps and the walk's look-ahead.
    fresh_.reserve(static_cast<std::size_t>(4 * width + 6 * height + 512), width + 1, height + 1);
}

// ---------------------------------------------------------------- points and view

void MsegEditor::set_points(const std::vector<ShapePoint>& points) {
    // Gives the line slots back before points are added again. The hovered point and the last
    // drawn step are indices into the old list, so they are dropped too.
    clear_points();
    hovered_ = kNone;
    dragging_ = false;
    draw_segment_ = kNone;
    if (points.empty()) return;
    const ShapePoint& first = points.front();
    const ShapePoint& last = points.back();
    implied_start_ = false;
    // A shape that starts late, or a loop whose ends differ, gets a point at x 0 with the last
    // level. First point (0.2, 0.8) and last point (1, 0.3) give an added (0, 0.3). With linked
    // ends that point belongs to the shape; otherwise it is marked as implied.
    if (first.x > kSameX || (linked_ends_ && std::fabs(last.y - first.y) > 0.001f)) {
        add_point(0, {0.0f, last.y, last.curve});
        implied_start_ = !linked_ends_;
    }
    const std::size_t shown_only = points_.size();
    for (const ShapePoint& p : points) {
        // An added start does not count here, so a full set of kMaxPoints given points still fits
        // behind it.
        if (points_.size() - shown_only >= kMaxPoints) break;
        add_point(points_.size(), p);
    }
    invalidate();
}

std::vector<ShapePoint> MsegEditor::get_points() const {
    const std::span<const ShapePoint> points = shape();
    return {points.begin(), points.end()};
}

std::span<const ShapePoint> MsegEditor::shape() const {
    // Skips the first point while it is there for display alone. The span looks straight into
    // points_, so adding or removing a point can invalidate it; get_points returns a copy.
    return std::span<const ShapePoint>(points_).subspan(start_shown_only() ? 1 : 0);
}

void MsegEditor::set_draw_mode(bool on) {
    if (on == draw_mode_) return;
    draw_mode_ = on;
    draw_column_ = kNoColumn;
    invalidate();
}

void MsegEditor::set_grid(int rows, int columns) {
    // At least one row and one column, because both counts are divisors in drawing, snapping and
    // draw mode.
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    invalidate();
}

void MsegEditor::set_centre_lines(bool vertical, bool horizontal) {
    centre_vertical_ = vertical;
    centre_horizontal_ = horizontal;
    invalidate();
}

void MsegEditor::set_dimmed(bool dimmed) {
    if (dimmed == dimmed_) return;
    dimmed_ = dimmed;
    invalidate();
}

void MsegEditor::recompute_scale() {
    // Pixels per unit of x. At zoom 0 the range 0 to 1 spans width - 1 pixels, and 40 zoom steps
    // double it: a width of 401 gives 400 at zoom 0 and 800 at zoom 40. Call it after each change
    // of zoom_.
    scale_ = std::exp2(zoom_ / 40.0) * (width() - 1);
}

void MsegEditor::set_zoom(int level) {
    zoom_ = std::clamp(level, 0, kMaxZoom);
    recompute_scale();
    invalidate();
}

void MsegEditor::fit_view() {
    offset_ = 0.0;
    if (fixed_length_ || points_.empty()) {
        zoom_ = 0;
    } else {
        // The floor of 0.01 keeps the logarithm finite when the last point sits at x 0.
        const double length = std::max(0.01, static_cast<double>(points_.back().x));
        // The inverse of recompute_scale: length 0.25 gives 80, a fourfold scale that puts the
        // last point at the right edge. The cast rounds the zoom down, so the end is not pushed
        // out of view.
        zoom_ = std::clamp(static_cast<int>(std::log2(length) * -40.0), 0, kMaxZoom);
    }
    recompute_scale();
    invalidate();
}

float MsegEditor::to_level(std::int32_t py) const {
    return std::clamp(1.0f - static_cast<float>(py) / static_cast<float>(height()), 0.0f, 1.0f);
}

// The level a draw-mode step takes: on a row of the grid while snapping.
float MsegEditor::drawn_level(std::int32_t py, bool shift) const {
    const float level = to_level(py);
    // Unlike snapped, this takes the nearest row however far it is: with 8 rows, level 0.55
    // becomes round(4.4) / 8 = 0.5.
    return snapping(shift) ? round_half_away(level * rows_) / static_cast<float>(rows_) : level;
}

qor::PathPoint MsegEditor::to_pixels(const ShapePoint& p) const {
    // Not clamped: while zoomed in, points outside the view get coordinates left or right of the
    // widget. Level 1 maps to y 0 and level 0 to the full height.
    return {static_cast<float>((p.x - offset_) * scale_), (1.0f - p.y) * static_cast<float>(height())};
}

void MsegEditor::notify() {
    invalidate();
    editor.control_changed(id_);
}

// ---------------------------------------------------------------- hover

ShapePoint MsegEditor::segment_start(int i) const {
    // Segment i ends at point i and takes its bend from there. The one ending at point 0 has no
    // point before it and starts at x 0 with the last level, so the list must not be empty.
    if (i == 0) return {0.0f, points_.back().y, 0.5f};
    return points_[static_cast<std::size_t>(i - 1)];
}

// Walks the vertices that stroke draws, in the same pixels, testing the vertices and the straight
// pieces between them. It relies on vertices running from left to right, which sorted points
// ensure.
bool MsegEditor::near_segment(int i, std::int32_t px, std::int32_t py) const {
    const qor::PathPoint a = to_pixels(segment_start(i));
    const qor::PathPoint b = to_pixels(points_[static_cast<std::size_t>(i)]);
    const EnvelopeCurve curve(a.x, a.y, b.x, b.y, points_[static_cast<std::size_t>(i)].curve);
    const float x = static_cast<float>(px), y = static_cast<float>(py);
    qor::PathPoint previous = curve.vertex(0);
    for (int k = 0; k < curve.point_count(); ++k) {
        const qor::PathPoint v = curve.vertex(k);
        if (std::hypot(v.x - x, v.y - y) <= kHitPixels) return true;
        if (k > 0 && distance_to_piece(x, y, previous, v) <= kHitPixels) return true;
        if (x < v.x - kHitPixels) return false;   // the rest of the line lies further right
        previous = v;
    }
    return false;
}

// Points are tried before segments, so near a point the point wins over the lines that meet there.
// Among points close together the lowest index wins. The result stays as it is during a drag,
// because the mouse handlers then do not call this.
void MsegEditor::update_hover(std::int32_t px, std::int32_t py) {
    pointer_ = {px, py};
    const int old_point = hovered_;
    const Hover old_kind = hover_kind_;
    const double x = to_x(px);
    const float level = to_level(py);
    const float h = static_cast<float>(height());
    hovered_ = kNone;
    hover_kind_ = Hover::Empty;
    const int n = static_cast<int>(points_.size());
    for (int i = 0; i < n && hovered_ == kNone; ++i) {
        const ShapePoint& p = points_[static_cast<std::size_t>(i)];
        // The reach is turned from pixels into shape units, so the target keeps its size at any
        // zoom: at scale 800 it is 12 / 800 = 0.015 in x. The area is a box, not a circle.
        if (std::fabs(p.x - x) <= kHitPixels / scale_ && std::fabs(p.y - level) <= kHitPixels / h) {
            hovered_ = i;
            hover_kind_ = Hover::Point;
        }
    }
    for (int i = 0; i < n && hovered_ == kNone; ++i) {
        const ShapePoint start = segment_start(i);
        const ShapePoint& end = points_[static_cast<std::size_t>(i)];
        // The end is excluded, so neighbouring segments do not both claim a shared x, and a
        // vertical step, which has no width, is not hit.
        if (x < start.x || x >= end.x) continue;
        float low = std::min(start.y, end.y), high = std::max(start.y, end.y);
        // A nearly flat line has hardly any level range to hit, so it gets a band 24 pixels high.
        // At height 240, levels 0.50 and 0.52 are widened to 0.46 and 0.56.
        if (high - low < 2.0f * kHitPixels / h) {
            const float middle = (low + high) * 0.5f;
            low = middle - kHitPixels / h;
            high = middle + kHitPixels / h;
        }
        // The curve stays between its end levels, so this cheap range test can come before the
        // walk along the vertices.
        if (level < low || level > high || !near_segment(i, px, py)) continue;
        hovered_ = i;
        hover_kind_ = Hover::Segment;
        segment_rising_ = end.y > start.y;
    }
    if (hovered_ != old_point || hover_kind_ != old_kind) invalidate();
}

// ---------------------------------------------------------------- gestures

void MsegEditor::on_mouse_down(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    if (!flags.left || flags.right || points_.empty()) return;
    if (draw_mode_) {
        // A step that finds no room leaves the shape alone, but the drag still starts and may
        // succeed in another column.
        const bool drawn = draw_step(static_cast<float>(to_x(x)), drawn_level(y, flags.shift));
        update_draw_cursor(x);
        if (drawn) notify();
        dragging_ = true;
        capture_mouse();
        return;
    }
    if (!dragging_) update_hover(x, y);   // the pointer's place, also when no move came before the press
    // With ctrl, a press on a point deletes it and a press elsewhere adds one. In a full shape
    // insert_point returns kNone and the hover stays as it was.
    if (flags.ctrl) {
        if (hover_kind_ != Hover::Point) {
            const int i = insert_point(static_cast<float>(to_x(x)), to_level(y));
            if (i != kNone) {
                hovered_ = i;
                hover_kind_ = Hover::Point;
            }
        } else {
            delete_hovered();
        }
        notify();
    }
    // A point just added is now the hovered one, so the same press goes on to drag it. After a
    // deletion, update_hover has already found what lies under the pointer instead. A press on
    // empty space drags the zoom and the view.
    if (hover_kind_ == Hover::Empty || hovered_ != kNone) {
        fit_on_double_click_ = hover_kind_ == Hover::Empty;
        start_drag(x, y);
    }
}

void MsegEditor::start_drag(std::int32_t px, std::int32_t py) {
    // Returns before any drag state is set, so moves after such a press only update the hover.
    if (hover_kind_ == Hover::Segment && !curves_editable_) return;
    // Moved by hand an implied start joins the shape: not when that overfills it.
    if (hover_kind_ == Hover::Point && hovered_ == 0 && implied_start_ && shape_size() >= kMaxPoints) return;
    dragging_ = true;
    // Moves clear this once they go far enough up or down. On release it tells a click on a line,
    // which straightens it, from a drag that bent it.
    click_without_move_ = hover_kind_ != Hover::Point;
    drag_start_x_ = to_x(px);
    drag_start_y_ = py;
    following_x_.clear();
    if (hover_kind_ == Hover::Empty) {
        drag_start_zoom_ = zoom_;
    } else if (hover_kind_ == Hover::Segment) {
        drag_start_curve_ = points_[static_cast<std::size_t>(hovered_)].curve;
    } else {
        const int n = static_cast<int>(points_.size());
        const int i = hovered_;
        // The limits keep the points in order. The first stays at x 0, an inner one moves between
        // its neighbours, and the last may run on to 1 or is held there by a fixed length. When
        // the following points move along, the right neighbour is no limit.
        if (i == 0) {
            drag_min_ = drag_max_ = 0.0f;
        } else if (i < n - 1) {
            drag_min_ = points_[static_cast<std::size_t>(i - 1)].x;
            drag_max_ = move_following_ ? 1.0f : points_[static_cast<std::size_t>(i + 1)].x;
        } else if (fixed_length_) {
            drag_min_ = drag_max_ = 1.0f;
        } else {
            drag_min_ = points_[static_cast<std::size_t>(i - 1)].x;
            drag_max_ = 1.0f;
        }
        // Entry 0 is the dragged point's own x and entry j - i that of point j, all as they were
        // at the press.
        if (move_following_)
            for (int j = i; j < n; ++j) following_x_.push_back(points_[static_cast<std::size_t>(j)].x);
    }
    capture_mouse();
}

void MsegEditor::on_mouse_move(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    if (draw_mode_) update_draw_cursor(x);
    if (!dragging_) {
        if (!draw_mode_) update_hover(x, y);
        return;
    }
    pointer_ = {x, y};
    if (draw_mode_) {
        // A pointer dragged outside the widget keeps drawing in the first or last column: with 8
        // columns, 0.9999 still falls in column 7.
        const float px = std::clamp(static_cast<float>(to_x(x)), 0.0001f, 0.9999f);
        const float level = drawn_level(y, flags.shift);
        const int column = static_cast<int>(std::floor(px * static_cast<float>(columns_)));
        // Inside the column drawn last only the levels change. Calling draw_step again there would
        // rebuild its points for each move.
        if (draw_segment_ != kNone && column == draw_step_column_) {
            update_step(level);
            notify();
        } else if (draw_step(px, level)) {
            notify();
        }
        return;
    }
    // Once cleared this stays cleared, so dragging a line and returning to the start does not
    // count as a click.
    if (std::abs(y - drag_start_y_) > 2) click_without_move_ = false;
    if (hover_kind_ == Hover::Segment) {
        const float change = static_cast<float>(y - drag_start_y_) * kCurvePerPixel;
        ShapePoint& end = points_[static_cast<std::size_t>(hovered_)];
        // The sign depends on the direction of the line, so that it bows the way the pointer goes.
        // Dragging up 50 pixels is a change of -0.2: a rising line goes from 0.5 to 0.7, a falling
        // one from 0.5 to 0.3, and both bow upwards.
        end.curve = std::clamp(segment_rising_ ? drag_start_curve_ - change : drag_start_curve_ + change, 0.05f, 0.95f);
    } else if (hover_kind_ == Hover::Empty) {
        // One zoom step per pixel, and dragging up zooms in. It is worked out from the zoom at the
        // press, so rounding does not build up.
        int zoom = std::clamp(drag_start_zoom_ + drag_start_y_ - y, 0, kMaxZoom);
        if (zoom < 1) zoom = 0;
        zoom_ = zoom;
        recompute_scale();
        // The largest offset that keeps x 1 at the right edge. At zoom 40 the view shows half the
        // range, so the limit is 0.5; at zoom 0 it is 0.
        const double widest = 1.0 - (width() - 1) / scale_;
        // Keeps the x that was under the pointer at the press under it while the scale changes, as
        // far as the limits allow.
        offset_ = std::clamp(drag_start_x_ - x / scale_, 0.0, std::max(widest, 0.0));
    } else {
        drag_point(x, y, flags.shift);
    }
    notify();
}

void MsegEditor::drag_point(std::int32_t px, std::int32_t py, bool shift) {
    float x = static_cast<float>(to_x(px));
    float level = to_level(py);
    if (snapping(shift)) {
        x = snapped(x, columns_, kSnapPixels / static_cast<float>(scale_));
        level = snapped(level, rows_, kSnapPixels / static_cast<float>(height()));
    }
    // Comes after the snapping, so a grid line beyond a neighbour cannot pull the point past it.
    x = std::clamp(x, drag_min_, drag_max_);
    const int i = hovered_;
    const int n = static_cast<int>(points_.size());
    ShapePoint& p = points_[static_cast<std::size_t>(i)];
    if (x == p.x && level == p.y) return;
    // Following points keep their distances from the press. A point dragged from 0.3 to 0.45 takes
    // 0.5 to 0.65, and 0.9 to 1.05, cut to 1. Because the start positions are used, points
    // squeezed together at 1 spread out again when the drag goes back.
    if (move_following_ && !following_x_.empty()) {
        for (int j = i + 1; j < n; ++j)
            points_[static_cast<std::size_t>(j)].x =
                std::min(1.0f, x - following_x_[0] + following_x_[static_cast<std::size_t>(j - i)]);
        if (fixed_length_) points_.back().x = 1.0f;
    }
    p.x = x;
    p.y = level;
    if (i == 0) implied_start_ = false;   // placed by hand, the start is the shape's own
    // The end must take the new level first: keep_ends_linked copies the end to the start and
    // would otherwise undo this drag.
    if (linked_ends_ && i == 0 && n > 1) points_.back().y = level;
    keep_ends_linked();
}

void MsegEditor::on_mouse_up(std::int32_t x, std::int32_t y) {
    release_mouse();
    const bool was_dragging = dragging_;
    dragging_ = false;
    // A click on a line without vertical movement resets its bend to straight.
    if (was_dragging && !draw_mode_ && click_without_move_ && hover_kind_ == Hover::Segment && hovered_ != kNone) {
        points_[static_cast<std::size_t>(hovered_)].curve = 0.5f;
        notify();
    }
    click_without_move_ = false;
    // The hover stood still during the drag, so it is brought up to date for the place of release.
    if (!draw_mode_) update_hover(x, y);
}

void MsegEditor::on_double_click(std::int32_t x, std::int32_t y, qor::MouseFlags flags) {
    if (!flags.left || points_.empty()) return;
    // The press before it recorded whether it hit empty space. There, and in draw mode, a double
    // click fits the view; on a line it adds a point that can be dragged at once, and on a point
    // it deletes it.
    if (fit_on_double_click_ || draw_mode_) {
        fit_view();
    } else if (hovered_ == kNone || hover_kind_ != Hover::Point) {
        const int i = insert_point(static_cast<float>(to_x(x)), to_level(y));
        if (i != kNone) {
            hovered_ = i;
            hover_kind_ = Hover::Point;
            start_drag(x, y);
        }
    } else {
        delete_hovered();
    }
    notify();
}

void MsegEditor::on_mouse_leave() {
    // A drag goes on outside the widget and still needs its hovered index.
    if (dragging_) return;
    hovered_ = kNone;
    // With kNone beside it this means nothing is hovered; draw tests both before it highlights a
    // point.
    hover_kind_ = Hover::Point;
    draw_column_ = kNoColumn;
    invalidate();
}

// A point the user adds: within the shape's 0 ... 1 (the hit test takes the
// pixel past the right edge too), and before the end of a fixed length.
int MsegEditor::insert_point(float x, float level) {
    if (shape_size() >= kMaxPoints) return kNone;
    x = std::clamp(x, 0.0f, 1.0f);
    // Finds the first point right of x, so a point added at an existing x goes behind the one
    // already there and the two form a vertical step.
    const auto after = std::upper_bound(points_.begin(), points_.end(), x,
                                        [](float v, const ShapePoint& p) { return v < p.x; });
    std::size_t position = static_cast<std::size_t>(after - points_.begin());
    // Keeps the last point last: a new one at x 1 goes in front of it.
    if (fixed_length_ && !points_.empty()) position = std::min(position, points_.size() - 1);
    return insert_before(position, {x, level, 0.5f});
}

// The line that now ends at the point after the new one starts straight.
int MsegEditor::insert_before(std::size_t position, const ShapePoint& p) {
    if (position < points_.size()) points_[position].curve = 0.5f;
    add_point(position, p);
    return static_cast<int>(position);
}

void MsegEditor::clear_points() {
    // The freed slots keep their old cells. That does no harm, as draw compares the stored
    // geometry before it uses them.
    free_lines_.insert(free_lines_.end(), point_lines_.begin(), point_lines_.end());
    points_.clear();
    point_lines_.clear();
}

// Needs a free slot: free_lines_ must not be empty. The callers keep to this by limiting the
// number of points first.
void MsegEditor::add_point(std::size_t position, const ShapePoint& p) {
    const auto at = static_cast<std::ptrdiff_t>(position);
    points_.insert(points_.begin() + at, p);
    point_lines_.insert(point_lines_.begin() + at, free_lines_.back());
    free_lines_.pop_back();
}

void MsegEditor::remove_point(std::size_t i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    // The slot has to be read before its entry is erased.
    free_lines_.push_back(point_lines_[i]);
    points_.erase(points_.begin() + at);
    point_lines_.erase(point_lines_.begin() + at);
}

bool MsegEditor::delete_hovered() {
    const int n = static_cast<int>(points_.size());
    const int i = hovered_;
    // The first point, a lone point and the end of a fixed length cannot be deleted.
    if (i == kNone || n <= 1 || i == 0 || (fixed_length_ && i == n - 1)) return false;
    remove_point(static_cast<std::size_t>(i));
    keep_ends_linked();
    hovered_ = kNone;
    // Indices past the deleted point have shifted, so the hover is looked up afresh at the last
    // pointer position.
    update_hover(pointer_.x, pointer_.y);
    return true;
}

// ---------------------------------------------------------------- draw mode

// The shape's level at x, on the line that crosses it, bent as the engine bends it.
float MsegEditor::level_at(float x) const {
    const auto after = std::upper_bound(points_.begin(), points_.end(), x,
                                        [](float v, const ShapePoint& p) { return v < p.x; });
    // Right of the last point its level holds.
    if (after == points_.end()) return points_.back().y;
    const int i = static_cast<int>(after - points_.begin());
    const ShapePoint start = segment_start(i);
    const ShapePoint& end = *after;
    const float width = end.x - start.x;
    if (width <= 0.0f) return end.y;
    const float t = (x - start.x) / width;
    const float c = std::clamp(end.curve, 0.05f, 0.95f);
    // Near 0.5, q comes close to 1 and the formula below would divide by almost zero, so the
    // straight line is used.
    if (std::fabs(c - 0.5f) < 0.001f) return start.y + (end.y - start.y) * t;
    // A line from 0 to 1 with curve 0.75 has q = (1/3)^2 = 1/9. Halfway along, the level is (1/3 -
    // 1) / (1/9 - 1) = 0.75.
    const float q = ((1.0f - c) / c) * ((1.0f - c) / c);
    return start.y + (end.y - start.y) * (std::pow(q, t) - 1.0f) / (q - 1.0f);
}

bool MsegEditor::needs_split(float x) const {
    // With no point right of x, no line crosses it: the shape has ended and there is nothing to
    // split.
    const bool crossed = std::any_of(points_.begin(), points_.end(), [x](const ShapePoint& p) { return p.x > x + kSameX; });
    const bool point_there =
        std::any_of(points_.begin(), points_.end(), [x](const ShapePoint& p) { return std::fabs(p.x - x) <= kSameX; });
    return crossed && !point_there;
}

// Makes x the place of a vertical step: a line that crosses x gets a point
// there with its level, so the shape on the far side keeps its look.
void MsegEditor::split_at(float x) {
    if (!needs_split(x)) return;
    const auto after = std::upper_bound(points_.begin(), points_.end(), x,
                                        [](float v, const ShapePoint& p) { return v < p.x; });
    insert_before(static_cast<std::size_t>(after - points_.begin()), {x, level_at(x), 0.5f});
}

// Whether the step was drawn: it is drawn whole or, when the shape has no
// room for it, not at all.
bool MsegEditor::draw_step(float x, float level) {
    const int n = columns_;
    // With 8 columns, x 0.63 gives column 5, from a = 0.625 to b = 0.75 with the middle m =
    // 0.6875. The clamp puts x 1 in the last column.
    const int column = std::clamp(static_cast<int>(std::floor(x * static_cast<float>(n))), 0, n - 1);
    const float a = static_cast<float>(column) / static_cast<float>(n);
    const float b = a + 1.0f / static_cast<float>(n);
    const float m = (a + b) * 0.5f;
    ShapePoint step[4];
    int count = 0;
    // Style 1 is a pulse over half the column, 2 a falling ramp, 3 a rising ramp, 4 a triangle and
    // the rest a flat step. update_step depends on which entries hold the level here, so the two
    // must change together.
    switch (draw_style_) {
    case 1: step[0] = {a, level, 0.5f}; step[1] = {m, level, 0.5f}; step[2] = {m, 0.0f, 0.5f}; step[3] = {b, 0.0f, 0.5f}; count = 4; break;
    case 2: step[0] = {a, level, 0.5f}; step[1] = {b, 0.0f, 0.5f}; count = 2; break;
    case 3: step[0] = {a, 0.0f, 0.5f}; step[1] = {b, level, 0.5f}; count = 2; break;
    case 4: step[0] = {a, 0.0f, 0.5f}; step[1] = {m, level, 0.5f}; step[2] = {b, 0.0f, 0.5f}; count = 3; break;
    default: step[0] = {a, level, 0.5f}; step[1] = {b, level, 0.5f}; count = 2; break;
    }
    // What lies in [a, b] goes, except the level the shape arrives with at a
    // (the first point there) and leaves with at b (the last point there),
    // so steps drawn side by side never pile points up at their edges. A
    // split happens only where no point is, so it is the one kept there.
    auto kept = [this, a, b](int& keep_a, int& keep_b) {
        keep_a = keep_b = -1;
        for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
            const float x_i = points_[static_cast<std::size_t>(i)].x;
            if (keep_a < 0 && std::fabs(x_i - a) <= kSameX) keep_a = i;
            if (std::fabs(x_i - b) <= kSameX) keep_b = i;
        }
    };
    auto going = [this, a, b](int i, int keep_a, int keep_b) {
        const float x_i = points_[static_cast<std::size_t>(i)].x;
        // Point 0 is left out, so the shape keeps its start.
        return i > 0 && i != keep_a && i != keep_b && x_i >= a - kSameX && x_i <= b + kSameX;
    };
    int keep_a = -1, keep_b = -1;
    kept(keep_a, keep_b);
    int removed = 0;
    for (int i = 1; i < static_cast<int>(points_.size()); ++i) removed += going(i, keep_a, keep_b) ? 1 : 0;
    // Room is counted before anything changes. A line from x 0 to 1 crossed by a flat step in an
    // inner column needs 2 splits and 2 step points, so 2 points become 6.
    const int splits = (needs_split(a) ? 1 : 0) + (needs_split(b) ? 1 : 0);
    if (static_cast<int>(shape_size()) + splits - removed + count > static_cast<int>(kMaxPoints)) {
        // Forgets the previous step, so that the next move tries draw_step again and does not
        // alter an older step.
        draw_segment_ = kNone;
        return false;
    }

    split_at(a);
    split_at(b);
    // The splits may have added points and shifted indices, so the two kept ones are looked up
    // again.
    kept(keep_a, keep_b);
    // Runs from the end, so a removal does not shift the points still to be checked.
    for (int i = static_cast<int>(points_.size()) - 1; i > 0; --i)
        if (going(i, keep_a, keep_b)) remove_point(static_cast<std::size_t>(i));
    // The step goes after everything up to a and before the point leaving b.
    const auto at = std::find_if(points_.begin(), points_.end(), [a](const ShapePoint& p) { return p.x > a + kSameX; });
    const int first = static_cast<int>(at - points_.begin());
    for (int k = 0; k < count; ++k) add_point(static_cast<std::size_t>(first + k), step[k]);
    draw_segment_ = first;
    draw_step_column_ = column;
    // The hovered index may now belong to another point.
    hovered_ = kNone;
    keep_ends_linked();
    return true;
}

// A new level for the step drawn last, in place.
void MsegEditor::update_step(float level) {
    const int s = draw_segment_;
    const int n = static_cast<int>(points_.size());
    auto set = [&](int i) {
        if (i >= n) return;
        points_[static_cast<std::size_t>(i)].y = level;
    };
    // Changes just the entries that carry the level in draw_step: the first two for a flat step or
    // pulse, the first for a falling ramp, the second for a rising ramp or triangle.
    switch (draw_style_) {
    case 0: case 1: set(s); set(s + 1); break;
    case 2: set(s); break;
    default: set(s + 1); break;
    }
    keep_ends_linked();
}

// A loop's start, and a start the shape only implies, repeat its last level.
void MsegEditor::keep_ends_linked() {
    if (!(linked_ends_ || implied_start_) || points_.size() < 2 || points_.front().y == points_.back().y) return;
    points_.front().y = points_.back().y;
}

void MsegEditor::update_draw_cursor(std::int32_t px) {
    const double x = to_x(px);
    // At x 1 exactly the column equals columns_, which draw does not highlight.
    const int column = x >= 0.0 && x <= 1.0 ? static_cast<int>(columns_ * x) : kNoColumn;
    if (column == draw_column_) return;
    draw_column_ = column;
    invalidate();
}

// ---------------------------------------------------------------- drawing

MsegEditor::LineGeometry MsegEditor::line_geometry(int i) const {
    // Line i runs from point i - 1 to point i, so i must be at least 1. The bend is stored with
    // the end point.
    const ShapePoint& end = points_[static_cast<std::size_t>(i)];
    return {to_pixels(points_[static_cast<std::size_t>(i - 1)]), to_pixels(end), end.curve};
}

// Sends the curve's vertices through the device map into the stroker and collects the outline in
// cells. The width of 2 goes through the same map, so the line grows with the zoom. Clipping to
// the widget keeps the cells within the room reserved for fresh_.
void MsegEditor::stroke(qor::Rasterizer& cells, const LineGeometry& line) {
    EnvelopeCurve curve(line.from.x, line.from.y, line.to.x, line.to.y, line.curve);
    DevicePath device(curve, map_);
    cells.reset();
    cells.set_clip_box(map_.subpixel_x(0), map_.subpixel_y(0), map_.subpixel_x(width()), map_.subpixel_y(height()));
    stroker_.set_width(map_.length(2.0f));
    qor::add_stroke(cells, stroker_, device);
    cells.sort();
}

// Cached cells are in the device pixels of one map, so a new map makes all of them invalid. The
// room for fresh_ grows too: 400 by 200 at factor 1.5 gives 600 by 300 and 2 for the joins, so
// 2400 + 1800 + 1024 = 5224.
void MsegEditor::follow(const DeviceMap& map) {
    if (map == map_) return;
    map_ = map;
    for (DrawnLine& line : lines_) line.valid = false;
    const auto w = static_cast<std::int32_t>(std::ceil(width() * map_.factor));
    const auto h = static_cast<std::int32_t>(std::ceil(height() * map_.factor));
    const auto joins = static_cast<std::int32_t>(std::ceil(map_.factor));   // they grow with the line
    fresh_.reserve(static_cast<std::size_t>(4 * w + 6 * h + 512 * joins), w + 1, h + 1);
}

void MsegEditor::draw(qor::Canvas canvas, qor::Rect clip) {
    // Must come before any line is stroked or taken from the cache, as both use map_.
    follow(DeviceMap::of(canvas));
    const std::int32_t w = width(), h = height();
    qor::fill_rect(canvas, clip, kBackground);
    if (draw_mode_ && draw_column_ < columns_) {
        const double n = columns_;
        // The right edge of one column is computed like the left edge of the next, so neighbouring
        // columns meet without a gap.
        const auto left = static_cast<std::int32_t>(scale_ * (draw_column_ / n - offset_) + 0.5);
        const auto right = static_cast<std::int32_t>(scale_ * ((draw_column_ + 1) / n - offset_) + 0.5);
        qor::fill_rect(canvas, {std::max(left, 0), 0, std::min(right, w), h}, kDrawCursor);
    }
    for (int i = 1; i < rows_; ++i) {
        // Integer division rounds down: height 200 with 3 rows puts the lines at 66 and 133.
        const std::int32_t y = (h * 2 * i + 1) / (2 * rows_);
        qor::fill_rect(canvas, {0, y, w, y + 1}, kGridColour);
    }
    for (int i = 1; i < columns_; ++i) {
        const auto x = static_cast<std::int32_t>((static_cast<double>(i) / columns_ - offset_) * scale_ + 0.5);
        if (x > 0 && x < w) qor::fill_rect(canvas, {x, 0, x + 1, h}, kGridColour);
    }
    if (centre_vertical_) qor::fill_rect(canvas, {(w + 1) / 2, 0, (w + 1) / 2 + 1, h}, kCentreColour);
    if (centre_horizontal_) qor::fill_rect(canvas, {0, (h + 1) / 2, w, (h + 1) / 2 + 1}, kCentreColour);

    const int n = static_cast<int>(points_.size());
    auto pixel = [this](int i) {
        const qor::PathPoint p = to_pixels(points_[static_cast<std::size_t>(i)]);
        return qor::Point{static_cast<std::int32_t>(std::lround(p.x)), static_cast<std::int32_t>(std::lround(p.y))};
    };
    const std::int32_t handle_width = qor::layout_width(handle_), handle_height = qor::layout_height(handle_);
    // The first 16 columns of the mask are the halo of a hovered point and the next 8 the dot. The
    // halo is painted before the lines, so they run over it. A mask too narrow for a part leaves
    // that part out.
    if (hover_kind_ == Hover::Point && hovered_ != kNone && hovered_ < n && handle_width >= 16) {
        const qor::Point p = pixel(hovered_);
        qor::draw_mask(canvas, qor::view_part(handle_, {0, 0, 16, std::min(handle_height, 16)}), p.x - 8, p.y - 8,
                       kHandleColour);
    }
    const std::uint32_t line = dimmed_ ? kDimmedLine : kLineColour;
    // A line's stroke reaches a pixel past its ends' columns at most: lines
    // beside the repainted part are left out.
    const float clip_left = static_cast<float>(clip.left) - 2.0f, clip_right = static_cast<float>(clip.right) + 2.0f;
    // While the pointer is held, here or on any other control, a line that
    // changed is not kept: its own cells might have to grow.
    const bool held = dragging_ || editor.capture() != nullptr;
    for (int i = 1; i < n; ++i) {
        const LineGeometry geometry = line_geometry(i);
        const float left = std::min(geometry.from.x, geometry.to.x), right = std::max(geometry.from.x, geometry.to.x);
        if (right >= clip_left && left <= clip_right) {
            // The slot belongs to the end point and not to its index, so adding or removing a
            // point leaves the cached cells of other lines usable.
            DrawnLine& drawn = lines_[point_lines_[static_cast<std::size_t>(i)]];
            qor::Rasterizer* cells = &drawn.cells;
            if (!drawn.valid || drawn.geometry != geometry) {
                if (held) {
                    // The line's own cells and geometry stay as they were, so a line that changed
                    // is stroked again at each paint until the pointer is released; the next paint
                    // then keeps it.
                    cells = &fresh_;
                } else {
                    drawn.geometry = geometry;
                    drawn.valid = true;
                }
                stroke(*cells, geometry);
            }
            cells->render(canvas, &clip, hover_kind_ == Hover::Segment && hovered_ == i ? kHoverColour : line);
        }
        // Points are sorted by x, so the lines after one that reaches the right edge lie outside
        // the view.
        if (geometry.to.x >= static_cast<float>(w)) break;
    }
    if (handle_width >= 24) {
        const qor::MaskView dot = qor::view_part(handle_, {16, 0, 24, std::min(handle_height, 8)});
        for (int i = 0; i < n; ++i) {
            const qor::Point p = pixel(i);
            // A dot reaches 4 pixels to each side of its point, so points just outside the edges
            // are still painted.
            if (p.x < -4 || p.x > w + 4) continue;
            qor::draw_mask(canvas, dot, p.x - 4, p.y - 4, hover_kind_ == Hover::Point && hovered_ == i ? kHoverColour : line);
        }
    }
}

} // namespace Morvane
