/*
 * Checks, from tables and without a display, the steps that turn a zoom source into a Scale.
 * Resource text goes through xft_dpi_resource to a dpi, zoom_from_dpi or zoom_from_factor turns a
 * number into a step, and choose_zoom picks among three sources. An empty optional stands for "no
 * value" between these steps. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "framework/gui/x11/system_zoom.h"
#include "framework/gui/zoom_sources.h"

namespace {

using qor::Scale;

// Passes nullopt on, so a table can expect "no value" and a percentage through the same
// comparison.
std::optional<std::int32_t> percent_of(std::optional<Scale> zoom) {
    return zoom ? std::optional(zoom->percent()) : std::nullopt;
}

TEST(ZoomSources, TheUserOutranksTheHostWhichOutranksTheSystem) {
    const Scale z125 = *Scale::exactly(125), z150 = *Scale::exactly(150), z200 = *Scale::exactly(200);
    // The sources stand in the order user, host, system. Scale() in the last case is a present
    // value of 100 and must win over 150 and 200; being unset is told by nullopt, not by 100.
    const struct { const char* name; qor::ZoomSources sources; std::int32_t expected; } cases[] = {
        {"none", {}, 100},
        {"system alone", {std::nullopt, std::nullopt, z200}, 200},
        {"host over system", {std::nullopt, z150, z200}, 150},
        {"host alone", {std::nullopt, z150, std::nullopt}, 150},
        {"user over both", {z125, z150, z200}, 125},
        {"user over system", {z125, std::nullopt, z200}, 125},
        {"user at 100 % still wins", {Scale(), z150, z200}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qor::choose_zoom(c.sources).percent(), c.expected);
    }
}

TEST(ZoomSources, FactorsAndResolutionsLandOnTheNearestStepOrCountAsNoValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 1.3 lies 0.05 from 1.25 and 0.2 from 1.5, so it gives 125. Factors beyond the steps go to
    // the end ones, 0.5 to 100 and 4.0 to 300, but past 10.0 the answer is no value instead of
    // 300.
    const struct { double factor; std::optional<std::int32_t> expected; } factors[] = {
        {1.0, 100}, {1.25, 125}, {1.3, 125}, {2.0, 200}, {0.5, 100}, {4.0, 300}, {10.0, 300},
        {10.01, std::nullopt}, {0.0, std::nullopt}, {-2.0, std::nullopt}, {nan, std::nullopt}, {inf, std::nullopt},
    };
    for (const auto& c : factors) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(percent_of(qor::zoom_from_factor(c.factor)), c.expected);
    }
    // The factor is dpi / 96: 168 / 96 = 1.75, while 72 / 96 = 0.75 goes up to 100 and 96000 / 96
    // = 1000 is too large to count.
    const struct { double dpi; std::optional<std::int32_t> expected; } resolutions[] = {
        {96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {240, 250}, {288, 300}, {72, 100},
        {0, std::nullopt}, {-96, std::nullopt}, {96000, std::nullopt},
    };
    for (const auto& c : resolutions) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(percent_of(qor::zoom_from_dpi(c.dpi)), c.expected);
    }
}

TEST(ZoomSources, TheXftDpiResourceIsReadStrictlyFromTheResourceText) {
    // A 1 and 400 zeros, past the largest double of about 1.8e308.
    const std::string many_digits = "1" + std::string(400, '0');
    // The NUL in the last case is added as a char, since inside a literal it would end the text
    // when the std::string is built.
    const struct { const char* name; std::string text; std::optional<std::int32_t> expected; } cases[] = {
        {"alone", "Xft.dpi:\t192\n", 200},
        {"among others", "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 150},
        {"last line without newline", "Xft.hinting:\t1\nXft.dpi:\t120", 125},
        {"blanks around", "Xft.dpi :   168   \n", 175},
        {"carriage return", "Xft.dpi:\t120\r\nXft.hinting:\t1\r\n", 125},
        {"fraction", "Xft.dpi:\t143.5\n", 150},
        {"below 96", "Xft.dpi:\t72\n", 100},
        {"a loose binding Xft reads too", "*dpi:\t240\n", 250},
        {"similar names are others", "Xft.dpiX:\t192\nXXft.dpi:\t192\nXft.dpi.x:\t192\nxft.dpi:\t192\n", std::nullopt},
        {"similar names beside it", "Xft.dpiX:\t96\nXft.dpi:\t192\nXft.dpi2:\t96\n", 200},
        {"missing", "Xft.antialias:\t1\n", std::nullopt},
        {"empty text", "", std::nullopt},
        {"empty value", "Xft.dpi:\n", std::nullopt},
        {"words", "Xft.dpi:\tlarge\n", std::nullopt},
        {"trailing junk", "Xft.dpi:\t192dpi\n", std::nullopt},
        {"two numbers", "Xft.dpi:\t120 96\n", std::nullopt},
        {"hexadecimal", "Xft.dpi:\t0xC0\n", std::nullopt},
        {"exponent", "Xft.dpi:\t1.92e2\n", std::nullopt},
        {"negative", "Xft.dpi:\t-192\n", std::nullopt},
        {"plus sign", "Xft.dpi:\t+192\n", std::nullopt},
        {"zero", "Xft.dpi:\t0\n", std::nullopt},
        {"huge", "Xft.dpi:\t9600000\n", std::nullopt},
        {"beyond a double", "Xft.dpi:\t" + many_digits + "\n", std::nullopt},
        {"no colon", "Xft.dpi\t192\n", std::nullopt},
        {"junk lines around it", "\xff\xfe\x01\x02:\x80\n:::\nXft.dpi:\t192\n! a comment\n\x7f\n", 200},
        {"after a NUL byte, where Xlib stops", std::string("Xft.hinting:\t1\n") + '\0' + "Xft.dpi:\t192\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> dpi = qor::x11::xft_dpi_resource(c.text);
        // Both steps are checked as one, so nullopt can come from either: 9600000 dpi is a factor
        // of 100000, which zoom_from_dpi has to refuse if the parser lets it through.
        EXPECT_EQ(percent_of(dpi ? qor::zoom_from_dpi(*dpi) : std::nullopt), c.expected);
    }
}

} // namespace
