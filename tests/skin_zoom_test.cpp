// The skin at every zoom: 100 % is the skin as it has always been drawn,
// every zoom's images are embedded at their device size, frames and label
// cells lie on the device edges the rounding rule gives, a zoomed image is
// the same picture as at 100 %, and straight edges stay whole pixels.
#include "editor/layout_table.h"
#include "framework/gui/scale.h"
#include "resources/skin_images.h"
#include "widgets/common/palette.h"
#include "widgets/common/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Morvane::Skin;
using Morvane::skin::FrameLayout;
using Morvane::skin::ImageKind;
using Morvane::skin::kSkinImages;
using Morvane::skin::SkinImage;
namespace lay = Morvane::layout;

std::vector<qor::Scale> every_zoom() {
    std::vector<qor::Scale> zooms;
    for (std::int32_t p : qor::kScalePercents) zooms.push_back(*qor::Scale::exactly(p));
    return zooms;
}

// Every zoom's skin, decoded once for the whole suite.
const Skin& skin_at(qor::Scale scale) {
    static std::map<std::int32_t, std::unique_ptr<Skin>> skins;
    std::unique_ptr<Skin>& skin = skins[scale.percent()];
    if (!skin) skin = std::make_unique<Skin>(scale);
    return *skin;
}

std::string name_of(const SkinImage& image, qor::Scale scale) {
    return "image " + std::to_string(image.id) + " at " + std::to_string(scale.percent()) + " %";
}

// Channel c (0 blue, 1 green, 2 red; masks have one) of pixel (x, y).
int channel(const Skin& skin, const SkinImage& image, int x, int y, int c) {
    if (image.kind == ImageKind::Mask) {
        const qor::MaskImage& m = skin.mask(image.id);
        return m.bytes[static_cast<std::size_t>(y) * m.width + static_cast<std::size_t>(x)];
    }
    const qor::ColorImage& ci = skin.colour(image.id);
    return (ci.pixels[static_cast<std::size_t>(y) * ci.width + static_cast<std::size_t>(x)] >> (8 * c)) & 0xFF;
}

// FNV-1a over the decoded pixels: a mask's bytes, a colour image's 0xFFRRGGBB words.
std::uint64_t pixel_hash(const Skin& skin, const SkinImage& image) {
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    if (image.kind == ImageKind::Mask) {
        for (std::uint8_t b : skin.mask(image.id).bytes) add(b);
    } else {
        for (std::uint32_t p : skin.colour(image.id).pixels)
            for (int shift = 0; shift < 32; shift += 8) add(static_cast<std::uint8_t>(p >> shift));
    }
    return h;
}

// The decoded pixels of today's skin, as it has been drawn at 100 % since
// before the skin had zooms.
const std::map<int, std::uint64_t> kSkinAtHundredPercent = {
    {101, 0x2ffd941f87df7364ull},
    {102, 0xa1260ffceaf21318ull},
    {103, 0x4379558b00aa4a71ull},
    {104, 0x0fb561f036b69202ull},
    {105, 0xad6981366edf12c7ull},
    {106, 0x83c7132548d9780cull},
    {107, 0x8d8db8ba7a8a66f1ull},
    {109, 0x6d5c8af8e3621cafull},
    {110, 0x1e3d6750730c77c3ull},
    {111, 0x148f9e3f422a525eull},
    {112, 0x7f4ef7a990ecd6b5ull},
    {113, 0x648b122f0c9646afull},
    {114, 0xcd5f8b4e0e381973ull},
    {115, 0xdd19e26b99efd440ull},
    {116, 0xefb5c11774fb6fbbull},
    {117, 0xa4ccc37292c19481ull},
    {118, 0xf98bb444e4b67031ull},
    {119, 0xc366b549a359578dull},
    {120, 0x2d9fefe9420860b5ull},
    {121, 0xe43cd29fa303ca98ull},
    {122, 0xceac1b217ee70812ull},
    {123, 0x91366964c4381211ull},
    {124, 0x0d1077af3d07cdf7ull},
    {125, 0x76da91a15c6955e1ull},
    {126, 0xc5563b5ed3091a22ull},
    {127, 0x73cb09cfb28e497bull},
    {128, 0x54695f753ae4a21cull},
    {129, 0x5ac1d9facf9c5b83ull},
    {130, 0x6a68d14a379708d4ull},
    {131, 0x5334bad5894c89b5ull},
    {132, 0xe07577483bbdc3cdull},
    {133, 0x3be787e121144307ull},
    {134, 0xc19f8a5330b4b590ull},
    {135, 0x82bb83b37f51feb9ull},
    {136, 0x6ad0a07c5fe8d215ull},
    {138, 0xd132ecb047f57726ull},
    {139, 0xaa96d360902de213ull},
    {140, 0xee041e197828bccdull},
};

