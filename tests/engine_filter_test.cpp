#include <gtest/gtest.h>

#include "denormal_watch.h"

#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/filters/filter_slot.h"
#include "engine/units.h"

namespace Morvane {
namespace {

using Complex = std::complex<double>;

constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

// The exact value of the cutoff coefficient: 1000 Hz at 48 kHz gives 0.0654, and a cutoff equal to
// the sample rate gives pi.
float g_for(double hz, double rate = kRate) { return static_cast<float>(kPi * hz / rate); }
int index_of(FilterType type) { return static_cast<int>(type); }

struct Frame {
    F4 left;
    F4 right;
};

// Feeds `frames` frames (a multiple of 16) from input(n) through the slot at a
// fixed cutoff and resonance and hands each output frame to output(n, frame).
template <class Input, class Output>
void run(FilterSlot& slot, int frames, F4 g, F4 resonance, Input input, Output output) {
    StereoBlock4 block;
    // Whole blocks are always processed, so 20 frames would yield 32 callbacks. Within a block,
    // all inputs are fetched before the first output is delivered; callbacks that share state must
    // allow for that.
    for (int start = 0; start < frames; start += kSubBlockFrames) {
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const Frame in = input(start + n);
            block.left[n] = in.left;
            block.right[n] = in.right;
        }
        slot.process(block, g, resonance);
        for (int n = 0; n < kSubBlockFrames; ++n) output(start + n, Frame{block.left[n], block.right[n]});
    }
}

Frame silence(int) { return Frame{F4(0.0f), F4(0.0f)}; }

// Deterministic white noise in -amplitude..amplitude, different per lane and channel.
class Noise {
public:
    // Every instance starts from the same seed, so two runs with new generators get identical
    // input. Copies continue on their own, which matters because the run helper takes its input by
    // value.
    explicit Noise(float amplitude) : amplitude_(amplitude) {}
    Frame operator()(int) {
        Frame f;
        // Draws eight values per frame in a fixed order. The frame number is ignored; only the
        // call count decides the output.
        for (int lane = 0; lane < 4; ++lane) {
            f.left.set_lane(lane, next());
            f.right.set_lane(lane, next());
        }
        return f;
    }

private:
    float next() {
        // Relies on unsigned 32-bit wrap-around, which is well defined.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly. Scaled by 2 / 2^24 and shifted by 1, state 0 gives
        // -amplitude and the largest state ends just below +amplitude.
        return amplitude_ * (static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    float amplitude_;
    std::uint32_t state_ = 12345u;
};

// Stricter than ==: +0 and -0 count as different, and equal NaN patterns count as the same.
bool same_bits(F4 a, F4 b) {
    float x[4];
    float y[4];
    a.store(x);
    b.store(y);
    return std::memcmp(x, y, sizeof x) == 0;
}

// ---------------------------------------------------------------------------
// Small-signal frequency response against the analogue prototypes discretised
// with the same trapezoidal one-pole, L = g (1 + z^-1) / ((1 + g) + (g - 1) z^-1).
// For small signals the saturation gains sit at their value for the 0.08
// offset, so the filters are linear there.

Complex one_pole(double g, double w) {
    // One sample of delay at w radians per sample. At w = 0 the response is 2g / 2g = 1, and at w
    // = pi the numerator vanishes, so the pole pair passes DC and blocks Nyquist.
    const Complex z1 = std::polar(1.0, -w);
    return g * (1.0 + z1) / ((1.0 + g) + (g - 1.0) * z1);
}

// The two gains work out to about 0.967 and 0.968. They are evaluated at the offset itself, since
// a tiny signal hardly moves the operating point away from it.
const double kSigma0 = 1.0 / (0.3701171 * 0.08 * 0.08 + 1.1605589) + 0.10710007;     // S(0.08)
const double kSigma2_0 = 1.0 / (0.059218735 * 0.08 * 0.08 + 1.1605589) + 0.10710007; // S2(0.08)

Complex model_response(FilterType type, double g, double rate, double r, double w) {
    const Complex L = one_pole(g, w);
    // Near the cutoff L is 1 / (1 + j), so this product is 0.5. The Sallen-Key loop then reaches
    // 2.4 * 0.968 * 0.5 = 1.16 times r, and crosses 1 at a resonance of about 0.86. The model is
    // only valid below that, where the filter does not oscillate.
    const Complex band = L * (1.0 - L);   // the Sallen-Key loop's shape
    const double k_sk = 2.4 * r * kSigma2_0;
    const double k_mo = 4.4 * r;
    switch (type) {
    case FilterType::SkLowpass2: return L * L / (1.0 - k_sk * band);
    case FilterType::SkBandpass2: return band / (1.0 - k_sk * band);
    case FilterType::SkHighpass2: return (1.0 - L) * (1.0 - L) / (1.0 - k_sk * band);
    case FilterType::Notch:
        // The numerator is L squared plus (1 - L) squared, which cancels at the cutoff. The loop
        // factor is zero at r = 0.5, damps below it and reaches only 1.99 * 0.968 * 0.5 = 0.96 at
        // r = 1, so the notch stays stable over the whole range.
        return (1.0 - 2.0 * L + 2.0 * L * L) / (1.0 - (3.98 * r - 1.99) * kSigma2_0 * band);
    case FilterType::MoLowpass4: {
        const Complex forward = kSigma0 * L * L * L * L;
        // The factor in front makes up for part of the level lost to feedback. At the cutoff the
        // fourth power of L is -1/4, so the loop reaches 1 at a resonance of about 0.94.
        return (1.0 + k_mo / 2) * forward / (1.0 + k_mo * forward);
    }
    case FilterType::AcidLowpass4: {
        // Two poles sit at 0.8 g and two are shifted up by fixed amounts over the rate. At 48 kHz
        // and 1 kHz these are 0.052, 0.073 and 0.136, so this response depends on the sample rate
        // as well as on g.
        const Complex low = one_pole(0.8 * g, w);
        const Complex forward = kSigma0 * low * low * one_pole(0.8 * g + 1000.0 / rate, w) *
                                one_pole(0.8 * g + 4000.0 / rate, w);
        return (1.0 + k_mo / 2) * forward / (1.0 + k_mo * forward);
    }
    case FilterType::MoBandpass4: {
        const Complex forward = kSigma0 * band * band;
        // The centre value of band squared is +1/4, not -1/4 as for the lowpass, hence the minus
        // sign in the denominator.
        return (2.0 + k_mo) * forward / (1.0 - k_mo * forward);
    }
    case FilterType::MoHighpass4: {
        const Complex forward = kSigma0 * (1.0 - L) * (1.0 - L) * (1.0 - L) * (1.0 - L);
        return (1.0 + k_mo / 2) * forward / (1.0 + k_mo * forward);
    }
    default: return 1.0;
    }
}

// Each lane plays its own sine: two octaves below the 1 kHz cutoff, at it,
// and two and four octaves above. The right channel gets a cosine at half the
// level. Returns the measured complex gain per channel and lane.
constexpr double kProbeCutoff = 1000.0;
// The probes land at 250, 1000, 4000 and 16000 Hz.
constexpr double kProbeMultiples[4] = {0.25, 1.0, 4.0, 16.0};

struct Response {
    Complex gain[2][4];
};

Response measure_response(FilterType type, float resonance, float rate) {
    constexpr float kAmplitude = 0.001f;   // small enough for the saturation to stay linear
    // A quarter of a second for the transient to die away. It would otherwise leak into the
    // correlation.
    const int warmup = static_cast<int>(rate / 4);
    constexpr int kWindow = 48000;          // whole periods of every probe at 48 and 96 kHz
    const float g = g_for(kProbeCutoff, rate);

    FilterSlot slot;
    // Installed at 48 kHz on purpose, then moved to the requested rate, so the change of rate is
    // covered as well as the type.
    slot.set_type(index_of(type), kRate, F4(g));
    slot.set_sample_rate(rate);

    double w[4];
    for (int lane = 0; lane < 4; ++lane) w[lane] = 2.0 * kPi * kProbeCutoff * kProbeMultiples[lane] / rate;
    // A pure function of the frame number, so the output callback can compute the input again
    // rather than store it.
    auto input = [&](int n) {
        Frame f;
        for (int lane = 0; lane < 4; ++lane) {
            f.left.set_lane(lane, kAmplitude * static_cast<float>(std::sin(w[lane] * n)));
            // Cosine at half level on the right: any crosstalk between the channels would show up
            // as a wrong phase or magnitude.
            f.right.set_lane(lane, 0.5f * kAmplitude * static_cast<float>(std::cos(w[lane] * n)));
        }
        return f;
    };
    Complex in[2][4];
    Complex out[2][4];
    run(slot, warmup + kWindow, F4(g), F4(resonance), input, [&](int n, Frame y) {
        if (n < warmup) return;
        const Frame x = input(n);
        for (int lane = 0; lane < 4; ++lane) {
            // Multiplying by the conjugate rotation and summing picks out one frequency. Over
            // whole periods the mirrored component adds up to zero.
            const Complex e = std::polar(1.0, -w[lane] * n);
            in[0][lane] += static_cast<double>(x.left[lane]) * e;
            in[1][lane] += static_cast<double>(x.right[lane]) * e;
            out[0][lane] += static_cast<double>(y.left[lane]) * e;
            out[1][lane] += static_cast<double>(y.right[lane]) * e;
        }
    });
    // Dividing by the input's own correlation removes the probe's level and starting phase, which
    // leaves the complex gain.
    Response r;
    for (int ch = 0; ch < 2; ++ch)
        for (int lane = 0; lane < 4; ++lane) r.gain[ch][lane] = out[ch][lane] / in[ch][lane];
    return r;
}

struct ResponseCase {
    FilterType type;
    float resonance;
    float rate;   // set after installing at 48 kHz
};

class FilterResponse : public testing::TestWithParam<ResponseCase> {};

// Magnitude and phase at every probe, both channels.
TEST_P(FilterResponse, MatchesTheSmallSignalModel) {
    const ResponseCase c = GetParam();
    const Response measured = measure_response(c.type, c.resonance, c.rate);
    for (int lane = 0; lane < 4; ++lane) {
        const double w = 2.0 * kPi * kProbeCutoff * kProbeMultiples[lane] / c.rate;
        const Complex expected = model_response(c.type, g_for(kProbeCutoff, c.rate), c.rate, c.resonance, w);
        for (int ch = 0; ch < 2; ++ch) {
            // The absolute term covers responses close to silence. A ladder at four octaves is
            // near 2e-6, where a 1 % limit would ask for more than single precision arithmetic may
            // give.
            EXPECT_LE(std::abs(measured.gain[ch][lane] - expected), 0.01 * std::abs(expected) + 2e-5)
                << "at " << kProbeMultiples[lane] << " x cutoff, channel " << ch << ": measured |H| "
                << std::abs(measured.gain[ch][lane]) << ", expected " << std::abs(expected);
        }
    }
}

// Names are looked up by enumerator value, so the list must keep the order of the filter types.
// Resonance is written in percent: 0.5 at 48 kHz gives "SkLowpass2_reso50_48000".
std::string response_case_name(const testing::TestParamInfo<ResponseCase>& info) {
    static const char* const kNames[] = {"SkLowpass2",  "MoLowpass4",  "AcidLowpass4", "SkBandpass2", "MoBandpass4",
                                         "SkHighpass2", "MoHighpass4", "Notch",        "CombPlus",    "CombMinus"};
    const ResponseCase& c = info.param;
    return std::string(kNames[index_of(c.type)]) + "_reso" + std::to_string(static_cast<int>(c.resonance * 100)) + "_" +
           std::to_string(static_cast<int>(c.rate));
}

// Resonance stops at 0.5 for all types but the notch, because the others oscillate at full
// resonance and then have no small-signal gain to measure. The 96 kHz case is for the type whose
// poles depend on the rate.
INSTANTIATE_TEST_SUITE_P(
    AllZeroDelayTypes, FilterResponse,
    testing::Values(ResponseCase{FilterType::SkLowpass2, 0.0f, kRate}, ResponseCase{FilterType::SkLowpass2, 0.5f, kRate},
                    ResponseCase{FilterType::SkBandpass2, 0.0f, kRate}, ResponseCase{FilterType::SkBandpass2, 0.5f, kRate},
                    ResponseCase{FilterType::SkHighpass2, 0.0f, kRate}, ResponseCase{FilterType::SkHighpass2, 0.5f, kRate},
                    ResponseCase{FilterType::Notch, 0.0f, kRate}, ResponseCase{FilterType::Notch, 0.5f, kRate},
                    ResponseCase{FilterType::Notch, 1.0f, kRate}, ResponseCase{FilterType::MoLowpass4, 0.0f, kRate},
                    ResponseCase{FilterType::MoLowpass4, 0.5f, kRate}, ResponseCase{FilterType::AcidLowpass4, 0.0f, kRate},
                    ResponseCase{FilterType::AcidLowpass4, 0.5f, kRate},
                    ResponseCase{FilterType::AcidLowpass4, 0.5f, 96000.0f},
                    ResponseCase{FilterType::MoBandpass4, 0.0f, kRate}, ResponseCase{FilterType::MoBandpass4, 0.5f, kRate},
                    ResponseCase{FilterType::MoHighpass4, 0.0f, kRate}, ResponseCase{FilterType::MoHighpass4, 0.5f, kRate}),
    response_case_name);

// Plain numbers for the lowpasses without resonance, independent of the model:
// -6 dB per pole pair at the cutoff, S(0.08) = 0.967 costing the ladders
// 0.29 dB, and the trapezoidal map steepening the slope towards Nyquist.
TEST(FilterResponse, LowpassesAtAndAboveTheCutoff) {
    struct Row {
        FilterType type;
        double at_cutoff_db;
        double two_octaves_up_db;
        double four_octaves_up_db;
    };
    // The third pair of poles up does not sit at the cutoff, which is why the last row differs
    // from the plain ladder above it by less than half a decibel at the cutoff and by several
    // further up.
    const Row rows[] = {
        {FilterType::SkLowpass2, -6.03, -24.99, -56.92},
        {FilterType::MoLowpass4, -12.36, -50.27, -114.13},
        {FilterType::AcidLowpass4, -11.95, -47.46, -110.72},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(index_of(row.type));
        const Response r = measure_response(row.type, 0.0f, kRate);
        // Lanes 1 to 3 are the probes at the cutoff and two and four octaves above it.
        auto db = [&](int lane) { return 20.0 * std::log10(std::abs(r.gain[0][lane])); };
        EXPECT_NEAR(db(1), row.at_cutoff_db, 0.1);
        EXPECT_NEAR(db(2), row.two_octaves_up_db, 0.1);
        EXPECT_NEAR(db(3), row.four_octaves_up_db, 0.3);
    }
}

// ---------------------------------------------------------------------------

// Full resonance makes these types ring on forever after a burst; the
// saturation sets the level, whatever the burst's loudness.
TEST(FilterResonance, SelfOscillationIsBoundedAndSetBySaturation) {
    const FilterType types[] = {FilterType::SkLowpass2,  FilterType::SkBandpass2, FilterType::SkHighpass2,
                                FilterType::MoLowpass4,  FilterType::MoBandpass4, FilterType::MoHighpass4};
    for (FilterType type : types) {
        SCOPED_TRACE(index_of(type));
        float peak[2] = {};
        // The two bursts differ by a factor of 10000, yet the level left at the end must come out
        // the same.
        const float bursts[2] = {0.01f, 100.0f};
        for (int b = 0; b < 2; ++b) {
            FilterSlot slot;
            slot.set_type(index_of(type), kRate, F4(g_for(1000.0)));
            Noise noise(bursts[b]);
            float loudest = 0.0f;
            // One second in all: 2400 frames of noise, then silence. Only the last 9600 frames
            // count for the final level, which gives the oscillation time to settle from either
            // side.
            run(slot, 48000, F4(g_for(1000.0)), F4(1.0f),
                [&](int n) { return n < 2400 ? noise(n) : silence(n); },
                [&](int n, Frame y) {
                    for (int lane = 0; lane < 4; ++lane) {
                        ASSERT_TRUE(std::isfinite(y.left[lane]));
                        loudest = std::max(loudest, std::fabs(y.left[lane]));
                        if (n >= 38400) peak[b] = std::max(peak[b], std::fabs(y.left[lane]));
                    }
                });
            // The limit follows the burst but not below 1: it is 20 for the quiet burst and 2000
            // for the loud one.
            EXPECT_LT(loudest, 20.0f * std::max(1.0f, bursts[b]));
        }
        // The lower bound proves that the filter still sounds 0.95 s after the burst; the upper
        // one that saturation holds it.
        EXPECT_GT(peak[0], 0.1f);
        EXPECT_LT(peak[0], 10.0f);
        EXPECT_NEAR(peak[1], peak[0], 0.05f * peak[0]);
    }
}

// ---------------------------------------------------------------------------

TEST(FilterCutoff, ExponentGivesPiTimesFrequencyOverRateCappedAtPi) {
    struct Row {
        float rate;
        double hz;
    };
    const Row rows[] = {{48000.0f, 20.0},     {48000.0f, 1000.0},  {48000.0f, 22000.0}, {44100.0f, 440.0},
                        {48000.0f, 48000.0},  {48000.0f, 96000.0}, {44100.0f, 1.0e7},   {96000.0f, 96000.0}};
    for (const Row& row : rows) {
        const float pitch_base = units::pitch_base(row.rate);
        const float cutoff = units::log2_hz_to_cutoff(static_cast<float>(std::log2(row.hz)));
        // Pitch base and cutoff are both logarithmic, so adding them multiplies frequency by pi
        // over the rate before the exponent is taken.
        const float g = filter_cutoff_g(F4(pitch_base + cutoff))[0];
        // From the sample rate upwards the cap must be hit exactly. Below it the result carries
        // the relative error of the exponent, for which 0.5 % is allowed.
        if (row.hz >= row.rate)
            EXPECT_EQ(g, kFilterMaxG) << row.hz;
        else
            EXPECT_NEAR(g, kPi * row.hz / row.rate, 0.005 * kPi * row.hz / row.rate) << row.hz;   // fast exponent
    }
}

// A target beyond pi is held at pi, and nothing blows up at the extremes.
TEST(FilterCutoff, EveryTypeStaysFiniteAtTheExtremes) {
    for (int type = 0; type < kFilterTypeCount; ++type) {
        SCOPED_TRACE(type);
        std::vector<Frame> at_pi;
        std::vector<Frame> beyond;
        // The first two targets must behave alike, one at the limit and one beyond it, so their
        // outputs are kept. The zero target is checked for finite output only.
        for (float g_target : {kFilterMaxG, 10.0f, 0.0f}) {
            FilterSlot slot;
            slot.set_type(type, kRate, F4(g_target));
            Noise noise(10.0f);
            std::vector<Frame> out;
            // The generator is copied into the call and starts from its seed for every target,
            // which the bit-by-bit comparison below needs.
            run(slot, 4800, F4(g_target), F4(1.0f), noise, [&](int, Frame y) {
                for (int lane = 0; lane < 4; ++lane) {
                    ASSERT_TRUE(std::isfinite(y.left[lane]) && std::isfinite(y.right[lane]));
                }
                out.push_back(y);
            });
            if (g_target == kFilterMaxG) at_pi = out;
            if (g_target == 10.0f) beyond = out;
        }
        ASSERT_EQ(at_pi.size(), beyond.size());
        for (std::size_t n = 0; n < at_pi.size(); ++n) {
            ASSERT_TRUE(same_bits(at_pi[n].left, beyond[n].left) && same_bits(at_pi[n].right, beyond[n].right)) << n;
        }
    }
}

// ---------------------------------------------------------------------------
// Combs: an impulse in every lane, each lane tuned to its own frequency.

struct EchoRun {
    std::vector<Frame> out;
};

EchoRun comb_impulse(FilterType type, float rate, const std::array<float, 4>& hz, float resonance, int frames,
                     float impulse = 1.0f) {
    FilterSlot slot;
    slot.set_type(index_of(type), kRate, F4(1.0f));
    slot.set_sample_rate(rate);
    const F4 g(g_for(hz[0], rate), g_for(hz[1], rate), g_for(hz[2], rate), g_for(hz[3], rate));
    // Sets the starting cutoff to the real one. Without it the first block would ramp from the 1.0
    // used at installation, and the delay would slide while the impulse passes.
    slot.reset(g);
    EchoRun r;
    run(slot, frames, g, F4(resonance),
        [&](int n) { return n == 0 ? Frame{F4(impulse), F4(-0.5f * impulse)} : silence(n); },
        [&](int, Frame y) { r.out.push_back(y); });
    return r;
}

// Without feedback the comb is 0.7 (x + y): the dry impulse and one echo a
// period of the cutoff later, split between two frames when that period is
// fractional; "Comb-" inverts the echo. Delays beyond the line are held at
// its end, and the line grows with the sample rate.
TEST(CombFilter, SingleEchoOnePeriodLater) {
    struct Row {
        FilterType type;
        float rate;
        std::array<float, 4> hz;
        std::array<double, 4> echo_at;   // frames after the impulse
    };
    // The echo time is rate / hz, as in 48000 / 480 = 100 frames. At 2 Hz it would be 24000,
    // beyond the line, so it is held at 8191; 0 Hz ends up there too. At 96 kHz the limit becomes
    // 16383, and a cutoff equal to the rate gives the shortest delay here, 1 frame.
    const Row rows[] = {
        {FilterType::CombPlus, 48000.0f, {480.0f, 1000.0f, 320.0f, 48000.0f / 150.5f}, {100, 48, 150, 150.5}},
        {FilterType::CombMinus, 48000.0f, {480.0f, 1000.0f, 320.0f, 48000.0f / 150.5f}, {100, 48, 150, 150.5}},
        {FilterType::CombPlus, 48000.0f, {2.0f, 5.0f, 20.0f, 0.0f}, {8191, 8191, 2400, 8191}},
        {FilterType::CombPlus, 96000.0f, {2.0f, 10.0f, 20.0f, 96000.0f}, {16383, 9600, 4800, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << index_of(row.type) << " at " << row.rate);
        const float sign = row.type == FilterType::CombPlus ? 1.0f : -1.0f;
        // 16400 frames reach just past the longest echo, which may touch frames 16383 and 16384.
        const EchoRun r = comb_impulse(row.type, row.rate, row.hz, 0.0f, 16400);
        for (int lane = 0; lane < 4; ++lane) {
            const int whole = static_cast<int>(row.echo_at[lane]);
            const double fraction = row.echo_at[lane] - whole;
            for (int n = 0; n < static_cast<int>(r.out.size()); ++n) {
                double expected = 0.0;
                if (n == 0) expected = 0.7;
                // Linear interpolation shares the echo: a delay of 150.5 puts 0.35 on frame 150
                // and 0.35 on frame 151. Every other frame has to be silent.
                if (n == whole) expected += 0.7 * sign * (1.0 - fraction);
                if (n == whole + 1) expected += 0.7 * sign * fraction;
                ASSERT_NEAR(r.out[n].left[lane], expected, 1e-3) << "lane " << lane << " frame " << n;
                ASSERT_NEAR(r.out[n].right[lane], -0.5 * expected, 1e-3) << "lane " << lane << " frame " << n;
            }
        }
    }
}

// With feedback the echoes repeat every period, each scaled by the
// resonance; "Comb-" flips the sign of every repeat.
TEST(CombFilter, FeedbackRepeatsScaledByResonance) {
    for (FilterType type : {FilterType::CombPlus, FilterType::CombMinus}) {
        SCOPED_TRACE(index_of(type));
        const float sign = type == FilterType::CombPlus ? 1.0f : -1.0f;
        const std::array<float, 4> hz = {480.0f, 480.0f, 1000.0f, 1000.0f};
        const std::array<int, 4> period = {100, 100, 48, 48};
        const std::array<float, 4> resonance = {0.5f, 0.5f, 0.9f, 0.9f};
        FilterSlot slot;
        const F4 g(g_for(hz[0]), g_for(hz[1]), g_for(hz[2]), g_for(hz[3]));
        slot.set_type(index_of(type), kRate, g);
        std::vector<Frame> out;
        run(slot, 1600, g, F4(resonance[0], resonance[1], resonance[2], resonance[3]),
            [&](int n) { return n == 0 ? Frame{F4(0.1f), F4(0.1f)} : silence(n); },
            [&](int, Frame y) { out.push_back(y); });
        for (int lane = 0; lane < 4; ++lane) {
            // Starts at the first echo, since the dry impulse at frame 0 is not scaled by the
            // feedback. With a period of 100 and resonance 0.5, frames 200 and 100 must have the
            // ratio 0.5, or -0.5 for the inverting type.
            for (int repeat = 1; repeat <= 3; ++repeat) {
                const float earlier = out[repeat * period[lane]].left[lane];
                const float later = out[(repeat + 1) * period[lane]].left[lane];
                EXPECT_NEAR(later / earlier, sign * resonance[lane], 0.02) << "lane " << lane << " repeat " << repeat;
            }
        }
    }
}

// The cutoff moves linearly within a block, reaching the target on its last
// frame, and the next block starts from there. A comb without feedback fed a
// rising line x[n] = n shows it: interpolating a line is exact, so the output
// 0.7 (x + y) reveals the delay pi / g at every frame.
TEST(CombFilter, CutoffRampsPerFrameToTheTarget) {
    // The delay is pi / g, so these two cutoffs stand for delays of 100 and 50 frames.
    const float g0 = kFilterMaxG / 100.0f;
    const float g1 = kFilterMaxG / 50.0f;
    FilterSlot slot;
    slot.set_type(index_of(FilterType::CombPlus), kRate, F4(g0));
    std::vector<float> delays;
    int frame = 0;
    // Eight blocks at the first cutoff make 128 frames, more than the delay of 100, so the line
    // holds real input before the ramp begins. The first g1 block ramps and the second shows that
    // the target is kept.
    for (float target : {g0, g0, g0, g0, g0, g0, g0, g0, g1, g1}) {
        StereoBlock4 block;
        for (int n = 0; n < kSubBlockFrames; ++n) block.left[n] = block.right[n] = F4(static_cast<float>(frame + n));
        slot.process(block, F4(target), F4(0.0f));
        for (int n = 0; n < kSubBlockFrames; ++n, ++frame) {
            const float x = static_cast<float>(frame);
            // Undoes y_out = 0.7 (x + y). As the input equals its frame number, x - y is directly
            // the delay in frames; it is meaningful only once the line has filled.
            const float y = block.left[n][0] / 0.7f - x;
            delays.push_back(x - y);
        }
    }
    for (int n = 0; n < 16; ++n) {
        // The step counts from 1 to 16, so frame 0 has already moved and frame 15 is on the
        // target. At n = 7 the cutoff is 1.5 times g0 and the delay 66.7 frames.
        const float g = g0 + (g1 - g0) * static_cast<float>(n + 1) / 16.0f;
        EXPECT_NEAR(delays[128 + n], kFilterMaxG / g, 2e-3) << "frame " << n << " of the ramp";
        EXPECT_NEAR(delays[144 + n], 50.0f, 2e-3) << "frame " << n << " after the ramp";
    }
}

// ---------------------------------------------------------------------------

TEST(FilterSlot, EmptySlotPassesTheSignalUnchanged) {
    // Besides the pass-through value itself, numbers just past the last type, far above it and
    // below zero must all empty the slot.
    for (int type : {kFilterPassThrough, kFilterTypeCount, 255, -7}) {
        FilterSlot slot;
        slot.set_type(index_of(FilterType::CombPlus), kRate, F4(0.1f));   // replaced below
        slot.set_type(type, kRate, F4(0.1f));
        EXPECT_EQ(slot.type(), kFilterPassThrough);
        Noise noise(1.0f);
        StereoBlock4 block;
        StereoBlock4 original;
        for (int n = 0; n < kSubBlockFrames; ++n) {
            const Frame f = noise(n);
            block.left[n] = original.left[n] = f.left;
            block.right[n] = original.right[n] = f.right;
        }
        // These calls have no filter to act on and must leave the slot passing audio. The changed
        // cutoff and full resonance would show at once if a comb were still installed.
        slot.set_sample_rate(96000.0f);
        slot.reset(F4(0.2f));
        slot.process(block, F4(0.3f), F4(1.0f));
        for (int n = 0; n < kSubBlockFrames; ++n) {
            EXPECT_TRUE(same_bits(block.left[n], original.left[n]) && same_bits(block.right[n], original.right[n]));
        }
    }
    FilterSlot fresh;
    EXPECT_EQ(fresh.type(), kFilterPassThrough);
}

// After loud input and a cutoff sweep, reset leaves every type exactly as a
// freshly installed one; set_sample_rate does the same for the combs' lines.
TEST(FilterSlot, ResetAndSampleRateChangeClearTheState) {
    // Each lane gets its own cutoff and resonance, from none to full, so one run covers both
    // decaying and oscillating states.
    const F4 g(g_for(300.0), g_for(1000.0), g_for(5000.0), g_for(40.0));
    const F4 resonance(0.0f, 0.4f, 0.8f, 1.0f);
    auto probe = [](int n) {
        const float x = std::sin(0.05f * static_cast<float>(n));
        return Frame{F4(x), F4(-x)};
    };
    auto record = [&](FilterSlot& slot) {
        std::vector<Frame> out;
        run(slot, 1600, g, resonance, probe, [&](int, Frame y) { out.push_back(y); });
        return out;
    };
    auto expect_same = [](const std::vector<Frame>& a, const std::vector<Frame>& b) {
        for (std::size_t n = 0; n < a.size(); ++n) {
            ASSERT_TRUE(same_bits(a[n].left, b[n].left) && same_bits(a[n].right, b[n].right)) << "frame " << n;
        }
    };
    for (int type = 0; type < kFilterTypeCount; ++type) {
        SCOPED_TRACE(type);
        FilterSlot fresh;
        fresh.set_type(type, kRate, g);
        // The reference is recorded from a slot that has never processed anything else; the same
        // probe signal is used for all comparisons.
        const std::vector<Frame> expected = record(fresh);

        FilterSlot used;
        used.set_type(type, kRate, g);
        // One 4800-frame run moves the cutoff away from g and fills every state with loud noise at
        // full resonance.
        run(used, 4800, F4(0.5f), F4(1.0f), Noise(50.0f), [](int, Frame) {});
        // Reset has to restore the cutoff as well as clear the states. If the slot still stood at
        // 0.5, the first recorded block would ramp back to g and the bits would differ.
        used.reset(g);
        expect_same(record(used), expected);

        if (type == index_of(FilterType::CombPlus) || type == index_of(FilterType::CombMinus)) {
            FilterSlot moved;
            moved.set_type(type, kRate, g);
            run(moved, 4800, g, F4(1.0f), Noise(50.0f), [](int, Frame) {});
            // The rate does not actually change here, yet the lines must be cleared. The cutoff
            // stayed at g during the noise, so the comparison does not depend on this call
            // restoring it.
            moved.set_sample_rate(kRate);
            expect_same(record(moved), expected);
        }
    }
}

// Comb lines lent to a slot sound exactly as the slot's own, and both as a
// freshly installed comb, after an install, rate changes whose lines arrive
// just before them (longer ones, then shorter ones), a reset after loud
// input, and a type change away and back. The runs wrap the lines, so what
// a change must clear is read. Lent memory only ever comes fresh.
TEST(FilterSlot, LentCombLinesSoundAsTheSlotsOwn) {
    const F4 g(g_for(300.0), g_for(1000.0), g_for(5000.0), g_for(40.0));
    const F4 resonance(0.0f, 0.4f, 0.8f, 1.0f);
    constexpr int kFrames = 20000;   // longer than the lines at twice the rate
    for (FilterType comb : {FilterType::CombPlus, FilterType::CombMinus}) {
        SCOPED_TRACE(index_of(comb));
        FilterSlot own, lent;
        std::vector<std::vector<float>> memories;
        auto lend_for = [&](float rate) {
            memories.emplace_back(FilterSlot::comb_line_floats(rate), 0.0f);
            lent.lend_comb_lines(memories.back());
        };
        auto both = [&](auto change) {
            change(own);
            change(lent);
        };
        auto expect_fresh_output = [&](const char* after, float rate) {
            SCOPED_TRACE(after);
            FilterSlot fresh;
            fresh.set_type(index_of(comb), rate, g);
            std::vector<Frame> expected, a, b;
            run(fresh, kFrames, g, resonance, Noise(50.0f), [&](int, Frame y) { expected.push_back(y); });
            run(own, kFrames, g, resonance, Noise(50.0f), [&](int, Frame y) { a.push_back(y); });
            run(lent, kFrames, g, resonance, Noise(50.0f), [&](int, Frame y) { b.push_back(y); });
            for (std::size_t n = 0; n < expected.size(); ++n) {
                ASSERT_TRUE(same_bits(a[n].left, expected[n].left) && same_bits(a[n].right, expected[n].right)) << n;
                ASSERT_TRUE(same_bits(b[n].left, expected[n].left) && same_bits(b[n].right, expected[n].right)) << n;
            }
        };
        lend_for(kRate);
        both([&](FilterSlot& s) { s.set_type(index_of(comb), kRate, g); });
        expect_fresh_output("the install", kRate);
        lend_for(2.0f * kRate);
        both([&](FilterSlot& s) { s.set_sample_rate(2.0f * kRate); });
        expect_fresh_output("the doubled rate", 2.0f * kRate);
        both([&](FilterSlot& s) { s.reset(g); });
        expect_fresh_output("a reset", 2.0f * kRate);
        lend_for(kRate);
        both([&](FilterSlot& s) { s.set_sample_rate(kRate); });
        expect_fresh_output("the rate back", kRate);
        both([&](FilterSlot& s) {
            s.set_type(index_of(FilterType::Notch), kRate, g);
            s.set_type(index_of(comb), kRate, g);
        });
        expect_fresh_output("a type change away and back", kRate);
    }
}

// With flush-to-zero off, no arithmetic in the filters may meet a denormal
// while they fade after loud input, and without resonance they end in exact
// silence.
TEST(FilterSlot, FadesWithoutDenormals) {
    const double cutoffs[] = {20.0, 1000.0, 48000.0 / kPi /* g = 1 */, 22000.0};
    for (int type = 0; type < kFilterTypeCount; ++type) {
        for (double hz : cutoffs) {
            for (float resonance : {0.0f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << type << " at " << hz << " Hz, resonance " << resonance);
                FilterSlot slot;
                slot.set_type(type, kRate, F4(g_for(hz)));
                Noise noise(100.0f);
                // Lives outside the loop so that the last processed block can still be examined
                // after it.
                StereoBlock4 block;
                bool denormal_seen = false;
                // Two seconds at 48 kHz: 4800 loud frames, then silence for the rest, which takes
                // the states down through the smallest floats.
                for (int start = 0; start < 96000; start += kSubBlockFrames) {
                    for (int n = 0; n < kSubBlockFrames; ++n) {
                        const Frame in = start < 4800 ? noise(n) : silence(n);
                        block.left[n] = in.left;
                        block.right[n] = in.right;
                    }
                    {
                        // Scoped to the process call, so that arithmetic done by the test itself
                        // is not counted. The result is gathered in a flag because the watch ends
                        // with each block.
                        DenormalWatch watch;
                        slot.process(block, F4(g_for(hz)), F4(resonance));
                        denormal_seen = denormal_seen || watch.seen();
                    }
                    for (int n = 0; n < kSubBlockFrames; ++n) {
                        for (int lane = 0; lane < 4; ++lane) {
                            for (float v : {block.left[n][lane], block.right[n][lane]}) {
                                ASSERT_TRUE(std::isfinite(v));
                                // Twenty times the noise amplitude of 100, the same margin as in
                                // the self-oscillation test.
                                ASSERT_LT(std::fabs(v), 2000.0f);
                            }
                        }
                    }
                }
                EXPECT_FALSE(denormal_seen);
                // At full resonance several types go on oscillating, so exact silence can only be
                // asked for without it.
                if (resonance == 0.0f) {
                    for (int lane = 0; lane < 4; ++lane) {
                        EXPECT_EQ(block.left[kSubBlockFrames - 1][lane], 0.0f);
                        EXPECT_EQ(block.right[kSubBlockFrames - 1][lane], 0.0f);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace Morvane
