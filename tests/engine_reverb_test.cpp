#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "denormal_watch.h"
#include "effect_test_support.h"
#include "engine/effects/reverb.h"

namespace {

using Morvane::ModDestination;
using Morvane::Reverb;
using namespace Morvane::test;

constexpr double kRate = 48000.0;

std::size_t frames_for(double seconds) {
    return static_cast<std::size_t>(seconds * kRate) / kFrames * kFrames;
}

Stereo concat(Stereo a, const Stereo& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

enum class Band { Low, High };

// Seconds for the backward-integrated energy of a response, split by a
// one-pole at split_hz, to fall from −10 dB to −40 dB: a 30 dB decay.
double decay_of_30_db(const Stereo& response, Band band, double split_hz) {
    const std::size_t frames = frames_of(response);
    const double k = 1.0 - std::exp(-2.0 * std::numbers::pi * split_hz / kRate);
    std::vector<double> energy(frames);
    double left = 0.0, right = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        left += (response[2 * i] - left) * k;
        right += (response[2 * i + 1] - right) * k;
        const double l = band == Band::Low ? left : response[2 * i] - left;
        const double r = band == Band::Low ? right : response[2 * i + 1] - right;
        energy[i] = l * l + r * r;
    }
    std::vector<double> remaining(frames + 1, 0.0);
    for (std::size_t i = frames; i-- > 0;) remaining[i] = remaining[i + 1] + energy[i];
    std::size_t at10 = 0;
    while (remaining[at10] > remaining[0] * 1e-1) ++at10;
    std::size_t at40 = at10;
    while (remaining[at40] > remaining[0] * 1e-4) ++at40;
    return double(at40 - at10) / kRate;
}

class ReverbTest : public ::testing::Test {
protected:
    EffectInputs in;
    Reverb reverb{in.values.data()};

    ReverbTest() {
        set_time(1.0f);
        set_mix(1.0f);
    }
    void set_time(float seconds) { in.value(ModDestination::ReverbTime).base = std::log2(seconds); }
    void set_mix(float mix) { in.value(ModDestination::ReverbMix).base = mix; }