TEST(SkinZoom, HundredPercentIsTheSkinAsItWasDrawn) {
    const Skin& skin = skin_at(qor::Scale{});
    for (const SkinImage& image : kSkinImages) {
        if (image.id == Morvane::skin::kFontAtlasImage) continue;
        SCOPED_TRACE(name_of(image, skin.scale()));
        const auto today = kSkinAtHundredPercent.find(image.id);
        ASSERT_NE(today, kSkinAtHundredPercent.end());
        EXPECT_EQ(pixel_hash(skin, image), today->second);
    }
}

TEST(SkinZoom, EveryImageIsEmbeddedAtItsDeviceSize) {
    for (const qor::Scale scale : every_zoom()) {
        const Skin& skin = skin_at(scale);   // throws when an image is missing or of another size
        EXPECT_EQ(skin.scale(), scale);
        EXPECT_EQ(skin.font.scale(), scale);
        for (const SkinImage& image : kSkinImages) {
            if (image.id == Morvane::skin::kFontAtlasImage) continue;
            SCOPED_TRACE(name_of(image, scale));
            const auto width = static_cast<std::uint64_t>(scale.to_device(image.width));
            const auto height = static_cast<std::uint64_t>(scale.to_device(image.height));
            if (image.kind == ImageKind::Mask) {
                EXPECT_EQ(skin.mask(image.id).width, width);
                EXPECT_EQ(skin.mask(image.id).height, height);
                EXPECT_EQ(skin.mask(image.id).scale, scale);
            } else {
                EXPECT_EQ(skin.colour(image.id).width, width);
                EXPECT_EQ(skin.colour(image.id).height, height);
                EXPECT_EQ(skin.colour(image.id).scale, scale);
            }
        }
    }
}

// Editors at one zoom share one skin, made once even when they open at
// the same moment on different threads; another zoom has its own.
TEST(SkinZoom, EachZoomHasOneSharedSkin) {
    const qor::Scale zoom = *qor::Scale::exactly(250);
    std::array<std::shared_ptr<const Skin>, 4> asked;
    std::vector<std::thread> threads;
    for (std::shared_ptr<const Skin>& skin : asked) threads.emplace_back([&skin, zoom] { skin = Skin::shared(zoom); });
    for (std::thread& t : threads) t.join();
    for (const std::shared_ptr<const Skin>& skin : asked) EXPECT_EQ(skin, asked[0]);
    EXPECT_EQ(asked[0]->scale(), zoom);
    EXPECT_EQ(Skin::shared(zoom), asked[0]);
    const std::shared_ptr<const Skin> hundred = Skin::shared();
    EXPECT_EQ(hundred->scale(), qor::Scale{});
    EXPECT_EQ(Skin::shared(qor::Scale{}), hundred);
    EXPECT_NE(hundred, asked[0]);
}

// A view must start on the device pixel of its layout position, span to
// the device edge of its layout end, and say where it lies.
void expect_view(const qor::MaskView& view, const qor::MaskImage& whole, const qor::Rect& layout) {
    const qor::Scale s = whole.scale;
    EXPECT_EQ(view.bytes, whole.bytes.data() + static_cast<std::size_t>(s.to_device(layout.top)) * whole.width +
                              static_cast<std::size_t>(s.to_device(layout.left)));
    EXPECT_EQ(view.width, s.to_device(layout.right) - s.to_device(layout.left));
    EXPECT_EQ(view.height, s.to_device(layout.bottom) - s.to_device(layout.top));
    EXPECT_EQ(view.stride, static_cast<std::int32_t>(whole.width));
    EXPECT_EQ(view.scale, s);
    EXPECT_EQ(view.origin, (qor::Point{layout.left, layout.top}));
}

