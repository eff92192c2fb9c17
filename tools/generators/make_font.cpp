// Build-time tool: renders the editor's bitmap font.
//
//     make_font FACE.otf OUTPUT.fnt OUTPUT.png [PERCENT]
//
// Renders the Latin-1 glyphs (codes 32..126 and 160..255) of the face at the
// editor's label size times the zoom PERCENT (one of the editor's zoom steps,
// 100 when left out), hinted and antialiased at that size, packs them into an
// 8-bit greyscale atlas (OUTPUT.png) and writes the glyph table in the
// AngelCode BMFont binary format, version 3 (OUTPUT.fnt). The face is Nimbus
// Sans Regular. The atlas is 256 pixels wide and at least 256 rows tall, more
// when a zoom's glyphs need them; at 100 % the glyphs use its top 64 rows only.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <stb_image_write.h>

#include "framework/gui/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// At 100 %; every other zoom scales them.
constexpr int label_pixel_size = 11;  // em size in pixels
constexpr int label_line_height = 15; // what the editor's text layout expects
constexpr int label_base = 12;        // baseline, from the top of the line
constexpr int atlas_size = 256;       // atlas width and least height
constexpr int atlas_rows = 64;        // at 100 % glyphs may only use rows 0..63
constexpr int spacing = 1;            // empty pixels between neighbouring glyphs
constexpr const char* face_name = "NimbusSanL";

// The sizes of one zoom: the em size exactly scaled (FreeType renders
// fractional sizes natively), the line metrics rounded as the editor's
// layout edges are, so text lines stay where the layout puts them.
struct Metrics {
    explicit Metrics(qor::Scale scale)
        : em_26_6(label_pixel_size * 64 * scale.percent() / 100),
          em_pixels(scale.to_device(label_pixel_size)),
          line_height(scale.to_device(label_line_height)),
          base(scale.to_device(label_base)),
          is_100(scale.percent() == 100) {}
    int em_26_6;       // em size in 1/64 pixels
    int em_pixels;     // the em size as BMFont states it, whole pixels
    int line_height;
    int base;
    bool is_100;
};

struct Glyph {
    std::uint32_t code = 0;
    int width = 0;
    int height = 0;
    int x = 0;                        // position in the atlas
    int y = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    std::vector<std::uint8_t> pixels; // width * height coverage bytes
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "make_font: %s\n", message.c_str());
    std::exit(1);
}

void check(FT_Error error, const std::string& what)
{
    if (error != 0)
        fail(what + " failed (FreeType error " + std::to_string(error) + ")");
}

std::vector<std::uint32_t> latin1_codes()
{
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    for (std::uint32_t c = 160; c <= 255; ++c)
        codes.push_back(c);
    return codes;
}

Glyph render(FT_Face face, const Metrics& m, std::uint32_t code)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        fail("the face has no glyph for U+" + std::to_string(code));
    // Light hinting snaps heights to the pixel grid (crisp baselines and
    // x-height at 11 px) and keeps the face's own shapes and spacing.
    check(FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT), "FT_Load_Glyph");
    check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), "FT_Render_Glyph");

    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width > 0 && bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256))
        fail("unexpected bitmap format for U+" + std::to_string(code));

    Glyph g;
    g.code = code;
    g.width = static_cast<int>(bitmap.width);
    g.height = static_cast<int>(bitmap.rows);
    g.xoffset = slot->bitmap_left;
    g.yoffset = m.base - slot->bitmap_top;
    g.xadvance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int row = 0; row < g.height; ++row) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + g.width, g.pixels.begin() + static_cast<std::ptrdiff_t>(row) * g.width);
    }
    // An empty bitmap (the spaces) has no ink and no rectangle.
    if (g.width == 0 || g.height == 0) {
        g.width = g.height = 0;
        g.xoffset = g.yoffset = 0;
        g.pixels.clear();
    }
    return g;
}

// Shelf packing into an atlas this wide, tallest glyphs first. Returns the
// number of atlas rows used.
int pack(std::vector<Glyph>& glyphs, int atlas_width)
{
    std::vector<Glyph*> order;
    for (Glyph& g : glyphs)
        if (g.width > 0)
            order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
        return a->height != b->height ? a->height > b->height : a->width > b->width;
    });

    int x = 0, y = 0, shelf_height = 0, used_rows = 0;
    for (Glyph* g : order) {
        if (g->width > atlas_width)
            fail("glyph U+" + std::to_string(g->code) + " is wider than the atlas");
        if (x + g->width > atlas_width) {
            y += shelf_height + spacing;
            x = 0;
            shelf_height = 0;
        }
        g->x = x;
        g->y = y;
        x += g->width + spacing;
        shelf_height = std::max(shelf_height, g->height);
        used_rows = std::max(used_rows, y + g->height);
    }
    return used_rows;
}

// Line height and baseline as the editor's layout was designed for them:
// the face's Windows ascent and descent scaled to the pixel size, exactly at
// 100 %; at a zoom the layout's rounding may differ from the face's by a pixel.
void check_line_metrics(FT_Face face, const Metrics& m)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 == nullptr)
        fail("the face has no OS/2 table");
    const double scale = m.em_26_6 / 64.0 / face->units_per_EM;
    const int ascent = static_cast<int>(std::lround(os2->usWinAscent * scale));
    const int height = static_cast<int>(std::lround((os2->usWinAscent + os2->usWinDescent) * scale));
    const int slack = m.is_100 ? 0 : 1;
    if (std::abs(ascent - m.base) > slack || std::abs(height - m.line_height) > slack)
        fail("at " + std::to_string(m.em_26_6 / 64.0) + " px the face has line height " + std::to_string(height)
             + " and base " + std::to_string(ascent) + ", the editor expects " + std::to_string(m.line_height)
             + " and " + std::to_string(m.base));
}

