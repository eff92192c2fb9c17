#pragma once

#include <stdexcept>

namespace Morvane {

// A state whose integer settings lie outside their ranges.
class StateParseError : public std::runtime_error {
public:
    StateParseError() : std::runtime_error("Error parsing state chunk") {}
};

} // namespace Morvane