    // As the engine drives it: begin_block once per 512-frame host block.
    Stereo render(Stereo signal) { return render(reverb, std::move(signal)); }
    Stereo render(Reverb& r, Stereo signal) {
        for (std::size_t f = 0; f + kFrames <= frames_of(signal); f += kFrames) {
            if (f % 512 == 0) r.begin_block();
            float* block = signal.data() + 2 * f;
            EXPECT_EQ(r.process(in.sources.data(), block), block);
        }
        return signal;
    }
};

TEST_F(ReverbTest, NoMixPassesTheInputExactly) {
    set_mix(0.0f);
    const Stereo input = noise(frames_for(0.2));
    EXPECT_EQ(render(input), input);

    // From full mix with a tail in the lines: one sub-block of ramp, then dry only.
    set_mix(1.0f);
    render(noise(frames_for(0.2), 0.5f, 7u));
    set_mix(0.0f);
    render(silence(kFrames));
    EXPECT_EQ(render(input), input);
}

TEST_F(ReverbTest, FullMixRampsTheDryOutOverOneSubBlock) {
    // The lines have not answered yet, so the output is the dry ramp alone.
    const Stereo out = render(Stereo(2 * kFrames, 1.0f));
    for (int n = 0; n < kFrames; ++n) {
        EXPECT_NEAR(out[2 * n], 1.0f - float(n + 1) / kFrames, 1e-6f) << n;
        EXPECT_NEAR(out[2 * n + 1], 1.0f - float(n + 1) / kFrames, 1e-6f) << n;
    }
    // After that nothing of the input comes through before the shortest line.
    const Stereo later = render(noise(frames_for(0.01)));
    EXPECT_EQ(peak(later), 0.0f);
}

TEST_F(ReverbTest, FullMixWetGainIsNormalisedBySizeAndTime) {
    struct Case { float size, seconds; };
    for (const Case c : {Case{0.02f, 0.5f}, Case{0.06f, 2.0f}, Case{0.18f, 8.0f}, Case{0.1f, 0.125f}}) {
        reverb.set_room_size(c.size);
        set_time(c.seconds);
        render(silence(kFrames));
        EXPECT_EQ(reverb.dry_gain(), 0.0f);
        EXPECT_NEAR(reverb.wet_gain(), std::sqrt(2.0f * c.size) / std::cbrt(c.seconds), 1e-5f)
            << c.size << " m/1000, " << c.seconds << " s";
    }
    // Half mix keeps 0.75 of each.
    set_mix(0.5f);
    set_time(1.0f);
    render(silence(kFrames));
    EXPECT_EQ(reverb.dry_gain(), 0.75f);
    EXPECT_NEAR(reverb.wet_gain(), 0.75f * std::sqrt(2.0f * 0.1f), 1e-6f);

    // Modulation counts: the mod wheel takes the mix to 1 and the time to 8 s.
    in.route(ModDestination::ReverbMix, Morvane::ModSlot::ModWheel, 0.5f);
    in.route(ModDestination::ReverbTime, Morvane::ModSlot::ModWheel, 3.0f);
    in.sources[static_cast<int>(Morvane::ModSlot::ModWheel)] = 1.0f;
    render(silence(kFrames));
    EXPECT_EQ(reverb.dry_gain(), 0.0f);
    EXPECT_NEAR(reverb.wet_gain(), std::sqrt(2.0f * 0.1f) / 2.0f, 1e-6f);
}

TEST_F(ReverbTest, TailFallsThirtyDecibelsPerReverbTime) {
    for (const float seconds : {0.5f, 1.0f, 4.0f}) {
        Reverb r(in.values.data());
        set_time(seconds);
        const Stereo response = render(r, impulse(frames_for(4.0 * seconds + 0.5)));
        const double low = decay_of_30_db(response, Band::Low, 250.0);
        EXPECT_NEAR(low, seconds, 0.1 * seconds) << seconds << " s";
        // Above the 1 kHz crossover every pass loses a little more, which
        // shows once the tail is long enough to make many passes.
        if (seconds >= 4.0f) {
            EXPECT_LT(decay_of_30_db(response, Band::High, 3000.0), 0.85 * low);
        }
    }
}

TEST_F(ReverbTest, SizeChangeKeepsTheTailResetAndRateChangeSilence) {
    enum class Change { None, Size, Reset, Rate, OtherRate };
    struct Case { Change change; bool silent; };
    const Stereo source = noise(frames_for(0.3));
    double unchanged_rms = 0.0;
    for (const Case c : {Case{Change::None, false}, Case{Change::Size, false}, Case{Change::Reset, true},
                         Case{Change::Rate, true}, Case{Change::OtherRate, true}}) {
        Reverb r(in.values.data());
        render(r, source);
        switch (c.change) {
        case Change::None: break;
        case Change::Size: r.set_room_size(0.12f); break;
        case Change::Reset: r.reset(); break;
        case Change::Rate: r.set_sample_rate(48000.0f); break;
        case Change::OtherRate: r.set_sample_rate(96000.0f); break;
        }
        const Stereo tail = render(r, silence(frames_for(0.2)));
        const double rms = channel_rms(tail, 0, 0, frames_of(tail));
        if (c.change == Change::None) unchanged_rms = rms;
        if (c.silent)
            EXPECT_EQ(peak(tail), 0.0f) << int(c.change);
        else
            EXPECT_GT(rms, 0.3 * unchanged_rms) << int(c.change);
    }
    EXPECT_GT(unchanged_rms, 0.01);
}

TEST_F(ReverbTest, WithoutDiffusionTheImpulseReachesTheLinesWhole) {
    Reverb diffused(in.values.data());
    Reverb plain(in.values.data());
    plain.set_diffusion(false);
    for (Reverb* r : {&diffused, &plain}) render(*r, silence(kFrames));   // past the mix ramp
    const Stereo on = render(diffused, impulse(frames_for(0.1)));
    const Stereo off = render(plain, impulse(frames_for(0.1)));

    // At 60 m the shortest line answers after about 16 ms.
    const std::size_t first = std::size_t(0.016 * kRate);
    EXPECT_EQ(peak(off, 0, 2 * first), 0.0f);
    EXPECT_GT(peak(off, 2 * first, 2 * (first + 16)), 0.5f * peak(off));

    // Each of the four diffusers passes half at once and the rest later (the
    // shortest after 342 samples), so until then the diffused response is the
    // plain one at 1/16.
    const std::size_t until = first + 200;
    for (std::size_t i = 0; i < 2 * until; ++i) ASSERT_NEAR(on[i], off[i] / 16.0f, 1e-7f) << i / 2;
    // Later the diffusers' own echoes make them differ.
    double difference = 0.0;
    for (std::size_t i = 2 * until; i < on.size(); ++i) difference += std::abs(on[i] - off[i] / 16.0f);
    EXPECT_GT(difference, 1e-3);
}

TEST_F(ReverbTest, DiffusersKeepTheirContentsWhileOff) {
    // Same history; one of the two has its diffusers emptied (a size change
    // to the same size clears only them) before diffusion is switched back on.
    Reverb kept(in.values.data());
    Reverb emptied(in.values.data());
    const Stereo source = noise(frames_for(0.1));
    for (Reverb* r : {&kept, &emptied}) {
        render(*r, source);
        r->set_diffusion(false);
    }
    const Stereo kept_off = render(kept, silence(frames_for(0.05)));
    const Stereo emptied_off = render(emptied, silence(frames_for(0.05)));
    EXPECT_EQ(kept_off, emptied_off);   // skipped diffusers play no part

    emptied.set_room_size(0.06f);
    for (Reverb* r : {&kept, &emptied}) r->set_diffusion(true);
    const Stereo kept_on = render(kept, silence(frames_for(0.3)));
    const Stereo emptied_on = render(emptied, silence(frames_for(0.3)));
    double difference = 0.0;
    for (std::size_t i = 0; i < kept_on.size(); ++i) difference += std::abs(kept_on[i] - emptied_on[i]);
    EXPECT_GT(difference / double(kept_on.size()), 1e-4);
}

TEST_F(ReverbTest, StaysFiniteAndDecaysToZeroWithoutDenormals) {
    struct Case { float size, log2_seconds; bool diffusion; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {Case{0.06f, -3.0f, true}, Case{0.18f, -3.0f, false}, Case{0.02f, -100.0f, true},
                         Case{0.18f, 100.0f, true}, Case{0.06f, nan, true}}) {
        Reverb r(in.values.data());
        r.set_room_size(c.size);
        r.set_diffusion(c.diffusion);
        in.value(ModDestination::ReverbTime).base = c.log2_seconds;
        Stereo out;
        bool denormal = false;
        {
            DenormalWatch watch;
            out = render(r, concat(noise(frames_for(0.5), 1000.0f), silence(frames_for(3.0))));
            denormal = watch.seen();
        }
        EXPECT_TRUE(all_finite(out)) << c.log2_seconds;
        EXPECT_FALSE(denormal) << c.log2_seconds;
        // Short times decay all the way to exact zero (through the denormal range).
        if (c.log2_seconds <= -3.0f || std::isnan(c.log2_seconds)) {
            EXPECT_EQ(peak(out, out.size() - 2 * kFrames), 0.0f) << c.log2_seconds;
        }
    }
}

} // namespace
