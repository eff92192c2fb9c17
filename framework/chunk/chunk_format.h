#pragma once

#include <cstdint>

namespace qor::chunk {

inline constexpr std::uint32_t kMagic = 0x2A436062;
inline constexpr std::uint32_t kOlderMagic = 0x2A436061;   // read only; version in the header

// Type id of the plug-in state chunk (host projects and preset files).
inline constexpr std::uint64_t kStateChunkType = 0xB493FB11;
// Type id of a VST3 edit controller's own state (framework/vst3/vst3_controller_state.h).
inline constexpr std::uint64_t kVst3ControllerChunkType = 0xB493FB12;

inline constexpr std::uint8_t kTagEnd = 0x00;
inline constexpr std::uint8_t kTagObject = 0x03;
inline constexpr std::uint8_t kTagBlob = 0x05;
inline constexpr std::uint8_t kTagShortKey = 0x80;

inline constexpr std::uint8_t kKindDouble = 1;
inline constexpr std::uint8_t kKindInt8 = 8;
inline constexpr std::uint8_t kKindInt32 = 16;
inline constexpr std::uint8_t kKindFloat = 20;

} // namespace qor::chunk
