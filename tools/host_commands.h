#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace morvane_tool {

// morvane render [options] INPUT.mid OUTPUT.wav
int render(const std::vector<std::string>& args, std::ostream& err);
// morvane info [--format clap|vst3] [--plugin PATH]
int info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace morvane_tool
