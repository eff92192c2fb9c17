#pragma once

#include <algorithm>
#include <cstdint>

#include <pluginterfaces/base/ibstream.h>

#include "framework/chunk/streams.h"

namespace qor::vst3 {

// Reads from a host's IBStream until all bytes have arrived; a read that
// fails or delivers nothing ends it with false.
class IBStreamInputStream final : public qor::InputStream {
public:
    explicit IBStreamInputStream(Steinberg::IBStream* stream) : stream_(stream) {}
    bool read(void* destination, std::uint32_t count) override {
        auto* out = static_cast<std::uint8_t*>(destination);
        std::uint32_t done = 0;
        while (done < count) {
            const auto want = static_cast<Steinberg::int32>(std::min<std::uint32_t>(count - done, 0x7FFFFFFF));
            Steinberg::int32 got = 0;
            if (stream_->read(out + done, want, &got) != Steinberg::kResultOk || got <= 0 || got > want)
                return false;
            done += static_cast<std::uint32_t>(got);
        }
        return true;
    }

private:
    Steinberg::IBStream* stream_;
};

// Writes to a host's IBStream. A host may take fewer bytes than offered, so
// writing goes on until everything is taken; a failure is remembered.
class IBStreamOutputStream final : public qor::OutputStream {
public:
    explicit IBStreamOutputStream(Steinberg::IBStream* stream) : stream_(stream) {}
    void write(const void* source, std::uint32_t count) override {
        const auto* in = static_cast<const std::uint8_t*>(source);
        std::uint32_t done = 0;
        while (!failed_ && done < count) {
            const auto offer = static_cast<Steinberg::int32>(std::min<std::uint32_t>(count - done, 0x7FFFFFFF));
            Steinberg::int32 taken = 0;
            if (stream_->write(const_cast<std::uint8_t*>(in + done), offer, &taken) != Steinberg::kResultOk ||
                taken <= 0 || taken > offer)
                failed_ = true;
            else
                done += static_cast<std::uint32_t>(taken);
        }
    }
    bool failed() const { return failed_; }

private:
    Steinberg::IBStream* stream_;
    bool failed_ = false;
};

} // namespace qor::vst3
