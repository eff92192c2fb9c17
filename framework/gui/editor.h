#pragma once

#include "framework/gui/tooltip.h"
#include "framework/gui/window.h"

namespace qor {

// The base of a plug-in's editor: the window, and the one tooltip its
// controls share.
class Editor : public Window {
public:
    Editor(std::uint32_t width, std::uint32_t height, Scale scale = {}) : Window(width, height, scale) {}
    virtual ~Editor() = default;

    Tooltip tooltip{*this};
};

} // namespace qor
