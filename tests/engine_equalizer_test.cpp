/*
 * Checks a two-band stereo equalizer by ear-level measures: the gain of steady sines at chosen
 * frequencies, and the behaviour on silence, resets and unusable values. A rig joins the
 * modulation inputs to the effect; frequency and gain travel through the inputs, while type and
 * damping are set on the effect itself. Signals are interleaved, left then right, and the effect
 * keeps its state from one run to the next. Measurements that must not influence each other
 * therefore use separate rigs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/effects/equalizer.h"
#include "engine/units.h"

namespace Morvane {
namespace {

using test::EffectInputs;
using test::Stereo;

constexpr std::int32_t kLowShelf = 0, kHighShelf = 1, kPeaking = 2;

struct Rig {
    // Has to be declared before the effect, since members are initialised in this order and the
    // effect is built from a pointer into these values.
    EffectInputs in;
    Equalizer effect{in.values.data()};
    float rate;

    explicit Rig(float sample_rate = 48000.0f) : rate(sample_rate) { effect.set_sample_rate(sample_rate); }

    // The values the plug-in core hands over.
    void band(int b, std::int32_t type, float hz, float db, float damping) {
        // Frequency and gain are stored as logarithmic base values, which is why hertz go through
        // log2 first and decibels are converted. Any band number other than 0 addresses the second
        // band here.
        in.value(b == 0 ? ModDestination::EqFreq1 : ModDestination::EqFreq2).base = units::log2_hz_to_cutoff(std::log2(hz));
        in.value(b == 0 ? ModDestination::EqGain1 : ModDestination::EqGain2).base = units::db_to_log2_gain(db);
        effect.set_band_type(b, type);
        effect.set_damping(b, damping);
    }
    Stereo run(const Stereo& s) { return test::run(effect, in, s); }

    // Steady-state amplitude gain for a sine, left and right.
    double gain_at(double hz) {
        const std::size_t frames = 24000;
        const Stereo in_signal = test::sine(frames, hz, rate, 0.25f);
        // Only the second half of the output is measured, 12000 frames, so that the filter's
        // settling does not count. Input and output use the same window, which makes the ratio
        // fair even when it holds no whole number of periods.
        const Stereo out = run(in_signal);
        const double left = test::channel_rms(out, 0, frames / 2, frames) / test::channel_rms(in_signal, 0, frames / 2, frames);
        const double right = test::channel_rms(out, 1, frames / 2, frames) / test::channel_rms(in_signal, 1, frames / 2, frames);
        // The channels get the same settings, so their gains must agree to one part in a million;
        // after that the left one can stand for both.
        EXPECT_NEAR(left, right, 1e-6 * left);
        return left;
    }
};

// Amplitude, not power: 12 dB gives about 3.98 and -12 dB about 0.251.
double db_to_amplitude(double db) { return std::pow(10.0, db / 20.0); }

struct TransparentCase {
    std::int32_t type;
    float hz, damping;
};

// At 0 dB every type sums its responses back to the input.
TEST(EqualizerResponse, ZeroGainIsTransparentForEveryType) {
    const TransparentCase cases[] = {
        {kLowShelf, 100.0f, 4.0f},   {kLowShelf, 3000.0f, 0.1f},  {kHighShelf, 1000.0f, 4.0f},
        {kHighShelf, 15000.0f, 1.4f}, {kPeaking, 40.0f, 0.1f},    {kPeaking, 1000.0f, 1.0f},
        {kPeaking, 20000.0f, 4.0f},
    };
    for (const TransparentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hz << " Hz, k " << c.damping);
        Rig rig;
        rig.band(0, c.type, c.hz, 0.0f, c.damping);
        // The second band runs an octave lower, so the two bands have different coefficients and
        // both must cancel out at 0 dB.
        rig.band(1, c.type, c.hz * 0.5f, 0.0f, c.damping);
        const Stereo in = test::noise(4096, 0.5f);
        const Stereo out = rig.run(in);
        // The loop runs over samples, not frames, and so covers both channels.
        for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6f) << i;
    }
}

struct PeakCase {
    int band;
    std::int32_t type;
    float hz, db, damping, rate;
};

// A peaking band reaches its gain A at its centre frequency, whatever its
// width, in either band and at any sample rate. Types beyond 2 are peaking.
TEST(EqualizerResponse, PeakingBandReachesItsGainAtTheCentre) {
    const PeakCase cases[] = {
        {0, kPeaking, 1000.0f, 12.0f, 1.0f, 48000.0f},  {1, kPeaking, 1000.0f, -12.0f, 0.5f, 48000.0f},
        {0, kPeaking, 300.0f, 6.0f, 0.1f, 96000.0f},    {1, kPeaking, 3000.0f, 18.0f, 2.0f, 44100.0f},
        {0, kPeaking, 100.0f, -24.0f, 4.0f, 48000.0f},  {1, 7, 2000.0f, 9.0f, 1.0f, 48000.0f},
    };
    for (const PeakCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " " << c.hz << " Hz " << c.db << " dB k " << c.damping);
        Rig rig(c.rate);
        rig.band(c.band, c.type, c.hz, c.db, c.damping);
        const double a = db_to_amplitude(c.db);
        // The tolerance scales with the gain: at 12 dB the target is 3.98 and the error allowed is
        // about 0.02.
        EXPECT_NEAR(rig.gain_at(c.hz), a, 0.005 * a);
        // Two octaves away a narrow band has let go.
        if (c.damping <= 1.0f) {
            // A fresh rig, so that no ringing from the centre measurement enters this one. Wide
            // bands are left out because they still act two octaves away.
            Rig away(c.rate);
            away.band(c.band, c.type, c.hz, c.db, c.damping);
            // Comparing logarithms treats boost and cut alike. The remaining gain may be a quarter
            // of the band's decibels: a 12 dB peak must be within 3 dB of no change here.
            EXPECT_NEAR(std::log(away.gain_at(c.hz * 4.0)), 0.0, 0.25 * std::abs(std::log(a)));
        }
    }
}

struct ShelfCase {
    std::int32_t type;
    float hz, db;
    double inside_hz, outside_hz;
};

// Far inside its shelf a band applies A, far outside it leaves the signal
// alone, and at its frequency it stands half-way, in decibels.
TEST(EqualizerResponse, ShelvesApplyTheirGainOnlyInsideTheShelf) {
    // The inside probe lies below the frequency for a low shelf and above it for a high one.
    // Probes sit at least ten times away from the corner, far enough for the shelf to be flat
    // there.
    const ShelfCase cases[] = {
        {kLowShelf, 500.0f, 12.0f, 25.0, 10000.0},
        {kLowShelf, 2000.0f, -9.0f, 100.0, 20000.0},
        {kHighShelf, 2000.0f, -12.0f, 20000.0, 100.0},
        {kHighShelf, 300.0f, 6.0f, 8000.0, 15.0},
    };
    for (const ShelfCase& c : cases)
        for (int band = 0; band < 2; ++band) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hz << " Hz, band " << band);
            const double a = db_to_amplitude(c.db);
            Rig inside, outside, corner;
            // All three rigs get identical settings and differ only in the sine they are fed.
            for (Rig* rig : {&inside, &outside, &corner}) rig->band(band, c.type, c.hz, c.db, 1.4f);
            EXPECT_NEAR(inside.gain_at(c.inside_hz), a, 0.01 * a);
            EXPECT_NEAR(outside.gain_at(c.outside_hz), 1.0, 0.01);
            // Half-way is meant in decibels, so a 12 dB shelf must show 6 dB at its frequency,
            // within 0.15 dB.
            EXPECT_NEAR(20.0 * std::log10(corner.gain_at(c.hz)), 0.5 * c.db, 0.15);
        }
}

// Both bands act, one after the other.
TEST(EqualizerResponse, BandsCombine) {
    const auto combined = [](double hz) {
        Rig rig;
        rig.band(0, kLowShelf, 200.0f, 12.0f, 1.4f);
        rig.band(1, kHighShelf, 5000.0f, -12.0f, 1.4f);
        return rig.gain_at(hz);
    };
    EXPECT_NEAR(combined(20.0), db_to_amplitude(12.0), 0.05 * db_to_amplitude(12.0));
    // 1000 Hz lies above the low shelf at 200 Hz and below the high one at 5000 Hz, so neither
    // should change it much.
    EXPECT_NEAR(combined(1000.0), 1.0, 0.05);
    EXPECT_NEAR(combined(22000.0), db_to_amplitude(-12.0), 0.05 * db_to_amplitude(-12.0));
}

// ---------------------------------------------------------------------------

struct DecayCase {
    std::int32_t type;
    float hz, db, damping;
};

// Loud input, then a tail that fades through the denormal range, then silence: the
// states never hold a denormal, even where both poles sit near zero (g = 1,
// k = 2) and the states collapse within a few frames.
TEST(EqualizerSafety, SilenceAfterLoudInputIsDenormalFree) {
    const DecayCase cases[] = {
        {kPeaking, 15279.0f, 0.0f, 2.0f}, {kLowShelf, 20.0f, 24.0f, 0.1f},  {kHighShelf, 18000.0f, -24.0f, 4.0f},
        {kPeaking, 4094.0f, 0.0f, 4.0f},  {kPeaking, 60.0f, 18.0f, 0.1f},   {kHighShelf, 800.0f, 12.0f, 1.0f},
    };
    for (const DecayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.hz << " Hz");
        // Created before the rig, so the watch covers the setup, the signal generation and the run
        // alike. This is why the test signal itself must stay free of denormals.
        DenormalWatch watch;
        Rig rig;
        rig.band(0, c.type, c.hz, c.db, c.damping);
        // The second band gets the opposite gain and a lower frequency, so each case tries a boost
        // and a cut unless its gain is 0.
        rig.band(1, c.type, c.hz * 0.7f, -c.db, c.damping);
        Stereo in = test::noise(1024, 8.0f);
        for (std::size_t i = 0; i < 4096; ++i) {   // from −160 dB to −750 dB, never itself denormal
            // A geometric fade: the envelope starts at 1e-8, passes about 3e-23 half way and ends
            // near 1e-37.
            const double d = 1e-8 * std::pow(1e-29, double(i) / 4096.0) * std::sin(0.3 * double(i));
            // The smallest normal float is about 1.2e-38. Cutting at 1e-37 leaves a margin and
            // also catches the tiny values near the sine's zero crossings.
            const float x = std::abs(d) < 1e-37 ? 0.0f : float(d);
            in.push_back(x);
            in.push_back(-x);
        }
        // The size counts samples, two per frame, so this appends 48000 frames or one second of
        // silence.
        in.resize(in.size() + 2 * 48000, 0.0f);
        const Stereo out = rig.run(in);
        EXPECT_TRUE(test::all_finite(out));
        EXPECT_FALSE(watch.seen());
    }
}

TEST(EqualizerSafety, ResetSilences) {
    Rig rig;
    rig.band(0, kLowShelf, 40.0f, 24.0f, 0.1f);
    rig.band(1, kPeaking, 200.0f, 24.0f, 0.1f);
    rig.run(test::noise(512, 4.0f));
    rig.effect.reset();
    // Low damping and high boost would leave a long ringing tail, so any state that survives the
    // reset shows up as a peak above zero.
    EXPECT_EQ(test::peak(rig.run(test::silence(256))), 0.0f);
}

TEST(EqualizerSafety, NonFiniteInputDoesNotStick) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Rig rig;
        rig.band(0, kPeaking, 500.0f, 12.0f, 0.5f);
        rig.band(1, kHighShelf, 4000.0f, 6.0f, 1.0f);
        Stereo in = test::noise(64, 0.5f);
        // Index 33 is odd: it is the right sample of frame 16, in the middle of the block.
        in[33] = bad;
        rig.run(in);
        // The output of the bad block and of this one is not checked. The effect gets that time to
        // recover, and only the third run must be finite.
        rig.run(test::noise(64, 0.5f));
        EXPECT_TRUE(test::all_finite(rig.run(test::noise(256, 0.5f)))) << bad;
    }
}

// Modulation pushing frequency or gain anywhere, NaN included, and unusable
// damping values keep the output finite and bounded.
TEST(EqualizerSafety, ExtremeSettingsStayFinite) {
    const float sources[] = {1000.0f, -1000.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    const float dampings[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f};
    // Source and damping are paired by index, not combined: 1000 goes with 0, -1000 with -1, NaN
    // with NaN and infinity with 100.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "source " << sources[i] << " damping " << dampings[i]);
        Rig rig;
        rig.band(0, kPeaking, 1000.0f, 0.0f, dampings[i]);
        rig.band(1, kLowShelf, 1000.0f, 0.0f, 1.0f);
        // One source drives frequency and gain of both bands at once, so the extremes coincide.
        for (ModDestination d : {ModDestination::EqFreq1, ModDestination::EqGain1, ModDestination::EqFreq2,
                                 ModDestination::EqGain2})
            rig.in.route(d, ModSlot::ModWheel, 1.0f);
        rig.in.sources[static_cast<int>(ModSlot::ModWheel)] = sources[i];
        const Stereo out = rig.run(test::noise(2048, 0.5f));
        EXPECT_TRUE(test::all_finite(out));
        // Finite alone would accept values near the float limit. The input stays around 0.5, so
        // this bound still leaves room for a gain of about two million.
        EXPECT_LT(test::peak(out), 1e6f);
    }
}

} // namespace
} // namespace Morvane
