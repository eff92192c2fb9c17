#pragma once

#include "framework/host.h"

namespace qor {

// The host of a plug-in core run outside any host (tools, fuzzing, benchmarks).
class NullHost final : public IHost {
public:
    void parameter_edited(Parameter&) override {}
    TransportInfo transport() override { return {}; }
    void mark_dirty() override {}
    void values_changed() override {}
};

} // namespace qor
