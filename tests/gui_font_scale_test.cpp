// The bitmap font at every zoom: each is rasterised at its own size, so its
// metrics scale and its stems stay crisp (never a stretched 100 % bitmap).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/gui/font_resources.h"
#include "framework/gui/toolkit_font.h"

namespace {

using qor::Scale;

std::vector<Scale> every_zoom() {
    std::vector<Scale> zooms;
    for (std::int32_t p : qor::kScalePercents) zooms.push_back(*Scale::exactly(p));
    return zooms;
}

std::string name_of(Scale s) { return std::to_string(s.percent()) + " %"; }

// The line metrics and atlas size a description states (its common block).
struct Common {
    int line_height = 0, base = 0, width = 0, height = 0;
};

Common common_of(std::span<const std::uint8_t> fnt) {
    const auto u16 = [&](std::size_t at) { return fnt[at] | fnt[at + 1] << 8; };
    for (std::size_t pos = 4; pos + 5 <= fnt.size();) {
        const int type = fnt[pos];
        const std::size_t size = static_cast<std::size_t>(u16(pos + 1) | u16(pos + 3) << 16);
        pos += 5;
        if (type == 2 && size >= 8 && pos + 8 <= fnt.size()) return {u16(pos), u16(pos + 2), u16(pos + 4), u16(pos + 6)};
        pos += size;
    }
    ADD_FAILURE() << "no common block";
    return {};
}

int advance(const qor::BitmapFont& font, std::string_view text) {
    int sum = 0;
    for (unsigned char c : text) sum += font.find(c)->x_advance;
    return sum;
}

// A glyph's coverage as a plain image.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<int> v;
    int at(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height ? 0 : v[y * width + x]; }
};

Bitmap bitmap_of(const qor::Glyph& g) {
    Bitmap b{static_cast<int>(g.width), static_cast<int>(g.height), {}};
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) b.v.push_back(g.pixels[y * g.stride + x]);
    return b;
}

// What stretching a bitmap would give: 2x bilinear, pixel centres aligned,
// nothing outside it.
Bitmap bilinear_2x(const Bitmap& src) {
    Bitmap out{src.width * 2 + 2, src.height * 2 + 2, {}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const double sx = (x - 1 + 0.5) / 2 - 0.5, sy = (y - 1 + 0.5) / 2 - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const double top = src.at(x0, y0) * (1 - fx) + src.at(x0 + 1, y0) * fx;
            const double bottom = src.at(x0, y0 + 1) * (1 - fx) + src.at(x0 + 1, y0 + 1) * fx;
            out.v.push_back(static_cast<int>(std::lround(top * (1 - fy) + bottom * fy)));
        }
    return out;
}

// Across the leftmost vertical stem (rows of the glyph's top third, clear of
// crossbars): a crisp stem covers at least one whole column and has at most
// one partially covered pixel at each edge. Returns the share of partially
// covered pixels across the stem, or a negative value when a row fails.
double stem_partial_share(const Bitmap& b) {
    int ink = 0, partial = 0;
    bool crisp = true;
    int first_row = 0;
    while (first_row < b.height && std::all_of(b.v.begin() + first_row * b.width, b.v.begin() + (first_row + 1) * b.width,
                                               [](int v) { return v == 0; }))
        ++first_row;
    int last_row = b.height - 1;
    while (last_row > first_row && std::all_of(b.v.begin() + last_row * b.width, b.v.begin() + (last_row + 1) * b.width,
                                               [](int v) { return v == 0; }))
        --last_row;
    for (int y = first_row; y <= first_row + (last_row - first_row + 1) / 3; ++y) {
        int x = 0;
        while (x < b.width && b.at(x, y) == 0) ++x;
        int row_partial = 0, row_full = 0;
        for (; x < b.width && b.at(x, y) > 0; ++x) {
            ++ink;
            (b.at(x, y) == 255 ? row_full : row_partial)++;
        }
        crisp = crisp && row_full > 0 && row_partial <= 2;
        partial += row_partial;
    }
    return crisp && ink > 0 ? static_cast<double>(partial) / ink : -1.0;
}

