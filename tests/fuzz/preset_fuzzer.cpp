// Feeds arbitrary bytes to the preset file reader and loads what it accepts
// into one instance, as the browser and `morvane presets import` do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/plugin.h"
#include "framework/null_host.h"
#include "presets/preset_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qor::NullHost host;
    static const std::unique_ptr<Morvane::Plugin> plugin = std::make_unique<Morvane::Plugin>(host);
    try {
        const qor::StateMap state = Morvane::parse_preset_file(std::span<const std::uint8_t>(data, size));
        plugin->apply_state(state, true);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