TEST(SkinZoom, FramesAndCellsLieOnTheirDeviceEdges) {
    for (const qor::Scale scale : every_zoom()) {
        const Skin& skin = skin_at(scale);
        for (const SkinImage& image : kSkinImages) {
            if (image.kind != ImageKind::Mask || image.id == Morvane::skin::kFontAtlasImage) continue;
            SCOPED_TRACE(name_of(image, scale));
            const qor::MaskImage& whole = skin.mask(image.id);
            const int w = image.frame_width(), h = image.frame_height();
            for (int i = 0; i < image.frames; ++i) {
                SCOPED_TRACE("frame " + std::to_string(i));
                const bool across = image.layout == FrameLayout::SideBySide;
                expect_view(skin.frame(image.id, i), whole,
                            across ? qor::Rect{i * w, 0, (i + 1) * w, h} : qor::Rect{0, i * h, w, (i + 1) * h});
            }
            EXPECT_EQ(skin.frame(image.id, image.frames).bytes, nullptr);
            EXPECT_EQ(skin.columns(image.id, image.width - 3, 4).bytes, nullptr);
        }
        for (const Morvane::skin::LabelCell& cell : Morvane::skin::kToggleLabels) {
            SCOPED_TRACE(std::string(cell.text) + " at " + std::to_string(scale.percent()) + " %");
            expect_view(skin.label_cell(cell.text), skin.mask(124), {cell.x, 0, cell.x + cell.width, 21});
        }
        // Two neighbouring cells of a switch: from the first's left edge to the second's right.
        expect_view(skin.label_cell("TRI", 2), skin.mask(124), {254, 0, 310, 21});
        // A colour image's pixel at a layout position is its block's top-left device pixel.
        const qor::ColorImage& window = skin.colour(101);
        for (const qor::Point p : {qor::Point{0, 0}, qor::Point{523, 337}, qor::Point{1045, 673}})
            EXPECT_EQ(skin.pixel(101, p.x, p.y),
                      window.pixels[static_cast<std::size_t>(scale.to_device(p.y)) * window.width +
                                    static_cast<std::size_t>(scale.to_device(p.x))]);
        EXPECT_EQ(skin.pixel(101, 1046, 0), 0u);
        EXPECT_EQ(skin.pixel(101, 0, 674), 0u);
    }
}

// The mean difference per channel (of 255) between the 100 % image and the
// 200 % one reduced to half its size (each 2 x 2 block averaged), over a
// layout rectangle of the image.
double half_size_difference(const SkinImage& image, const qor::Rect& r) {
    const Skin& full = skin_at(qor::Scale{});
    const Skin& twice = skin_at(*qor::Scale::exactly(200));
    const int channels = image.kind == ImageKind::Mask ? 1 : 3;
    double total = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < channels; ++c) {
                const int sum = channel(twice, image, 2 * x, 2 * y, c) + channel(twice, image, 2 * x + 1, 2 * y, c) +
                                channel(twice, image, 2 * x, 2 * y + 1, c) + channel(twice, image, 2 * x + 1, 2 * y + 1, c);
                total += std::abs((sum + 2) / 4 - channel(full, image, x, y, c));
            }
    return total / (static_cast<double>(r.width()) * r.height() * channels);
}

