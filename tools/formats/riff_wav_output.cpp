#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/formats/wav_output.h"
#include "tools/hosts/clap_host.h"

namespace morvane_tool {

namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are written as the machine holds them");

// Paths are UTF-8; on Windows the file system wants them as UTF-16, which
// std::filesystem::path converts to when it knows the text is UTF-8.
std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// RIFF header, fmt (WAVE_FORMAT_IEEE_FLOAT), fact (frames) and a PAD chunk
// that rounds the header up to 88 bytes, as libsndfile lays them out.
constexpr std::size_t kHeaderSize = 88;
constexpr std::uint32_t kFrameBytes = 2 * sizeof(float);

void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, static_cast<std::uint16_t>(v));
    put16(at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::array<std::uint8_t, kHeaderSize> header(std::uint32_t rate, std::uint32_t frames) {
    std::array<std::uint8_t, kHeaderSize> h{};
    const std::uint32_t data_bytes = frames * kFrameBytes;
    std::memcpy(h.data(), "RIFF", 4);
    put32(&h[4], static_cast<std::uint32_t>(kHeaderSize - 8) + data_bytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[20], 3);   // IEEE float
    put16(&h[22], 2);   // channels
    put32(&h[24], rate);
    put32(&h[28], rate * kFrameBytes);
    put16(&h[32], kFrameBytes);
    put16(&h[34], 32);
    std::memcpy(&h[36], "fact", 4);
    put32(&h[40], 4);
    put32(&h[44], frames);
    std::memcpy(&h[48], "PAD ", 4);
    put32(&h[52], 24);   // zeros up to the data chunk
    std::memcpy(&h[80], "data", 4);
    put32(&h[84], data_bytes);
    return h;
}

class RiffWavOutput final : public WavOutput {
public:
    RiffWavOutput(const std::string& path, int rate)
        : path_(path), partial_(utf8_path(path + ".partial")), rate_(static_cast<std::uint32_t>(rate)) {
        file_.open(partial_, std::ios::binary | std::ios::trunc);
        if (!file_) throw HostError("\"" + path + "\": cannot write: " + std::strerror(errno));
        const auto h = header(rate_, 0);   // rewritten with the sizes in commit
        file_.write(reinterpret_cast<const char*>(h.data()), h.size());
    }
    ~RiffWavOutput() override {
        if (file_.is_open()) {
            file_.close();
            std::error_code ignored;
            std::filesystem::remove(partial_, ignored);
        }
    }
    void write(const float* interleaved, std::uint32_t frames) override {
        // The RIFF sizes are 32 bits: the data must stay under 4 GiB.
        if (frames > (0xFFFFFFFFu - kHeaderSize) / kFrameBytes - frames_)
            throw HostError("\"" + path_ + "\": too long for a WAV file");
        file_.write(reinterpret_cast<const char*>(interleaved), static_cast<std::streamsize>(frames) * kFrameBytes);
        if (!file_) throw HostError("\"" + path_ + "\": write failed: " + std::strerror(errno));
        frames_ += frames;
    }
    void commit() override {
        const auto h = header(rate_, frames_);
        file_.seekp(0);
        file_.write(reinterpret_cast<const char*>(h.data()), h.size());
        file_.close();
        std::error_code error;
        if (file_.fail() || (std::filesystem::rename(partial_, utf8_path(path_), error), error)) {
            std::filesystem::remove(partial_, error);
            throw HostError("\"" + path_ + "\": cannot finish the file");
        }
    }

private:
    std::string path_;
    std::filesystem::path partial_;
    std::uint32_t rate_;
    std::uint32_t frames_ = 0;
    std::ofstream file_;
};

} // namespace

std::unique_ptr<WavOutput> open_riff_wav_output(const std::string& path, int rate) {
    return std::make_unique<RiffWavOutput>(path, rate);
}

} // namespace morvane_tool
