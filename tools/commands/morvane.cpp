// morvane: command-line companion of the Morvane3 plug-in.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/commands/host_commands.h"
#include "tools/commands/preset_commands.h"
#include "tools/commands/preset_library_commands.h"
#include "tools/commands/tool_streams.h"

namespace {

// Where the tool looks for the plug-in when no --plugin is given.
#ifdef _WIN32
#define PLUGIN_OPTION_TEXT                                                              \
    "  --plugin PATH    the plug-in (default %COMMONPROGRAMFILES%\\CLAP\\Morvane3.clap or\n" \
    "                   %COMMONPROGRAMFILES%\\VST3\\Morvane3.vst3, else the build tree's)\n"
#else
// A macro rather than a constant, because the compiler joins adjacent literals only: this lets the
// option's lines sit in the middle of the editor and render texts. It ends with a line feed, so
// the next option starts on its own line.
#define PLUGIN_OPTION_TEXT                                                               \
    "  --plugin PATH    the plug-in (default ~/.clap/Morvane3.clap or ~/.vst3/Morvane3.vst3,\n" \
    "                   else the build tree's)\n"
#endif

// Goes to standard output when help is asked for, and to standard error when the command is absent
// or unknown. The list is plain text, so a command added to main needs its lines here too.
const char* const kUsageText =
    "usage: morvane <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  render [options] INPUT.mid OUTPUT.wav\n"
    "                     play a MIDI file through the plug-in into a WAV file\n"
    "  info [--format clap|vst3] [--plugin PATH]\n"
    "                     describe the plug-in: ports and parameters\n"
    "  editor [options]   open the plug-in's editor in a window\n"
    "  play [options]     play the plug-in from MIDI inputs through the audio output\n"
    "  screenshot [options] OUTPUT.png\n"
    "                     write a picture of the plug-in's editor\n"
    "  preset init FILE   write the initial sound as a preset file\n"
    "  preset show FILE   print the settings stored in a preset file or a saved host state\n"
    "  presets list|rescan|import\n"
    "                     the preset library: list it, rescan it, import a preset into it\n"
    "\n"
    "Run 'morvane render --help', 'morvane editor --help', 'morvane play --help' or\n"
    "'morvane preset --help' for details.\n";

// Also handed to play(), not only printed for --help. The --plugin lines are written out instead
// of taken from the macro, because this command names only the CLAP default. The figures quoted
// here, such as 256 frames and 120 BPM, are not tied to the code that applies them; change both
// together.
const char* const kPlayUsageText =
    "usage: morvane play [--plugin PATH] [--state FILE | --preset FILE.owp] [--audio jack|alsa]\n"
    "                    [--set KEY=VALUE]... [--device NAME] [--rate HZ] [--buffer FRAMES]\n"
    "                    [--midi PORT]... [--tempo BPM] [--no-editor]\n"
    "       morvane play --list [--audio jack|alsa]\n"
    "\n"
    "Plays the plug-in as an instrument: loads it through its CLAP entry, opens its editor in a\n"
    "window on the X display and plays what the MIDI inputs send through the audio output, until\n"
    "the window is closed or the program is interrupted (Ctrl-C). The sound is kept in\n"
    "player.state in the library folder (see 'morvane presets --help') when it ends, and every\n"
    "30 seconds while it changes, and the next start plays on with it.\n"
    "  --plugin PATH    the plug-in (default ~/.clap/Morvane3.clap, else the build tree's)\n"
    "  --state FILE     start with a saved host state instead of the last session's sound\n"
    "  --preset FILE    start with a preset file (.owp) instead of the last session's sound\n"
    "  --set KEY=VALUE  then change one setting of the sound by its state key, e.g. --set 129=2\n"
    "                   for eight voices ('morvane preset show' lists the keys)\n"
    "  --audio SYSTEM   jack or alsa (default jack when a JACK server is running, else alsa);\n"
    "                   the MIDI inputs come from the same system (the ALSA sequencer for alsa)\n"
    "  --device NAME    the audio output whose name contains NAME (default the system's default)\n"
    "  --rate HZ        sample rate (default the device's; JACK plays at its server's rate)\n"
    "  --buffer FRAMES  frames per buffer (default 256; JACK uses its server's period)\n"
    "  --midi PORT      listen to the MIDI inputs whose names contain PORT (default every\n"
    "                   input); inputs that appear later are connected as they come\n"
    "  --tempo BPM      the tempo that synced LFOs and delays follow (default 120)\n"
    "  --no-editor      play without a window\n"
    "  --list           print the audio outputs and MIDI inputs, and exit\n"
    "Other programs can also send MIDI to the player's own input, \"Morvane3 MIDI in\". In the\n"
    "window the computer keyboard plays too: A W S E D F T G Y H U J K O L P ; ' from C4, Z and X\n"
    "an octave down or up, C and V softer or louder.\n"
    "Errors print one line and exit with status 2 (the sound is still saved when playing stops\n"
    "because the audio output went away).\n";

// One text serves both editor and screenshot, and main passes it to each of them. It is written
// through a stream, not as a printf format, so the percent signs need no doubling.
const char* const kEditorUsageText =
    "usage: morvane editor [--format clap|vst3] [--plugin PATH] [--state FILE | --preset FILE.owp]\n"
    "                      [--set KEY=VALUE]... [--scale PERCENT]\n"
    "       morvane screenshot [--format clap|vst3] [--plugin PATH] [--state FILE | --preset FILE.owp]\n"
    "                          [--set KEY=VALUE]... [--scale PERCENT] [--page synth|effects] [--header N]\n"
    "                          [--click ID[@X,Y]]... [--drag FROM:TO]... [--point X,Y]... [--wave N]\n"
    "                          [--area X,Y,W,H] OUTPUT.png\n"
    "\n"
    "Loads the plug-in through its CLAP entry or its VST3 factory, as a host does, and opens its\n"
    "editor inside a window on the X display ($DISPLAY): 1046 x 674 at 100 %, larger at a larger\n"
    "zoom. No audio is played.\n"
    "editor      runs until the window is closed. The window takes the size of the zoom the user\n"
    "            picks in the editor's zoom menu (a click on the logo).\n"
    "screenshot  waits for the editor's first picture, then writes what the X server shows of\n"
    "            it to OUTPUT.png. First it clicks, in this order: the page switch (--page), a\n"
    "            modulator header (--header, 1 to 8), the controls given by --click (by their\n"
    "            control id; @X,Y: that point from the control's top-left, else its middle), with\n"
    "            the drags given by --drag (from one control to another, each as for --click) and\n"
    "            the window points given by --point among them in the order given, and a\n"
    "            wave display (--wave, 1 to 4: its slot's wave editor). Clicking needs the XTEST\n"
    "            extension, and moves the pointer. --area writes only that part of the window.\n"
    "            Positions (--click, --point, --area) are the editor's pixels at 100 %, whatever the zoom.\n"
    "  --format F       clap (default) or vst3\n"
    PLUGIN_OPTION_TEXT
    "  --scale PERCENT  open the editor at this zoom: 100, 125, 150, 175, 200, 250 or 300 (default:\n"
    "                   screenshot 100; editor the plug-in's choice, as in a host: the zoom the user\n"
    "                   last picked, else the desktop's)\n"
    "  --state FILE     load a saved host state first\n"
    "  --preset FILE    load a preset file (.owp) first\n"
    "  --set KEY=VALUE  then change one setting of the sound by its state key\n"
    "                   ('morvane preset show' lists them), e.g. --set 57=1 for an MSEG\n"
    "Errors print one line and exit with status 2.\n";

// Unlike the editor and play texts, this one is not handed to its command: render() receives only
// the arguments and the error stream, so the text appears for --help alone.
const char* const kRenderUsageText =
    "usage: morvane render [--format clap|vst3] [--plugin PATH] [--rate HZ] [--block FRAMES]\n"
    "                      [--tail SECONDS] [--state FILE] [--preset FILE.owp] [--param NAME=TEXT]...\n"
    "                      INPUT.mid OUTPUT.wav\n"
    "\n"
    "Loads the plug-in through its CLAP entry or its VST3 factory, plays the MIDI file (type 0\n"
    "or 1, tempo map followed, 120 BPM when it sets none) and writes a stereo 32-bit float WAV file.\n"
    "  --format F       clap (default) or vst3\n"
    PLUGIN_OPTION_TEXT
    "  --rate HZ        sample rate (default 48000)\n"
    "  --block FRAMES   frames per process call (default 512)\n"
    "  --tail SECONDS   time rendered after the last event (default 2)\n"
    "  --state FILE     load a saved host state first\n"
    "  --preset FILE    load a preset file (.owp) first\n"
    "  --param N=TEXT   set parameter N from its text, for example \"Filter1 Cutoff=440\"\n"
    "Errors print one line and exit with status 2; no partial output file is left.\n";

// Spells out what preset_show prints, so the two must change together. <TAB> stands for a real tab
// character in the output, and status 2 is kFailed.
const char* const kPresetUsageText =
    "usage: morvane preset init FILE\n"
    "       morvane preset show FILE\n"
    "\n"
    "init  writes the initial sound (\"INIT\") to FILE in the preset format (.owp).\n"
    "show  reads FILE, a preset or a saved host state, and prints 'version N', then one\n"
    "      line 'KEY<TAB>VALUE' per stored setting in ascending key order, then\n"
    "      'blob N bytes'. A file that is not a valid state chunk exits with status 2.\n";

// The options of import may also come before FILE, as presets_import reads its arguments in any
// order. Surplus slashes in FOLDER are dropped there: "Bass//Dark/" becomes "Bass/Dark".
const char* const kPresetsUsageText =
    "usage: morvane presets list\n"
    "       morvane presets rescan\n"
    "       morvane presets import FILE.owp [--folder FOLDER] [--force]\n"
    "\n"
    "The library is the folder morvane in $XDG_DATA_HOME (default ~/.local/share).\n"
    "list    scans the library and prints 'FOLDER<TAB>NAME' for every preset, in index order,\n"
    "        and 'FOLDER<TAB>' for a folder that holds presets only in its subfolders.\n"
    "rescan  scans the library and rewrites its index presets.db.\n"
    "import  checks that FILE is a valid preset, copies it into FOLDER (\"/\" by default, created\n"
    "        when missing; an existing preset is only replaced with --force) and adds it to the\n"
    "        index. Failures exit with status 2.\n";

// Matches the whole word only. The argument must not be null, so callers first check that it
// exists.
bool is_help(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

} // namespace

// Compares the first argument with each command in turn; every branch returns, so only "preset"
// reaches the end. The result is the exit status: kOk, kUsage for a command line that does not
// fit, or kFailed from a command. Most branches copy what follows the command word into rest: for
// "render --rate 44100 a.mid b.wav" it holds four strings.
int main(int argc, char** argv) {
    using namespace morvane_tool;
    // Stays ahead of everything else, so that it is in effect for each command and for the help
    // texts as well.
    keep_diagnostics_out_of_tool_output();
    // Without arguments argv[1] is a null pointer, which the comparisons below could not take.
    if (argc < 2) {
        std::cerr << kUsageText;
        return kUsage;
    }
    // Requested help is a result, so it goes to standard output with kOk; misuse goes to standard
    // error with kUsage.
    if (is_help(argv[1])) {
        std::cout << kUsageText;
        return kOk;
    }
    if (std::strcmp(argv[1], "render") == 0 || std::strcmp(argv[1], "info") == 0) {
        // With argc at least 2 the range is valid, and empty when nothing follows the command.
        const std::vector<std::string> rest(argv + 2, argv + argc);
        // Only the first argument is looked at: "render --help" is answered here, but "render
        // --rate 48000 --help" goes to render().
        if (!rest.empty() && is_help(rest[0].c_str())) {
            std::cout << (argv[1][0] == 'r' ? kRenderUsageText : "usage: morvane info [--format clap|vst3] [--plugin PATH]\n");
            return kOk;
        }
        // The first letter is enough to tell the two apart, because the test above lets only
        // "render" and "info" in. A further command in this branch would need a full comparison.
        // render() gets no output stream, since its result goes to a file.
        return argv[1][0] == 'r' ? render(rest, std::cerr) : info(rest, std::cout, std::cerr);
    }
    if (std::strcmp(argv[1], "editor") == 0 || std::strcmp(argv[1], "screenshot") == 0) {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        if (!rest.empty() && is_help(rest[0].c_str())) {
            std::cout << kEditorUsageText;
            return kOk;
        }
        // Again the first letter decides, 'e' or 's', which holds only while these two words share
        // the branch.
        return argv[1][0] == 'e' ? editor(rest, kEditorUsageText, std::cerr) : screenshot(rest, kEditorUsageText, std::cerr);
    }
    if (std::strcmp(argv[1], "play") == 0) {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        if (!rest.empty() && is_help(rest[0].c_str())) {
            std::cout << kPlayUsageText;
            return kOk;
        }
        // Takes standard output as well, which the --list option needs for its listing.
        return play(rest, kPlayUsageText, std::cout, std::cerr);
    }
    // Whole words are compared, so "preset" does not match here and passes on to the tests below.
    if (std::strcmp(argv[1], "presets") == 0) {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        // With nothing after "presets" the action is empty, matches none of the names and ends at
        // the usage text.
        const std::string action = rest.empty() ? "" : rest[0];
        // The size test refuses extra words: "presets list x" has two, so it falls through to the
        // usage with kUsage.
        if (action == "list" && rest.size() == 1) return presets_list(std::cout, std::cerr);
        if (action == "rescan" && rest.size() == 1) return presets_rescan(std::cout, std::cerr);
        // The first element is the action itself and is left out; the match proves that it exists,
        // so begin() + 1 is valid. A bare "presets import" passes an empty list, which
        // presets_import answers with its own usage.
        if (action == "import") return presets_import({rest.begin() + 1, rest.end()}, std::cout, std::cerr);
        if (!rest.empty() && is_help(rest[0].c_str())) {
            std::cout << kPresetsUsageText;
            return kOk;
        }
        std::cerr << kPresetsUsageText;
        return kUsage;
    }
    // Tested the other way round: whatever is not "preset" is unknown, and all code below belongs
    // to that command.
    if (std::strcmp(argv[1], "preset") != 0) {
        std::cerr << "morvane: unknown command '" << argv[1] << "'\n" << kUsageText;
        return kUsage;
    }
    // Must come before the count check: "preset --help" has an argc of 3 and would otherwise be
    // treated as misuse.
    if (argc >= 3 && is_help(argv[2])) {
        std::cout << kPresetUsageText;
        return kOk;
    }
    // Program, "preset", action and FILE make exactly four, so argv[2] and argv[3] exist below.
    if (argc != 4) {
        std::cerr << kPresetUsageText;
        return kUsage;
    }
    const std::string action = argv[2];
    if (action == "init") return preset_init(argv[3], std::cout, std::cerr);
    if (action == "show") return preset_show(argv[3], std::cout, std::cerr);
    // Reached with the right number of words but another action, as in "preset list x".
    std::cerr << "morvane: unknown preset command '" << action << "'\n" << kPresetUsageText;
    return kUsage;
}
