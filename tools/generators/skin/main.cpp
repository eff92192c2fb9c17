// make_skin: draws every image of the skin table (except the font atlas,
// which make_font renders) at a zoom (100 % unless given) and writes them
// as ID.png into a folder. The font is the one rasterised at that zoom.
//
//   make_skin OUT_DIR FONT.fnt FONT_ATLAS.png [PERCENT]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/gui/images.h"
#include "tools/generators/skin/painters.h"
#include "tools/generators/skin/png_writer.h"

namespace {

using Morvane::skin::ImageKind;

// A file that cannot be opened yields an empty vector and no message; main notices through its
// font check. Binary mode keeps the bytes unchanged.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result points at the table element itself, not at the loop's copy of the span, so it may be
// used after the return. The first match wins.
const skin::Painter* find_painter(int id) {
    for (auto painters : {skin::knob_painters(), skin::icon_painters(), skin::label_painters(), skin::face_painters(),
                          skin::background_painters()})
        for (const skin::Painter& painter : painters)
            if (painter.id == id) return &painter;
    return nullptr;
}

// A mask must be grey: equal red, green and blue everywhere.
bool is_grey(const skin::Image& image) {
    // Red and green are each compared with blue, and the top byte is ignored: 0xFF404040 passes,
    // 0xFF404041 does not.
    for (std::uint32_t p : image.pixels)
        if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Without a percentage the default scale applies. An empty optional means the given percentage
    // was refused; atoi turns text that is no number into 0. The test below must come before any
    // use of *scale or argv.
    const std::optional<qor::Scale> scale = argc == 5 ? qor::Scale::exactly(std::atoi(argv[4])) : qor::Scale{};
    if ((argc != 4 && argc != 5) || !scale) {
        std::fprintf(stderr, "usage: make_skin OUT_DIR FONT.fnt FONT_ATLAS.png [PERCENT]\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    const qor::MaskImage atlas = qor::decode_mask(read_file(argv[3]));
    const std::vector<std::uint8_t> description = read_file(argv[2]);
    const qor::BitmapFont font = qor::load_font(atlas, description, *scale);
    // A font without an H counts as not loaded. Stopping here keeps the painters from drawing text
    // with an unusable font.
    if (font.size() == 0 || !font.find('H')) {
        std::fprintf(stderr, "make_skin: cannot load the font from \"%s\" and \"%s\"\n", argv[2], argv[3]);
        return 2;
    }

    int failures = 0;
    // A failed image is counted and the loop goes on, so one run reports every problem and still
    // writes the images that passed.
    for (const Morvane::skin::SkinImage& entry : Morvane::skin::kSkinImages) {
        if (entry.id == Morvane::skin::kFontAtlasImage) continue;
        const skin::Painter* painter = find_painter(entry.id);
        if (!painter) {
            std::fprintf(stderr, "make_skin: no painter for image %d\n", entry.id);
            ++failures;
            continue;
        }
        const skin::Image image = painter->paint(font, *scale);
        // The layout size, the device size at this zoom and the kind must all match the table
        // before anything is written.
        if (image.width != entry.width || image.height != entry.height ||
            image.device_width != scale->to_device(entry.width) ||
            image.device_height != scale->to_device(entry.height) || painter->kind != entry.kind ||
            (entry.kind == ImageKind::Mask && !is_grey(image))) {
            std::fprintf(stderr, "make_skin: image %d is %d x %d %s, the table wants %d x %d %s\n", entry.id,
                         image.width, image.height, painter->kind == ImageKind::Mask ? "mask" : "colour", entry.width,
                         entry.height, entry.kind == ImageKind::Mask ? "mask" : "colour");
            ++failures;
            continue;
        }
        const std::string path = out_dir + "/" + std::to_string(entry.id) + ".png";
        if (!skin::write_png(path, image, entry.kind)) {
            std::fprintf(stderr, "make_skin: cannot write \"%s\"\n", path.c_str());
            ++failures;
        }
    }
    // 1 means at least one image failed, while 2 above means that nothing was drawn.
    return failures == 0 ? 0 : 1;
}
