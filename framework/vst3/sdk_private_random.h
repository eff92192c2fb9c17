// Forced into the SDK's funknown.cpp only. FUID::generate seeds the C
// library's process-wide rand() with an object address when the library
// loads; that would reseed the host's own random sequence (differently on
// every run). These stand-ins give the SDK a generator of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qor::vst3::sdk_random {

inline std::uint64_t& state() {
    static std::uint64_t s = 0;
    return s;
}
inline void seed(std::size_t s) { state() = s; }
inline int next() {
    state() = state() * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>(state() >> 33);
}

} // namespace qor::vst3::sdk_random

#define srand(s) ::qor::vst3::sdk_random::seed(static_cast<std::size_t>(s))
#define rand() ::qor::vst3::sdk_random::next()
