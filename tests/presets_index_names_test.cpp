// Names in the preset index: which the index holds, which a new preset may
// take, and how a listing shows them.
#include <gtest/gtest.h>

#include "presets/index_names.h"

namespace {

TEST(PresetIndexNames, TheIndexHoldsOnlyNamesThatStayInsideTheLibrary) {
    for (const char* folder : {"/", "Bass", "Bass/Dark", "B..s", ".hidden", "Tab\there"})
        EXPECT_TRUE(Morvane::is_index_folder(folder)) << folder;
    // One bad part spoils the whole path: an empty one, as in "Bass//Dark", or one that is exactly
    // "." or "..". Dots inside a longer part do no harm, which is why "B..s" and ".hidden" pass
    // above.
    for (std::string folder : {"", "//", "/Bass", "Bass/", "Bass//Dark", "..", "Bass/../..", "./Bass", "Bass/."})
        EXPECT_FALSE(Morvane::is_index_folder(folder)) << folder;
    // The explicit length keeps the NUL inside the string; built from the literal alone it would
    // end at "Ba", an ordinary name.
    EXPECT_FALSE(Morvane::is_index_folder(std::string("Ba\0ss", 5)));

    // ".." is refused as a folder but passes here: with its extension the file is called "...owp",
    // which leads nowhere else.
    for (const char* name : {"Lead", "Lead 1", "..", "Tab\there"}) EXPECT_TRUE(Morvane::is_index_preset_name(name)) << name;
    for (const std::string& name : {std::string(), std::string("a/b"), std::string("/"), std::string("x\0y", 3)})
        EXPECT_FALSE(Morvane::is_index_preset_name(name)) << name;
}

TEST(PresetIndexNames, NewPresetsMayNotHoldControlCharacters) {
    struct Case {
        std::string name;
        bool control;
    };
    // Bytes have to be decoded before they are judged. C2 85 and C2 9B encode the controls U+0085
    // and U+009B, while C2 A0 is U+00A0, just past that range, and the 82 inside "€" (E2 82 AC) is
    // no control at all.
    const Case cases[] = {
        {"Lead", false},          {"Äther €", false},      {"Tab\there", true},  {"Line\nfeed", true},
        {"Return\r", true},       {"Bell\a", true},        {"Del\x7F", true},    {"Next line \xC2\x85", true},
        {"CSI \xC2\x9B", true},   {"No-break \xC2\xA0", false}, {std::string("Nul\0", 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Morvane::has_control_character(c.name), c.control);
        const std::string problem = Morvane::new_preset_name_problem(c.name);
        EXPECT_EQ(problem.empty(), !c.control) << problem;
        if (c.control) {
            EXPECT_NE(problem.find("control characters"), std::string::npos) << problem;
        }
        EXPECT_EQ(Morvane::new_folder_problem("Bass/" + c.name).empty(), !c.control);
    }
    EXPECT_NE(Morvane::new_preset_name_problem("\xFF").find("UTF-8"), std::string::npos);
    EXPECT_NE(Morvane::new_preset_name_problem(std::string(64, 'n')).find("63 bytes"), std::string::npos);
    EXPECT_EQ(Morvane::new_preset_name_problem(std::string(63, 'n')), "");
    EXPECT_NE(Morvane::new_folder_problem(std::string(256, 'f')).find("255 bytes"), std::string::npos);
    EXPECT_NE(Morvane::new_folder_problem("Bass/../x").find("\"..\""), std::string::npos);
    EXPECT_NE(Morvane::new_preset_name_problem("a/b").find("\"/\""), std::string::npos);
}

// A listing line is FOLDER<TAB>NAME: whatever a file's name holds, it can
// neither add a line or a field nor reach the terminal as a control.
TEST(PresetIndexNames, ListingEscapesWhatCouldForgeALine) {
    struct Case {
        std::string name, shown;
    };
    // Doubling the backslash keeps a real tab, shown as \t, apart from a typed backslash and t,
    // shown as \\t. Bytes that are not valid UTF-8 are shown one by one, as with E2 82, a "€"
    // without its last byte. The C1 literal is split because \x9B would otherwise take in the
    // digits 31.
    const Case cases[] = {
        {"Lead 1", "Lead 1"},
        {"Äther €🎹", "Äther €🎹"},
        {"Tab\there", "Tab\\there"},
        {"Bass\tFake\nBass\tForged", "Bass\\tFake\\nBass\\tForged"},
        {"CR\r", "CR\\r"},
        {"back\\slash", "back\\\\slash"},
        {"literal \\t", "literal \\\\t"},
        {"\x1B[31mred", "\\x1b[31mred"},
        {"Del\x7F", "Del\\x7f"},
        {std::string("Nul\0", 4), "Nul\\x00"},
        {"C1 \xC2\x9B" "31m", "C1 \\u009b31m"},
        {"not UTF-8 \xFF\xC3", "not UTF-8 \\xff\\xc3"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {"cut \xE2\x82", "cut \\xe2\\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string shown = Morvane::escaped_for_line(c.name);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown.find_first_of("\t\n\r"), std::string::npos);
    }
}

} // namespace
