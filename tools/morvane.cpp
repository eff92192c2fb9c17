// morvane: command-line companion of the Morvane3 plug-in.
#include <cstring>
#include <iostream>
#include <string>

#include "tools/preset_commands.h"

namespace {

const char* const kUsageText =
    "usage: morvane <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  preset init FILE   write the initial sound as a preset file\n"
    "  preset show FILE   print the settings stored in a preset file or a saved host state\n"
    "\n"
    "Run 'morvane preset --help' for details of the preset commands.\n";

const char* const kPresetUsageText =
    "usage: morvane preset init FILE\n"
    "       morvane preset show FILE\n"
    "\n"
    "init  writes the initial sound (\"INIT\") to FILE in the preset format (.owp).\n"
    "show  reads FILE, a preset or a saved host state, and prints 'version N', then one\n"
    "      line 'KEY<TAB>VALUE' per stored setting in ascending key order, then\n"
    "      'blob N bytes'. A file that is not a valid state chunk exits with status 2.\n";

bool is_help(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

} // namespace

int main(int argc, char** argv) {
    using namespace morvane_tool;
    if (argc < 2) {
        std::cerr << kUsageText;
        return kUsage;
    }
    if (is_help(argv[1])) {
        std::cout << kUsageText;
        return kOk;
    }
    if (std::strcmp(argv[1], "preset") != 0) {
        std::cerr << "morvane: unknown command '" << argv[1] << "'\n" << kUsageText;
        return kUsage;
    }
    if (argc >= 3 && is_help(argv[2])) {
        std::cout << kPresetUsageText;
        return kOk;
    }
    if (argc != 4) {
        std::cerr << kPresetUsageText;
        return kUsage;
    }
    const std::string action = argv[2];
    if (action == "init") return preset_init(argv[3], std::cout, std::cerr);
    if (action == "show") return preset_show(argv[3], std::cout, std::cerr);
    std::cerr << "morvane: unknown preset command '" << action << "'\n" << kPresetUsageText;
    return kUsage;
}
