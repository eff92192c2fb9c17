/*
 * Streams interleaved stereo float frames through libsndfile into a partial file, which commit
 * closes and renames to the final path. The open handle marks uncommitted work: while it is set,
 * the destructor closes and deletes the partial file. Commit clears it, so no write may follow.
 */
#include <cstdio>

#include <sndfile.h>

#include "tools/formats/wav_output.h"
#include "tools/hosts/clap_host.h"

namespace morvane_tool {

namespace {

class SndfileWavOutput final : public WavOutput {
public:
    SndfileWavOutput(const std::string& path, int rate) : path_(path), partial_(path + ".partial") {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file_ = sf_open(partial_.c_str(), SFM_WRITE, &info);
        // No handle exists yet, so the error text comes from libsndfile's global state.
        if (!file_) throw HostError("\"" + path + "\": cannot write: " + sf_strerror(nullptr));
        // The peak chunk carries a time stamp; without it equal renders give equal files.
        sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    ~SndfileWavOutput() override {
        if (file_) {
            sf_close(file_);
            std::remove(partial_.c_str());
        }
    }
    void write(const float* interleaved, std::uint32_t frames) override {
        // Counts frames, not samples: each frame takes two floats from the buffer.
        if (sf_writef_float(file_, interleaved, frames) != static_cast<sf_count_t>(frames))
            throw HostError("\"" + path_ + "\": write failed: " + sf_strerror(file_));
    }
    void commit() override {
        const int status = sf_close(file_);
        // Cleared before the checks below can throw, so the destructor does not close it twice.
        file_ = nullptr;
        if (status != 0 || std::rename(partial_.c_str(), path_.c_str()) != 0) {
            std::remove(partial_.c_str());
            throw HostError("\"" + path_ + "\": cannot finish the file");
        }
    }

private:
    std::string path_, partial_;
    SNDFILE* file_ = nullptr;
};

} // namespace

std::unique_ptr<WavOutput> open_sndfile_wav_output(const std::string& path, int rate) {
    return std::make_unique<SndfileWavOutput>(path, rate);
}

} // namespace morvane_tool
