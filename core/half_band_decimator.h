#pragma once

namespace Morvane {

// Halves the sample rate of a stereo signal with two cascades of first-order
// allpass sections (a polyphase half-band filter): y = A1(x0) + A2(x1) for
// each pair of input frames. DC passes with a gain of 2.
class HalfBandDecimator {
public:
    static constexpr float kA = 0.7670700550079346f;
    static constexpr float kB = 0.1935703307390213f;
    static constexpr float kC = 0.04955103620886803f;
    static constexpr float kD = 0.4267366826534271f;

    void reset() {
        for (auto& s : state_) s[0] = s[1] = 0.0f;
    }

    // in: 2 * frames interleaved stereo frames; out: frames interleaved stereo frames.
    void process(const float* in, float* out, int frames) {
        for (int i = 0; i < frames; ++i) {
            const float* x0 = in + 4 * i;
            const float* x1 = x0 + 2;
            for (int c = 0; c < 2; ++c) {
                const float a1 = section(1, kB, section(0, kA, x0[c], c), c);
                const float a2 = section(3, kD, section(2, kC, x1[c], c), c);
                out[2 * i + c] = a1 + a2;
            }
        }
    }

private:
    float section(int index, float a, float in, int channel) {
        float& s = state_[index][channel];
        const float out = a * in + s;
        s = in - a * out;
        return out;
    }

    float state_[4][2] = {};   // per section, left and right side by side
};

} // namespace Morvane