// Reduced to half its size, the 200 % image is the 100 % picture: the same
// shapes at the same places. They differ only where an antialiased edge
// falls differently on the finer pixels (its coverage at 100 % is the
// average of four at 200 % only for a straight edge on whole pixels), a few
// levels on average, and where there is text: the font is rasterised and
// hinted afresh at each size, so its stems land on other pixels. So every
// 16 x 16 tile of a picture without text must stay within 8 levels (the
// pictures measure at most 7; a shape one layout pixel off, missing, or
// drawn at another size gives tens), a tile with words within 32 (they
// measure up to 26, the glyphs' share); and a label strip is judged label
// by label: the same ink within 10 % (measured 4 %), its centre within a
// layout pixel (measured 0.8: the 100 % text's half-pixel centring rounds
// away at 200 %).
TEST(SkinZoom, HalfOfTwoHundredPercentIsTheHundredPercentPicture) {
    const std::map<int, double> with_words = {{101, 32}, {109, 32}, {113, 32}, {130, 32}, {133, 32},
                                              {134, 32}, {138, 32}, {139, 32}};
    const std::vector<int> label_strips = {104, 105, 106, 124, 136};
    for (const SkinImage& image : kSkinImages) {
        if (image.id == Morvane::skin::kFontAtlasImage ||
            std::find(label_strips.begin(), label_strips.end(), image.id) != label_strips.end())
            continue;
        SCOPED_TRACE(name_of(image, *qor::Scale::exactly(200)));
        const auto words = with_words.find(image.id);
        const double tolerance = words == with_words.end() ? 8.0 : words->second;
        for (int y = 0; y < image.height; y += 16)
            for (int x = 0; x < image.width; x += 16)
                EXPECT_LE(half_size_difference(image, {x, y, std::min(image.width, x + 16), std::min(image.height, y + 16)}),
                          tolerance)
                    << "tile at " << x << ", " << y;
    }

    const Skin& full = skin_at(qor::Scale{});
    const Skin& twice = skin_at(*qor::Scale::exactly(200));
    for (int id : label_strips) {
        const SkinImage& image = *Morvane::skin::find_skin_image(id);
        std::vector<qor::Rect> labels;
        if (id == 124) {
            for (const Morvane::skin::LabelCell& cell : Morvane::skin::kToggleLabels)
                labels.push_back({cell.x, 0, cell.x + cell.width, image.height});
        } else {
            const int w = image.frame_width(), h = image.frame_height();
            for (int i = 0; i < image.frames; ++i)
                labels.push_back(image.layout == FrameLayout::SideBySide ? qor::Rect{i * w, 0, (i + 1) * w, h}
                                                                         : qor::Rect{0, i * h, w, (i + 1) * h});
        }
        for (const qor::Rect& label : labels) {
            SCOPED_TRACE("image " + std::to_string(id) + ", label at " + std::to_string(label.left) + ", " +
                         std::to_string(label.top));
            // Ink and its centre in layout pixels, at 100 % and at 200 %.
            auto measure = [&](const Skin& skin) {
                const int k = skin.scale().to_device(1);
                double ink = 0, x = 0, y = 0;
                for (int dy = k * label.top; dy < k * label.bottom; ++dy)
                    for (int dx = k * label.left; dx < k * label.right; ++dx) {
                        const double v = channel(skin, image, dx, dy, 0) / static_cast<double>(k * k);
                        ink += v;
                        x += v * (dx + 0.5) / k;
                        y += v * (dy + 0.5) / k;
                    }
                return std::array<double, 3>{ink, x / ink, y / ink};
            };
            const auto at_100 = measure(full), at_200 = measure(twice);
            EXPECT_NEAR(at_200[0] / at_100[0], 1.0, 0.1);
            EXPECT_NEAR(at_200[1], at_100[1], 1.0);
            EXPECT_NEAR(at_200[2], at_100[2], 1.0);
        }
    }
}

// Straight edges stay whole device pixels at every zoom: the outline of
// every plate of the backgrounds, where its sides run straight, covers
// exactly the device pixels of its layout pixel in exactly its colour (no
// partial pixel, as at 100 %), and so does a raised plate's lit top line,
// a one-pixel hairline that is two device pixels at 200 %; beside a raised
// plate the base shows up to the edge.
TEST(SkinZoom, PlateEdgesStayWholePixels) {
    const struct {
        lay::Container container;
        int image;
        int top;   // the container's first row in the image
    } backgrounds[] = {{lay::Container::Root, 101, 0},          {lay::Container::SynthPage, 133, 0},
                       {lay::Container::EffectsPage, 133, 280}, {lay::Container::AdsrPanel, 109, 0},
                       {lay::Container::MsegPanel, 109, 278},   {lay::Container::LfoPanel, 109, 556},
                       {lay::Container::XlfoPanel, 109, 834},   {lay::Container::XformPanel, 109, 1112},
                       {lay::Container::WaveEditor, 130, 0}};
    const Skin& full = skin_at(qor::Scale{});
    for (const qor::Scale scale : every_zoom()) {
        const Skin& skin = skin_at(scale);
        for (const auto& background : backgrounds) {
            for (const lay::Section& section : lay::sections()) {
                if (section.container != background.container) continue;
                const qor::Rect r{section.rect.left, section.rect.top + background.top, section.rect.right,
                                  section.rect.bottom + background.top};
                SCOPED_TRACE("plate \"" + std::string(section.title) + "\" at " + std::to_string(r.left) + ", " +
                             std::to_string(r.top) + " of image " + std::to_string(background.image) + " at " +
                             std::to_string(scale.percent()) + " %");
                const int mid_x = (r.left + r.right) / 2, mid_y = (r.top + r.bottom) / 2;
                std::vector<qor::Point> whole = {{r.left, mid_y}, {r.right - 1, mid_y}, {mid_x, r.top}};
                if (section.plate == lay::Plate::Raised)
                    whole.insert(whole.end(), {{mid_x, r.top + 1}, {r.left - 1, mid_y}, {r.right, mid_y}});
                for (const qor::Point p : whole) {
                    const std::uint32_t expected = full.pixel(background.image, p.x, p.y);
                    const qor::ColorImage& image = skin.colour(background.image);
                    for (int y = scale.to_device(p.y); y < scale.to_device(p.y + 1); ++y)
                        for (int x = scale.to_device(p.x); x < scale.to_device(p.x + 1); ++x)
                            ASSERT_EQ(image.pixels[static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)],
                                      expected)
                                << "layout pixel " << p.x << ", " << p.y << ", device pixel " << x << ", " << y;
                }
            }
        }
    }
}