TEST(FontScale, EveryZoomsFontHoldsEveryLatin1GlyphAndItsLineMetrics) {
    for (Scale s : every_zoom()) {
        SCOPED_TRACE(name_of(s));
        const qor::FontResources ids = qor::font_resources(s);
        EXPECT_EQ(ids.percent, s.percent());
        const qor::BitmapFont& font = qor::toolkit_font(s);
        EXPECT_EQ(font.scale(), s);
        EXPECT_EQ(&qor::toolkit_font(s), &font);
        EXPECT_EQ(font.size(), 191u);
        for (std::uint32_t c = 32; c <= 255; ++c) {
            const bool latin1 = c <= 126 || c >= 160;
            EXPECT_EQ(font.find(c) != nullptr, latin1) << c;
        }
        // Line height and baseline land where the layout's edges do.
        const Common common = common_of(qor::find_resource(ids.description, qor::ResourceType::Data));
        EXPECT_EQ(common.line_height, s.to_device(15));
        EXPECT_EQ(common.base, s.to_device(12));
        EXPECT_EQ(font.atlas().width, static_cast<std::uint64_t>(common.width));
        EXPECT_EQ(font.atlas().height, static_cast<std::uint64_t>(common.height));
        // Capitals stand on the baseline and their height scales.
        const qor::Glyph& h = *font.find('H');
        EXPECT_EQ(h.y_offset + static_cast<int>(h.height), common.base);
        EXPECT_NEAR(h.height, 8 * s.factor(), 1.0);
    }
    EXPECT_EQ(&qor::toolkit_font(), &qor::toolkit_font(Scale{}));
    EXPECT_EQ(qor::font_resources(Scale{}).atlas, qor::kFontAtlasResource);
    EXPECT_EQ(qor::font_resources(Scale{}).description, qor::kFontDescriptionResource);
}

TEST(FontScale, AdvancesScaleWithTheZoom) {
    // Each zoom rounds the face's advance to whole pixels, as 100 % does, so
    // a glyph's advance is its scaled 100 % advance give or take both roundings.
    const qor::BitmapFont& base = qor::toolkit_font();
    for (Scale s : every_zoom()) {
        SCOPED_TRACE(name_of(s));
        const qor::BitmapFont& font = qor::toolkit_font(s);
        for (std::uint32_t c = 32; c <= 255; ++c) {
            const qor::Glyph* g = base.find(c);
            if (g == nullptr) continue;
            EXPECT_LE(std::abs(font.find(c)->x_advance - g->x_advance * s.factor()), 0.5 + 0.5 * s.factor()) << c;
        }
        // Over a word the roundings mostly cancel.
        EXPECT_NEAR(advance(font, "Hamburgefonstiv"), advance(base, "Hamburgefonstiv") * s.factor(), 4.0);
    }
}

TEST(FontScale, StemsAreCrispAtLargeZoomsWhereAStretchedFontBlurs) {
    for (std::int32_t percent : {200, 250, 300}) {
        const qor::BitmapFont& font = qor::toolkit_font(*Scale::exactly(percent));
        for (char c : {'H', 'l', 'I'}) {
            SCOPED_TRACE(std::to_string(percent) + " %, '" + std::string(1, c) + "'");
            const double share = stem_partial_share(bitmap_of(*font.find(static_cast<unsigned char>(c))));
            EXPECT_GE(share, 0.0);
            EXPECT_LE(share, 2.0 / 3.0);
        }
    }
    // The same check tells a stretched 100 % glyph from a rasterised one.
    for (char c : {'H', 'l', 'I'}) {
        SCOPED_TRACE(std::string("100 % stretched twice, '") + c + "'");
        EXPECT_LT(stem_partial_share(bilinear_2x(bitmap_of(*qor::toolkit_font().find(static_cast<unsigned char>(c))))),
                  0.0);
    }
}

TEST(FontScale, ThreadsRacingForAZoomsFirstUseGetTheOneFont) {
    constexpr int kThreads = 4;
    std::array<std::array<const qor::BitmapFont*, qor::kScalePercents.size()>, kThreads> seen{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (std::size_t i = 0; i < qor::kScalePercents.size(); ++i)
                seen[t][i] = &qor::toolkit_font(*Scale::exactly(qor::kScalePercents[(i + t) % seen[t].size()]));
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t i = 0; i < qor::kScalePercents.size(); ++i) {
            const Scale s = *Scale::exactly(qor::kScalePercents[(i + t) % qor::kScalePercents.size()]);
            EXPECT_EQ(seen[t][i], &qor::toolkit_font(s)) << name_of(s);
            EXPECT_EQ(seen[t][i]->size(), 191u) << name_of(s);
        }
}

} // namespace
