#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/gui/bitmap_font.h"
#include "framework/gui/images.h"
#include "framework/gui/scale.h"
#include "resources/skin_images.h"

namespace Morvane {

// The skin's images decoded from the module's resources at one zoom, masks
// and colour images alike, with the frames and label cells the widgets draw
// from. Every zoom's images are drawn at that zoom by the skin's painters
// when the library is built, never stretched. Frames, cells, columns and
// pixels are asked for in layout pixels; the views they give map a layout
// coordinate u of the image to device to_device(u), with their origin at
// their layout position in the image, so a frame is exactly the device rows
// (or columns) its layout edges round to.
class Skin {
public:
    static constexpr int kFirstId = 101;
    static constexpr int kLastId = 140;

    // Decodes every image of the skin table at the zoom (100 % unless
    // given); throws std::runtime_error when one is missing or does not
    // decode to its table size at that zoom.
    Skin() : Skin(qor::Scale{}) {}
    explicit Skin(qor::Scale scale);

    // The process's decoded skin at a zoom (100 % unless given), shared by
    // every editor at that zoom: decoding takes tens of milliseconds, so
    // only the first editor of a process at a zoom pays for it. It goes
    // when the last holder lets go (the plug-in instances keep it once they
    // have shown an editor).
    static std::shared_ptr<const Skin> shared();
    static std::shared_ptr<const Skin> shared(qor::Scale scale);

    qor::Scale scale() const { return scale_; }
    const qor::MaskImage& mask(int id) const;
    const qor::ColorImage& colour(int id) const;
    // Frame i of a mask strip, laid out as the skin table says.
    qor::MaskView frame(int id, int i) const;
    // The label cell of image 124 with this text and the cells after it.
    qor::MaskView label_cell(std::string_view text, int cells = 1) const;
    // The layout columns x .. x + w - 1 of a mask.
    qor::MaskView columns(int id, std::int32_t x, std::int32_t w) const;
    // The pixel of a colour image at layout (x, y) (the panel colour under a
    // widget that paints its own background); its top-left device pixel.
    std::uint32_t pixel(int id, std::int32_t x, std::int32_t y) const;

    // The font at the skin's zoom.
    const qor::BitmapFont& font;

private:
    static std::size_t slot(int id);
    void decode(const skin::SkinImage& image);
    qor::Scale scale_;
    std::array<qor::MaskImage, kLastId - kFirstId + 1> masks_;
    std::array<qor::ColorImage, kLastId - kFirstId + 1> colours_;
};

} // namespace Morvane
