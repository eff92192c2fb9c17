#pragma once

#include <clap/stream.h>

#include "framework/chunk/streams.h"

namespace qor::clap {

// Reads from a host's CLAP stream until all bytes have arrived; a read that
// returns 0 or less ends it with false.
class InputStream final : public qor::InputStream {
public:
    explicit InputStream(const clap_istream_t* stream) : stream_(stream) {}
    bool read(void* destination, std::uint32_t count) override {
        auto* out = static_cast<std::uint8_t*>(destination);
        std::uint32_t done = 0;
        while (done < count) {
            const std::int64_t n = stream_->read(stream_, out + done, count - done);
            if (n <= 0 || n > static_cast<std::int64_t>(count - done)) return false;
            done += static_cast<std::uint32_t>(n);
        }
        return true;
    }

private:
    const clap_istream_t* stream_;
};

// Writes to a host's CLAP stream. A host may accept fewer bytes than offered,
// so writing goes on until everything is taken; a failure is remembered.
class OutputStream final : public qor::OutputStream {
public:
    explicit OutputStream(const clap_ostream_t* stream) : stream_(stream) {}
    void write(const void* source, std::uint32_t count) override {
        const auto* in = static_cast<const std::uint8_t*>(source);
        std::uint32_t done = 0;
        while (!failed_ && done < count) {
            const std::int64_t n = stream_->write(stream_, in + done, count - done);
            if (n <= 0 || n > static_cast<std::int64_t>(count - done)) failed_ = true;
            else done += static_cast<std::uint32_t>(n);
        }
    }
    bool failed() const { return failed_; }

private:
    const clap_ostream_t* stream_;
    bool failed_ = false;
};

} // namespace qor::clap
