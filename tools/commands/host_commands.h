#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morvane_tool {

// morvane render [options] INPUT.mid OUTPUT.wav
int render(const std::vector<std::string>& args, std::ostream& err);
// morvane info [--format clap|vst3] [--plugin PATH]
int info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// morvane editor [options]: the plug-in's editor in a window until it is closed.
int editor(const std::vector<std::string>& args, const char* usage, std::ostream& err);
// morvane screenshot [options] OUTPUT.png: a picture of the editor as the X server shows it.
int screenshot(const std::vector<std::string>& args, const char* usage, std::ostream& err);

// morvane play [options]: the plug-in as an instrument, from MIDI inputs to the audio output.
int play(const std::vector<std::string>& args, const char* usage, std::ostream& out, std::ostream& err);

} // namespace morvane_tool
