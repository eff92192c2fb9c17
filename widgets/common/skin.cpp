/*
 * Turns the table of skin images into pixels for one zoom and answers lookups by id from them. The
 * constructor does all the decoding, spread over several threads, and either fills the slot of
 * each listed image but the font atlas or throws. After that the object is only read, through
 * const lookups. Editors get it through shared(), which keeps one weak reference per zoom. Part
 * lookups work in layout pixels and cut their view from a whole decoded mask.
 */
#include "widgets/common/skin.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <vector>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/gui/resources.h"
#include "framework/gui/toolkit_font.h"
#include "framework/gui/view_parts.h"
#include "resources/skin_images.h"

namespace Morvane {


std::size_t Skin::slot(int id) {
    if (id < kFirstId || id > kLastId) throw std::out_of_range("skin: no image " + std::to_string(id));
    return static_cast<std::size_t>(id - kFirstId);
}

Skin::Skin(qor::Scale scale) : font(qor::toolkit_font(scale)), scale_(scale) {
    // Decoding is most of the cost of opening the first editor of a process
    // at a zoom, and grows with its square: up to three helper threads take
    // the next image, largest first, as this one does.
    std::vector<const skin::SkinImage*> todo;
    for (const skin::SkinImage& image : skin::kSkinImages)
        if (image.id != skin::kFontAtlasImage) todo.push_back(&image);   // the font's own
    // Taking big images first leaves small ones for the end, so the threads finish at nearly the
    // same time.
    std::sort(todo.begin(), todo.end(), [](const skin::SkinImage* a, const skin::SkinImage* b) {
        return a->width * a->height > b->width * b->height;
    });
    // Each fetch-and-increment gives an index to one thread only. Decoding then needs no lock as
    // long as ids in the table are distinct, since each id writes its own slot.
    std::atomic<std::size_t> next{0};
    auto decode_the_next = [this, &todo, &next] {
        for (std::size_t i = next++; i < todo.size(); i = next++) decode(*todo[i]);
    };
    // hardware_concurrency() may return 0 when unknown; the clamp still gives one helper then, and
    // three from four cores up.
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
    std::vector<std::future<void>> running;
    for (unsigned i = 0; i < helpers; ++i) running.push_back(std::async(std::launch::async, decode_the_next));
    std::exception_ptr failure;
    try {
        decode_the_next();
    } catch (...) {
        failure = std::current_exception();
        next = todo.size();   // the helpers stop after their current image
    }
    for (std::future<void>& helper : running) {
        try {
            // get() waits for the helper and rethrows its exception; only the first failure is
            // kept, but every helper is waited for.
            helper.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void Skin::decode(const skin::SkinImage& image) {
    const auto png = qor::find_resource(skin::skin_resource_id(image.id, scale_), qor::ResourceType::Png);
    const auto width = static_cast<std::uint64_t>(scale_.to_device(image.width));
    const auto height = static_cast<std::uint64_t>(scale_.to_device(image.height));
    bool fits = false;
    if (image.kind == skin::ImageKind::Mask) {
        qor::MaskImage& m = masks_[slot(image.id)] = qor::decode_mask(png);
        m.scale = scale_;
        fits = m.width == width && m.height == height;
    } else {
        qor::ColorImage& c = colours_[slot(image.id)] = qor::decode_color(png);
        c.scale = scale_;
        fits = c.width == width && c.height == height;
    }
    if (!fits)
        throw std::runtime_error("skin: image " + std::to_string(image.id) + " at " + std::to_string(scale_.percent()) +
                                 " % is missing or has the wrong size");
}

std::shared_ptr<const Skin> Skin::shared() { return shared(qor::Scale{}); }

std::shared_ptr<const Skin> Skin::shared(qor::Scale scale) {
    static std::mutex mutex;
    static std::array<std::weak_ptr<const Skin>, qor::kScalePercents.size()> current;
    std::size_t zoom = 0;
    while (qor::kScalePercents[zoom] != scale.percent()) ++zoom;   // every Scale is one of them
    // Held while decoding too, so a second caller waits and then shares the result. If decoding
    // throws, the entry is unchanged and the next call tries again.
    std::lock_guard lock(mutex);
    std::shared_ptr<const Skin> skin = current[zoom].lock();
    if (!skin) current[zoom] = skin = std::make_shared<const Skin>(scale);
    return skin;
}

const qor::MaskImage& Skin::mask(int id) const { return masks_[slot(id)]; }
const qor::ColorImage& Skin::colour(int id) const { return colours_[slot(id)]; }

qor::MaskView Skin::frame(int id, int i) const {
    const skin::SkinImage* image = skin::find_skin_image(id);
    // Tested before mask(), so an id outside the table gives an empty view here instead of an
    // exception.
    if (!image || i < 0 || i >= image->frames) return {};
    const qor::MaskView whole = mask(id).view();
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
        // The width runs from the first cell's left edge to the last one's right edge, gaps
        // included: cells at 10 (20 wide) and 34 (18 wide) give 34 + 18 - 10 = 42. It stops at the
        // table's end.
        for (std::size_t j = i; j < i + static_cast<std::size_t>(cells) && j < skin::kToggleLabels.size(); ++j)
            width = skin::kToggleLabels[j].x + skin::kToggleLabels[j].width - skin::kToggleLabels[i].x;
        return columns(124, skin::kToggleLabels[i].x, width);
    }
    return {};
}

std::uint32_t Skin::pixel(int id, std::int32_t x, std::int32_t y) const {
    // (x, y) is a layout pixel: its top-left device pixel at the image's zoom.
    const qor::ColorImage& c = colour(id);
    // Negatives must go before the unsigned casts below; outside the image the result is 0.
    if (x < 0 || y < 0) return 0;
    const auto dx = static_cast<std::uint64_t>(c.scale.to_device(x)), dy = static_cast<std::uint64_t>(c.scale.to_device(y));
    if (dx >= c.width || dy >= c.height) return 0;
    return c.pixels[static_cast<std::size_t>(dy) * c.width + static_cast<std::size_t>(dx)];
}

} // namespace Morvane
