#pragma once

#include <stdexcept>

namespace qor::chunk {

// Any malformed, truncated or foreign chunk.
class FormatError : public std::runtime_error {
public:
    FormatError() : std::runtime_error("QOR chunk: malformed") {}
};

} // namespace qor::chunk
