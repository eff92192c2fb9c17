// morvane: command-line companion of the Morvane3 plug-in.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/host_commands.h"
#include "tools/preset_commands.h"

namespace {

// Printed on standard output for --help, and on standard error with status kUsage when the command
// is absent or unknown.
const char* const kUsageText =
    "usage: morvane <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  render [options] INPUT.mid OUTPUT.wav\n"
    "                     play a MIDI file through the plug-in into a WAV file\n"
    "  info [--plugin PATH]\n"
    "                     describe the plug-in: ports and parameters\n"
    "  preset init FILE   write the initial sound as a preset file\n"
    "  preset show FILE   print the settings stored in a preset file or a saved host state\n"
    "\n"
    "Run 'morvane render --help' or 'morvane preset --help' for details.\n";

// main prints this on standard output, and only when help is asked for.
const char* const kRenderUsageText =
    "usage: morvane render [--plugin PATH] [--rate HZ] [--block FRAMES] [--tail SECONDS]\n"
    "                      [--state FILE] [--preset FILE.owp] [--param NAME=TEXT]... INPUT.mid OUTPUT.wav\n"
    "\n"
    "Loads the plug-in through its CLAP entry, plays the MIDI file (type 0 or 1, tempo map\n"
    "followed, 120 BPM when it sets none) and writes a stereo 32-bit float WAV file.\n"
    "  --plugin PATH    the plug-in (default ~/.clap/Morvane3.clap, else the build tree's)\n"
    "  --rate HZ        sample rate (default 48000)\n"
    "  --block FRAMES   frames per process call (default 512)\n"
    "  --tail SECONDS   time rendered after the last event (default 2)\n"
    "  --state FILE     load a saved host state first\n"
    "  --preset FILE    load a preset file (.owp) first\n"
    "  --param N=TEXT   set parameter N from its text, for example \"Filter1 Cutoff=440\"\n"
    "Errors print one line and exit with status 2; no partial output file is left.\n";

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
    // Has to come before the first look at argv[1], which is a null pointer when no argument was
    // given.
    if (argc < 2) {
        std::cerr << kUsageText;
        return kUsage;
    }
    if (is_help(argv[1])) {
        std::cout << kUsageText;
        return kOk;
    }
    // Only two names get into this branch, so the first letter is enough to tell them apart below.
    // Another command added here that starts with 'r' would need a full comparison.
    if (std::strcmp(argv[1], "render") == 0 || std::strcmp(argv[1], "info") == 0) {
        // Drops the program and command names: "morvane info --plugin X" passes on "--plugin" and
        // "X".
        const std::vector<std::string> rest(argv + 2, argv + argc);
        // Help is recognised only directly after the command; further along, the word goes to the
        // command like any other argument.
        if (!rest.empty() && is_help(rest[0].c_str())) {
            std::cout << (argv[1][0] == 'r' ? kRenderUsageText : "usage: morvane info [--plugin PATH]\n");
            return kOk;
        }
        // render gets just the error stream, as its result is a file, while info writes its result
        // to standard output.
        return argv[1][0] == 'r' ? render(rest, std::cerr) : info(rest, std::cout, std::cerr);
    }
    if (std::strcmp(argv[1], "preset") != 0) {
        std::cerr << "morvane: unknown command '" << argv[1] << "'\n" << kUsageText;
        return kUsage;
    }
    // Tested before the count, because "morvane preset --help" has an argc of 3 and would
    // otherwise be turned away as a usage error.
    if (argc >= 3 && is_help(argv[2])) {
        std::cout << kPresetUsageText;
        return kOk;
    }
    // Exactly one action and one file: "morvane preset init a.owp" makes an argc of 4.
    if (argc != 4) {
        std::cerr << kPresetUsageText;
        return kUsage;
    }
    const std::string action = argv[2];
    // The status these functions return becomes the exit status of the program.
    if (action == "init") return preset_init(argv[3], std::cout, std::cerr);
    if (action == "show") return preset_show(argv[3], std::cout, std::cerr);
    std::cerr << "morvane: unknown preset command '" << action << "'\n" << kPresetUsageText;
    return kUsage;
}