class Writer {
public:
    void u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); }
    void i16(int v) { u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
    void text(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); u8(0); }
    void append(const Writer& block) { bytes_.insert(bytes_.end(), block.bytes_.begin(), block.bytes_.end()); }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

void add_block(Writer& out, unsigned type, const Writer& block)
{
    out.u8(type);
    out.u32(static_cast<std::uint32_t>(block.size()));
    out.append(block);
}

// page_name: the atlas's file name, as the description names its one page.
std::vector<std::uint8_t> describe(const std::vector<Glyph>& glyphs, const Metrics& m, int atlas_width,
                                   int atlas_height, const std::string& page_name)
{
    Writer out;
    out.u8('B');
    out.u8('M');
    out.u8('F');
    out.u8(3);

    Writer info;
    info.i16(-m.em_pixels);          // negative: the em height in pixels ("match char height")
    info.u8(0x01 | 0x02);            // smooth, unicode
    info.u8(0);                      // character set (unused with unicode)
    info.u16(100);                   // no vertical stretch
    info.u8(1);                      // no supersampling
    info.u8(0); info.u8(0); info.u8(0); info.u8(0);   // padding up, right, down, left
    info.u8(spacing); info.u8(spacing);               // spacing horizontal, vertical
    info.u8(0);                      // no outline
    info.text(face_name);
    add_block(out, 1, info);

    Writer common;
    common.u16(static_cast<unsigned>(m.line_height));
    common.u16(static_cast<unsigned>(m.base));
    common.u16(static_cast<unsigned>(atlas_width));    // scaleW
    common.u16(static_cast<unsigned>(atlas_height));   // scaleH
    common.u16(1);                   // pages
    common.u8(0);                    // not packed into colour channels
    common.u8(0); common.u8(0); common.u8(0); common.u8(0);   // alpha, red, green, blue hold the glyphs
    add_block(out, 2, common);

    Writer pages;
    pages.text(page_name);
    add_block(out, 3, pages);

    Writer chars;
    for (const Glyph& g : glyphs) {
        chars.u32(g.code);
        chars.u16(static_cast<unsigned>(g.x));
        chars.u16(static_cast<unsigned>(g.y));
        chars.u16(static_cast<unsigned>(g.width));
        chars.u16(static_cast<unsigned>(g.height));
        chars.i16(g.xoffset);
        chars.i16(g.yoffset);
        chars.i16(g.xadvance);
        chars.u8(0);                 // page
        chars.u8(15);                // all channels
    }
    add_block(out, 4, chars);
    return out.bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        fail("usage: make_font FACE.otf OUTPUT.fnt OUTPUT.png [PERCENT]");
    const std::string face_path = argv[1], fnt_path = argv[2], png_path = argv[3];
    std::optional<qor::Scale> scale = qor::Scale::exactly(100);
    if (argc == 5) {
        const std::string percent = argv[4];
        const bool digits = !percent.empty() && percent.size() <= 3
                            && percent.find_first_not_of("0123456789") == std::string::npos;
        scale = digits ? qor::Scale::exactly(std::stoi(percent)) : std::nullopt;
        if (!scale)
            fail("bad zoom \"" + percent + "\" (must be one of the editor's zoom steps: 100, 125, ... 300)");
    }
    const Metrics metrics(*scale);
    if (metrics.em_26_6 * 100 != label_pixel_size * 64 * scale->percent())
        fail("the em size at " + std::to_string(scale->percent()) + " % is not a whole 1/64 pixel");

    FT_Library library = nullptr;
    check(FT_Init_FreeType(&library), "FT_Init_FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, face_path.c_str(), 0, &face) != 0)
        fail("cannot open the face \"" + face_path + "\"");
    check(FT_Select_Charmap(face, FT_ENCODING_UNICODE), "FT_Select_Charmap");
    // The nominal em size in 1/64 pixels, as FT_Set_Pixel_Sizes asks for whole ones.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.width = request.height = metrics.em_26_6;
    check(FT_Request_Size(face, &request), "FT_Request_Size");
    check_line_metrics(face, metrics);

    std::vector<Glyph> glyphs;
    for (std::uint32_t code : latin1_codes())
        glyphs.push_back(render(face, metrics, code));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Only the rows the glyphs need beyond the 100 % atlas's size: a zoom's
    // font costs no more memory than it must.
    const int used_rows = pack(glyphs, atlas_size);
    const int width = atlas_size, height = std::max(atlas_size, used_rows);
    if (metrics.is_100 && used_rows > atlas_rows)
        fail("the glyphs do not fit into atlas rows 0.." + std::to_string(atlas_rows - 1) + ": they need "
             + std::to_string(used_rows) + " rows");

    std::vector<std::uint8_t> atlas(static_cast<std::size_t>(width) * height, 0);
    for (const Glyph& g : glyphs)
        for (int row = 0; row < g.height; ++row)
            std::copy_n(g.pixels.begin() + static_cast<std::ptrdiff_t>(row) * g.width, g.width,
                        atlas.begin() + static_cast<std::ptrdiff_t>(g.y + row) * width + g.x);

    const std::vector<std::uint8_t> description =
        describe(glyphs, metrics, width, height, std::filesystem::path(png_path).filename().string());
    std::ofstream fnt(fnt_path, std::ios::binary | std::ios::trunc);
    fnt.write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
    fnt.close();
    if (!fnt)
        fail("cannot write \"" + fnt_path + "\"");
    if (stbi_write_png(png_path.c_str(), width, height, 1, atlas.data(), width) == 0)
        fail("cannot write \"" + png_path + "\"");
    return 0;
}
