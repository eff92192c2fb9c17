/*
 * Sets up modulator and Xform records whose keys, names and defaults depend on their index.
 */
#include "core/sound_records.h"

#include <cstring>

#include "core/state_keys.h"

namespace Morvane {

namespace {
// Names come from templates such as "Mod# Amp", '#' being the modulator's digit.
const char* fill_name(char (&buffer)[16], const char* pattern, int index) {
    std::strncpy(buffer, pattern, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    // Index 2 turns "Mod# Amp" into "Mod3 Amp"; the single digit holds for indices up to 8.
    if (char* hash = std::strchr(buffer, '#')) *hash = static_cast<char>('1' + index);
    return buffer;
}
} // namespace

// The name buffers are declared before amp and rate, so they exist when the initialisers fill
// them.
ModulatorRecord::ModulatorRecord(int k)
    : amp(key::ModAmp + k, fill_name(amp_name, "Mod# Amp", k), "%", 0, 100, 100),
      rate(key::ModRate + k, fill_name(rate_name, "Mod# Rate", k), "x", 0.0625f, 16, 1, 2),
      attack(key::ModAttack + k, "", "ms", 0, 8000, 1),
      decay(key::ModDecay + k, "", "ms", 0, 8000, 1000),
      sustain(key::ModSustain + k, "", "%", 0, 100, k == 0 ? 100.0f : 0.0f),
      release(key::ModRelease + k, "", "ms", 0, 8000, k == 0 ? 4.0f : 1000.0f),
      type(k < 2 ? kAdsr : kLfo) {}

// Xform k starts out with source k.
XformRecord::XformRecord(int k)
    : source(static_cast<std::uint8_t>(k)), smoothing(0, "", "ms", 0, 1000, 0) {}

} // namespace Morvane
