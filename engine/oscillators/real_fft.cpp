#include "engine/oscillators/real_fft.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <kissfft/kissfft.hh>

namespace Morvane {

using Complex = std::complex<float>;

struct RealFft::Transforms {
    explicit Transforms(std::size_t half)
        : forward(half, false), inverse(half, true), unpack(half) {
        // e^(+2*pi*i*k/N) for the even/odd split of the backward transform;
        // computed in double so large k keep full single precision.
        const double step = std::numbers::pi / static_cast<double>(half);
        for (std::size_t k = 0; k < half; ++k)
            unpack[k] = Complex(static_cast<float>(std::cos(step * static_cast<double>(k))),
                                static_cast<float>(std::sin(step * static_cast<double>(k))));
    }
    kissfft<float> forward;
    kissfft<float> inverse;
    std::vector<Complex> unpack;
};

RealFft::RealFft(std::size_t size) : size_(size) {
    if (size < 4 || (size & (size - 1)) != 0)
        throw std::invalid_argument("RealFft size must be a power of two, at least 4");
    transforms_ = std::make_unique<const Transforms>(size / 2);
}

RealFft::~RealFft() = default;

void RealFft::forward(const float* in, float* spectrum) const {
    // kissfft packs DC and Nyquist into element 0, which is exactly our layout.
    transforms_->forward.transform_real(in, reinterpret_cast<Complex*>(spectrum));
}

void RealFft::backward(const float* spectrum, float* out, float* work) const {
    // With X the half spectrum, the even and odd samples of the result form
    // z[n] = x[2n] + i x[2n+1], whose size-N/2 spectrum is
    //   Z[k] = (X[k] + conj X[M-k]) + i e^(2*pi*i*k/N) (X[k] - conj X[M-k]),
    // already scaled by 2 so the inverse yields N * x.
    const std::size_t half = size_ / 2;
    const Complex* x = reinterpret_cast<const Complex*>(spectrum);
    Complex* z = reinterpret_cast<Complex*>(work);
    const Complex* w = transforms_->unpack.data();

    const float dc = spectrum[0];
    const float nyquist = spectrum[1];
    z[0] = Complex(dc + nyquist, dc - nyquist);
    for (std::size_t k = 1; k < half; ++k) {
        const Complex a = x[k];
        const Complex b = std::conj(x[half - k]);
        const Complex sum = a + b;
        const Complex diff = a - b;
        // i * w * diff, written out to keep the complex product inline.
        const float wr = w[k].real(), wi = w[k].imag();
        const float pr = wr * diff.real() - wi * diff.imag();
        const float pi = wr * diff.imag() + wi * diff.real();
        z[k] = Complex(sum.real() - pi, sum.imag() + pr);
    }
    transforms_->inverse.transform(z, reinterpret_cast<Complex*>(out));
}

const RealFft& wavetable_fft() {
    static const RealFft fft(kWavetableFftSize);
    return fft;
}

void prepare_wavetable_fft() { (void)wavetable_fft(); }

} // namespace Morvane
