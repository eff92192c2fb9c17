#include "widgets/common/skin.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>
#include <stdexcept>
#include <string>

#include "framework/gui/resources.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/view_parts.h"
#include "resources/skin_images.h"

namespace Morvane {


std::size_t Skin::slot(int id) {
    if (id < kFirstId || id > kLastId) throw std::out_of_range("skin: no image " + std::to_string(id));
    return static_cast<std::size_t>(id - kFirstId);
}

Skin::Skin() : font(qor::toolkit_font()) {
    // Decoding is most of the cost of opening the first editor of a process:
    // a helper thread takes every other image, largest first, while this one
    // takes the rest.
    std::vector<const skin::SkinImage*> todo;
    for (const skin::SkinImage& image : skin::kSkinImages)
        if (image.id != skin::kFontAtlasImage) todo.push_back(&image);   // the font's own
    std::sort(todo.begin(), todo.end(), [](const skin::SkinImage* a, const skin::SkinImage* b) {
        return a->width * a->height > b->width * b->height;
    });
    auto decode_every_other = [this, &todo](std::size_t first) {
        for (std::size_t i = first; i < todo.size(); i += 2) decode(*todo[i]);
    };
    auto helper = std::async(std::launch::async, decode_every_other, 1);
    decode_every_other(0);
    helper.get();   // rethrows what the helper threw
}

void Skin::decode(const skin::SkinImage& image) {
    const auto png = qor::find_resource(image.id, qor::ResourceType::Png);
    bool fits = false;
    if (image.kind == skin::ImageKind::Mask) {
        qor::MaskImage& m = masks_[slot(image.id)] = qor::decode_mask(png);
        fits = m.width == static_cast<std::uint64_t>(image.width) && m.height == static_cast<std::uint64_t>(image.height);
    } else {
        qor::ColorImage& c = colours_[slot(image.id)] = qor::decode_color(png);
        fits = c.width == static_cast<std::uint64_t>(image.width) && c.height == static_cast<std::uint64_t>(image.height);
    }
    if (!fits) throw std::runtime_error("skin: image " + std::to_string(image.id) + " is missing or has the wrong size");
}

std::shared_ptr<const Skin> Skin::shared() {
    static std::mutex mutex;
    static std::weak_ptr<const Skin> current;
    std::lock_guard lock(mutex);
    std::shared_ptr<const Skin> skin = current.lock();
    if (!skin) current = skin = std::make_shared<const Skin>();
    return skin;
}

const qor::MaskImage& Skin::mask(int id) const { return masks_[slot(id)]; }
const qor::ColorImage& Skin::colour(int id) const { return colours_[slot(id)]; }

qor::MaskView Skin::frame(int id, int i) const {
    const skin::SkinImage* image = skin::find_skin_image(id);
    const qor::MaskView whole = mask(id).view();
    if (!image || i < 0 || i >= image->frames) return {};
    // The table's sizes are layout pixels; the parts round as the whole does.
    const std::int32_t w = image->frame_width(), h = image->frame_height();
    if (image->layout == skin::FrameLayout::SideBySide) return qor::view_part(whole, {i * w, 0, (i + 1) * w, h});
    return qor::view_part(whole, {0, i * h, w, (i + 1) * h});
}

qor::MaskView Skin::columns(int id, std::int32_t x, std::int32_t w) const {
    const qor::MaskView whole = mask(id).view();
    if (x < 0 || w <= 0 || x + w > qor::layout_width(whole)) return {};
    return qor::view_part(whole, {x, 0, x + w, qor::layout_height(whole)});
}

qor::MaskView Skin::label_cell(std::string_view text, int cells) const {
    for (std::size_t i = 0; i < skin::kToggleLabels.size(); ++i) {
        if (skin::kToggleLabels[i].text != text) continue;
        std::int32_t width = 0;
        for (std::size_t j = i; j < i + static_cast<std::size_t>(cells) && j < skin::kToggleLabels.size(); ++j)
            width = skin::kToggleLabels[j].x + skin::kToggleLabels[j].width - skin::kToggleLabels[i].x;
        return columns(124, skin::kToggleLabels[i].x, width);
    }
    return {};
}

std::uint32_t Skin::pixel(int id, std::int32_t x, std::int32_t y) const {
    // (x, y) is a layout pixel: its top-left device pixel at the image's zoom.
    const qor::ColorImage& c = colour(id);
    if (x < 0 || y < 0) return 0;
    const auto dx = static_cast<std::uint64_t>(c.scale.to_device(x)), dy = static_cast<std::uint64_t>(c.scale.to_device(y));
    if (dx >= c.width || dy >= c.height) return 0;
    return c.pixels[static_cast<std::size_t>(dy) * c.width + static_cast<std::size_t>(dx)];
}

} // namespace Morvane
