#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/editor.h"
#include "widgets/common/widget_container.h"

namespace gallery {

// A tall offscreen editor on which widgets and images are laid out in rows,
// each with a caption under it, under section titles. Widgets are real
// controls in a real control tree, painted by the window as in the editor.
class Sheet {
public:
    static constexpr std::int32_t kWidth = 1400;
    static constexpr std::int32_t kMaxHeight = 7000;
    static constexpr std::int32_t kMargin = 24;
    static constexpr std::int32_t kGap = 20;         // between cells of a row
    static constexpr std::int32_t kCaption = 30;     // room for two caption lines under a cell
    static constexpr std::int32_t kTitle = 34;       // a section title's band

    explicit Sheet(const qor::BitmapFont& font);

    // Starts a new section on a new row.
    void section(std::string title);
    // Moves to a new row within the section.
    void new_row();

    // Makes a control (built at (0, 0)), places it in the next cell and
    // gives it a caption; the caption may hold one line break.
    template <class Widget, class... Args>
    Widget& make(std::string caption, Args&&... args) {
        auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
        Widget& w = *widget;
        place(w, std::move(caption), std::move(widget));
        return w;
    }

    // Makes a control inside a container the sheet made (at the control's
    // own position in it).
    template <class Widget, class... Args>
    Widget& make_in(qor::WidgetContainer& parent, Args&&... args) {
        auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
        Widget& w = *widget;
        parent.add(w);
        controls_.push_back(std::move(widget));
        return w;
    }

    // A cell of the given size for something drawn straight onto the sheet
    // after the controls: draw gets the canvas and the cell's top-left corner.
    using Drawing = std::function<void(const qor::Canvas&, qor::Point)>;
    void reserve(std::int32_t width, std::int32_t height, std::string caption, Drawing draw);

    // Paints the controls, the drawings, the titles and the captions.
    void paint();
    qor::Canvas canvas() { return editor.canvas(); }
    // The height used so far (the picture is cropped to it).
    std::int32_t used_height() const { return y_ + row_height_ + kCaption + kMargin; }
    bool write_png(const std::string& path);

    qor::Editor editor{kWidth, kMaxHeight};

private:
    struct Label {
        qor::Point at;
        std::string text;
        bool title;
        std::int32_t width;   // of the cell, to centre the caption under it
    };
    qor::Point next_cell(std::int32_t width, std::int32_t height);
    void place(qor::Control& control, std::string caption, std::unique_ptr<qor::Control> owner);

    const qor::BitmapFont& font_;
    Morvane::WidgetContainer root_{editor, 0, 0, kWidth, kMaxHeight};
    std::vector<std::unique_ptr<qor::Control>> controls_;
    std::vector<Label> labels_;
    std::vector<std::pair<qor::Point, Drawing>> drawings_;
    std::int32_t x_ = kMargin;
    std::int32_t y_ = kMargin;
    std::int32_t row_height_ = 0;
};

} // namespace gallery
