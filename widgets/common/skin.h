#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/images.h"
#include "resources/skin_images.h"

namespace Morvane {

// The skin's images decoded from the module's resources, masks and colour
// images alike, with the frames and label cells the widgets draw from.
class Skin {
public:
    static constexpr int kFirstId = 101;
    static constexpr int kLastId = 140;

    // Decodes every image of the skin table; throws std::runtime_error when
    // one is missing or does not decode to its table size.
    Skin();

    // The process's decoded skin, shared by every editor: decoding takes
    // tens of milliseconds, so only the first editor of a process pays for
    // it. It goes when the last holder lets go (the plug-in instances keep
    // it once they have shown an editor).
    static std::shared_ptr<const Skin> shared();

    const qor::MaskImage& mask(int id) const;
    const qor::ColorImage& colour(int id) const;
    // Frame i of a mask strip, laid out as the skin table says.
    qor::MaskView frame(int id, int i) const;
    // The label cell of image 124 with this text and the cells after it.
    qor::MaskView label_cell(std::string_view text, int cells = 1) const;
    // The columns x .. x + w - 1 of a mask.
    qor::MaskView columns(int id, std::int32_t x, std::int32_t w) const;
    // A pixel of a colour image (the panel colour under a widget that paints its own background).
    std::uint32_t pixel(int id, std::int32_t x, std::int32_t y) const;

    const qor::BitmapFont& font;

private:
    static std::size_t slot(int id);
    void decode(const skin::SkinImage& image);
    std::array<qor::MaskImage, kLastId - kFirstId + 1> masks_;
    std::array<qor::ColorImage, kLastId - kFirstId + 1> colours_;
};

} // namespace Morvane