// The pan track and the balance handle are copied as opaque grey (the
// pan bar blended by the track's grey): at every zoom their box must take
// on the plate's grey row by row, and the pan groove must light the bar.
TEST(SkinZoom, OpaqueGreyMasksBlendIntoTheirPlateAtEveryZoom) {
    constexpr std::uint32_t kAccent = Morvane::palette::kAccent;
    for (const qor::Scale scale : every_zoom()) {
        SCOPED_TRACE(std::to_string(scale.percent()) + " %");
        const Skin& skin = skin_at(scale);
        // The pan bar over the window background: around the groove the
        // blend gives back the track's own grey.
        const qor::MaskImage& track = skin.mask(114);
        const qor::ColorImage& window = skin.colour(101);
        const lay::ControlPlace* pan = lay::find_control(158);
        ASSERT_NE(pan, nullptr);
        auto blended = [&](int x, int y) {
            const std::uint32_t p = window.pixels[static_cast<std::size_t>(scale.to_device(pan->rect.top) + y) * window.width +
                                                  static_cast<std::size_t>(scale.to_device(pan->rect.left) + x)];
            const int m = track.bytes[static_cast<std::size_t>(y) * track.width + static_cast<std::size_t>(x)];
            std::array<int, 3> out{};
            for (int i = 0; i < 3; ++i) {
                const int shift = 16 - 8 * i;
                out[static_cast<std::size_t>(i)] =
                    (static_cast<int>((p >> shift) & 0xFF) * (255 - m) + static_cast<int>((kAccent >> shift) & 0xFF) * m) / 255;
            }
            return out;
        };
        // Where the mask and the control's device rows differ by one, the
        // widget shows the smaller.
        const qor::Rect shown = scale.to_device(pan->rect);
        const int w = std::min(static_cast<int>(track.width), shown.width());
        const int h = std::min(static_cast<int>(track.height), shown.height());
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {scale.to_device(60), scale.to_device(4)}}) {
            const int grey = track.bytes[static_cast<std::size_t>(y) * track.width + static_cast<std::size_t>(x)];
            for (int c : blended(x, y)) EXPECT_NEAR(c, grey, 3) << "pan track at " << x << ", " << y;
        }
        const auto lit = blended(scale.to_device(30), scale.to_device(11));
        EXPECT_GT(lit[1], lit[0] + 40);
        EXPECT_GT(lit[2], lit[0] + 40);

        // The balance handle's corners against the plate a few columns left
        // of it, at the same device rows.
        const qor::MaskImage& handle = skin.mask(122);
        const qor::ColorImage& page = skin.colour(133);
        const lay::ControlPlace* balance = lay::find_control(67);
        ASSERT_NE(balance, nullptr);
        const int top = scale.to_device(balance->rect.top + 2);   // the widget draws it two rows down
        const int rows = std::min(static_cast<int>(handle.height), scale.to_device(balance->rect.top + 2 + 16) - top);
        for (int y : {0, rows - 1}) {
            const std::uint32_t p = page.pixels[static_cast<std::size_t>(top + y) * page.width +
                                                static_cast<std::size_t>(scale.to_device(balance->rect.left - 8))];
            const double luminance = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
            for (int x : {0, static_cast<int>(handle.width) - 1})
                EXPECT_NEAR(handle.bytes[static_cast<std::size_t>(y) * handle.width + static_cast<std::size_t>(x)],
                            luminance, 8.0)
                    << "balance handle at " << x << ", " << y;
        }
    }
}

} // namespace
