#pragma once

#include "framework/host.h"

namespace qor {

// The host of a plug-in core run outside any host (tools, fuzzing, benchmarks).
class NullHost final : public IHost {
public:
    void latency_changed(std::int32_t) override {}
    void parameter_edited(Parameter&) override {}
    TransportInfo transport() override { return {}; }
    void parameter_touched(std::uint32_t) override {}
    void mark_dirty() override {}
};

} // namespace qor
