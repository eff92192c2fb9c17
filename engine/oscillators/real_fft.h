#pragma once

#include <cstddef>
#include <memory>

namespace Morvane {

// Real FFT of a power-of-two size N (at least 4) over kissfft's complex
// transform of size N/2.
//
// Spectrum layout (N floats): DC, Nyquist, re1, im1, re2, im2, ..., re(N/2-1),
// im(N/2-1), with the forward sign e^(-2*pi*i*k*n/N). The backward transform
// is unnormalised: forward then backward gives N times the input.
//
// Both transforms are const and touch no shared scratch, so one instance may
// serve any number of threads at once; neither allocates.
class RealFft {
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return size_; }

    // `in` and `spectrum` must not overlap.
    void forward(const float* in, float* spectrum) const;
    // `work` holds N floats and overlaps neither buffer; `out` may be `spectrum`.
    void backward(const float* spectrum, float* out, float* work) const;

private:
    struct Transforms;
    std::size_t size_;
    std::unique_ptr<const Transforms> transforms_;
};

inline constexpr std::size_t kWavetableFftSize = 2048;

// The process-wide size-2048 transform used by the wavetable build. It is
// created on first use, which allocates: call prepare_wavetable_fft() from a
// non-audio thread (engine construction) before any table is built.
const RealFft& wavetable_fft();
void prepare_wavetable_fft();

} // namespace Morvane
