#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace morvane_tool {

// A stereo 32-bit float WAV file being written. It grows beside its final
// name (NAME.partial) and takes that name only in commit; dropped before
// then, it leaves nothing behind. Failures throw HostError.
class WavOutput {
public:
    virtual ~WavOutput() = default;
    virtual void write(const float* interleaved, std::uint32_t frames) = 0;
    virtual void commit() = 0;
};

// This tree's own writer. It writes the very bytes libsndfile writes for the
// same samples (format 3 with a fact and a PAD chunk, no peak chunk).
std::unique_ptr<WavOutput> open_riff_wav_output(const std::string& path, int rate);
#ifndef _WIN32
// libsndfile, which Linux has and the Windows build does not.
std::unique_ptr<WavOutput> open_sndfile_wav_output(const std::string& path, int rate);
#endif

inline std::unique_ptr<WavOutput> open_wav_output(const std::string& path, int rate) {
#ifdef _WIN32
    return open_riff_wav_output(path, rate);
#else
    return open_sndfile_wav_output(path, rate);
#endif
}

} // namespace morvane_tool
