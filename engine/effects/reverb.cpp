#include "engine/effects/reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/denormal_guard.h"
#include "engine/fast_math.h"
#include "engine/effects/mix_ramp.h"
#include "engine/modulators/mod_matrix.h"
#include "engine/signal_bound.h"

namespace Morvane {

namespace {

constexpr int kFrames = 16;

// Base lengths: 0.01 × M × rate × 2^(K·δ + ε), one row per line.
constexpr float kLengthExponent[Reverb::kLines][4] = {
    {0.0f, 1.34489f, 1.23217f, 0.204879f},
    {0.389038f, 1.55499f, 1.45229f, 0.556699f},
    {0.710931f, 1.74824f, 1.6535f, 0.854028f},
    {0.987728f, 1.92786f, 1.83958f, 1.11341f},
};
constexpr float kLengthFactor[Reverb::kLines][4] = {
    {1.0f, 2.5401f, 2.3492f, 1.15259f},
    {1.30952f, 2.93832f, 2.73642f, 1.4709f},
    {1.63686f, 3.35948f, 3.14596f, 1.80754f},
    {1.98306f, 3.8049f, 3.57907f, 2.16357f},
};
// Diffuser lengths in seconds per unit of size × 25, in chain order.
constexpr double kDiffuserLength[Reverb::kDiffusers] = {0.01672, 0.00681, 0.01013, 0.00476};

// −½·log2 1000 per second of travel through a line.
constexpr float kDecayPerSecond = -4.982892f;
// Mixing each channel pair by sum and difference scales by √2; this undoes it.
constexpr float kPairMixGain = 0.7071f;
// −180 dB per pass is silence already; the floor keeps the fast exponent in
// range and the products of flushed states with the gain clear of denormals.
constexpr float kLowestGainExponent = -30.0f;
// Decay time exponent limits (log2 seconds), far beyond what modulation reaches.
constexpr float kShortestTime = -8.0f;
constexpr float kLongestTime = 8.0f;

constexpr double kPi = std::numbers::pi;

#if MORVANE_VEC4_SSE2
template <int A, int B, int C, int D> F4 shuffle(F4 x) {
    return F4(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(D, C, B, A)));
}
#else
template <int A, int B, int C, int D> F4 shuffle(F4 x) { return F4(x[A], x[B], x[C], x[D]); }
#endif

// Splits per-channel delays (whole slots + fraction) and gives each channel's
// float offset in its line: the slot `whole` before `write`, plus the channel.
inline F4 read_offsets(F4 delay, std::uint32_t write, std::uint32_t mask, std::int32_t offsets[4]) {
#if MORVANE_VEC4_SSE2
    const __m128i whole = _mm_cvttps_epi32(delay.v);
    const __m128i slot = _mm_and_si128(_mm_sub_epi32(_mm_set1_epi32(static_cast<int>(write)), whole),
                                       _mm_set1_epi32(static_cast<int>(mask)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets),
                     _mm_add_epi32(_mm_slli_epi32(slot, 2), _mm_setr_epi32(0, 1, 2, 3)));
    return delay - F4(_mm_cvtepi32_ps(whole));
#else
    std::int32_t whole[4];
    to_int(delay, whole);
    for (int c = 0; c < 4; ++c)
        offsets[c] = static_cast<std::int32_t>(((write - static_cast<std::uint32_t>(whole[c])) & mask) * 4) + c;
    return delay - trunc(delay);
#endif
}

// Zeroes the two reads of a frame that reach back `back` slots (newer) and
// one more (older) from the slot written last, where only `written` slots
// have been written since the lines were last reset: they find what cleared
// lines would hold.
inline void forget_unwritten(F4Slot& newer, F4Slot& older, F4 back, F4 written) {
    newer = select(back < written, F4(newer), F4(0.0f));
    older = select(back + F4(1.0f) < written, F4(older), F4(0.0f));
}

// One all-pass diffuser section over a sub-block, in place.
void diffuse(float* section, std::uint32_t length, std::uint32_t& position, float* m) {
    if (length < static_cast<std::uint32_t>(kFrames)) {
        // Too short for frames to be independent (very low rates only).
        for (int n = 0; n < kFrames; ++n) {
            const float o = section[position];
            const float t = flush_denormal(m[n] - 0.5f * o);
            section[position] = t;
            if (++position == length) position = 0;
            m[n] = o + 0.5f * t;
        }
        return;
    }
    // Each frame reads what was written a whole section length earlier, so
    // the frames of a sub-block do not depend on each other: four at a time,
    // in runs that stop at the end of the ring.
    int n = 0;
    while (n < kFrames) {
        const int run = static_cast<int>(std::min<std::uint32_t>(kFrames - n, length - position));
        float* at = section + position;
        int i = 0;
        for (; i + 4 <= run; i += 4) {
            const F4 o = F4::load(at + i);
            const F4 t = flush_denormal(F4::load(m + n + i) - F4(0.5f) * o);
            t.store(at + i);
            (o + F4(0.5f) * t).store(m + n + i);
        }
        for (; i < run; ++i) {
            const float o = at[i];
            const float t = flush_denormal(m[n + i] - 0.5f * o);
            at[i] = t;
            m[n + i] = o + 0.5f * t;
        }
        n += run;
        position += static_cast<std::uint32_t>(run);
        if (position == length) position = 0;
    }
}

std::uint32_t diffuser_samples(float rate, double k, float size) {
    const auto n = static_cast<std::uint32_t>(static_cast<double>(std::min(rate, kLongestLineRate)) * k *
                                              static_cast<double>(size) * 25.0);
    return std::max<std::uint32_t>(n, 1);
}

} // namespace

Reverb::Reverb(const ModValue* values, LineAllocation lines) : values_(values), memory_(lines) {
    set_sample_rate(48000.0f);
}

std::uint32_t Reverb::slots_for(float rate) {
    std::uint32_t slots = 2;
    while (slots < std::min(rate, kLongestLineRate)) slots <<= 1;
    return slots;
}

std::size_t Reverb::diffusion_samples_for(float rate) {
    std::size_t total = 0;
    for (int d = 0; d < kDiffusers; ++d) total += diffuser_samples(rate, kDiffuserLength[d], kMaxSize);
    return total;
}

std::size_t Reverb::line_floats(float rate) {
    // One guard slot per line ahead of slot 0.
    return std::size_t{kLines} * (slots_for(rate) + 1) * 4 + diffusion_samples_for(rate);
}

void Reverb::prepare_lines() {
    if (!memory_.want()) return;
    size_lines();
    write_ = 0;
    diffuser_position_.fill(0);
}

void Reverb::lend_lines(std::span<float> memory) {
    memory_.lend(memory);
    size_lines();
    reset();
}

void Reverb::size_lines() {
    lines_ = memory_.fit(line_floats(rate_));
    diffusion_ = lines_ ? lines_ + std::size_t{kLines} * (slots_ + 1) * 4 : nullptr;
}

void Reverb::set_sample_rate(float rate) {
    if (!(rate > 0.0f) || !std::isfinite(rate)) return;
    rate_ = rate;

    const std::uint32_t slots = slots_for(rate);
    slots_ = slots;
    mask_ = slots - 1;
    longest_delay_ = static_cast<float>(slots - 2);

    // Room for every diffuser at the largest size, so a size change never allocates.
    std::uint32_t total = 0;
    for (int d = 0; d < kDiffusers; ++d) {
        diffuser_start_[d] = total;
        total += diffuser_samples(rate, kDiffuserLength[d], kMaxSize);
    }
    size_lines();

    depth_ = rate * 0.001f;
    const double turn = 2.0 * kPi / rate;
    cos1_ = static_cast<float>(std::cos(turn * 0.663));
    sin1_ = static_cast<float>(std::sin(turn * 0.663));
    cos2_ = static_cast<float>(std::cos(turn * 0.84));
    sin2_ = static_cast<float>(std::sin(turn * 0.84));
    crossover_coefficient_ = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 1000.0 / rate));

    set_color(color_);
    update_lengths();
    reset();
}

void Reverb::reset() {
    // The lines keep what they hold (clearing them would take megabytes of
    // writes on the audio thread): reads of slots not written since are zeroed.
    written_ = 0;
    write_ = 0;
    interpolation_.fill(F4(0.0f));
    // The crossover and the diffusers hold signal too: left alone they would
    // feed it back into the cleared lines.
    crossover_.fill(F4(0.0f));
    clear_diffusers();
    lowpass_state_ = F4(0.0f);
    highpass_state_ = F4(0.0f);
}

float* Reverb::line_start(int line) { return lines_ + std::size_t(line) * (slots_ + 1) * 4 + 4; }

void Reverb::set_room_size(float size) {
    if (std::isnan(size)) return;
    size_ = std::clamp(size, kMinSize, kMaxSize);
    update_lengths();
    clear_diffusers();
}

void Reverb::set_color(float hz) {
    if (std::isnan(hz)) return;
    color_ = std::clamp(hz, 20.0f, 8000.0f);
    lowpass_ = FirstOrderCoefficients::lowpass(std::min(12000.0, 8.0 * color_), rate_);
    highpass_ = FirstOrderCoefficients::highpass(std::max(40.0, color_ / 8.0), rate_);
}

void Reverb::set_diffusion(bool on) { active_diffusers_ = on ? kDiffusers : 0; }

void Reverb::begin_block() {
    const auto renormalise = [](float& x, float& y) {
        const float r2 = x * x + y * y;
        if (r2 > 1e-6f && std::isfinite(r2)) {
            const float scale = 0.5f / std::sqrt(r2);
            x *= scale;
            y *= scale;
        } else {
            x = 0.0f;
            y = 0.5f;
        }
    };
    renormalise(x1_, y1_);
    renormalise(x2_, y2_);
}

void Reverb::update_lengths() {
    const float beta = std::log2(100.0f * size_);
    const float delta = 0.75f * 0.5181908f * beta;
    const float epsilon = 0.25f * beta;
    for (int l = 0; l < kLines; ++l) {
        const F4 k = F4::load(kLengthExponent[l]);
        const F4 m = F4::load(kLengthFactor[l]);
        base_length_[l] = F4(0.01f * rate_) * m * fast_exp2(k * F4(delta) + F4(epsilon));
    }
    for (int d = 0; d < kDiffusers; ++d) diffuser_length_[d] = diffuser_samples(rate_, kDiffuserLength[d], size_);
    high_band_factor_ = std::exp2(-size_);
    wet_normaliser_ = std::sqrt(2.0f * size_);
}

void Reverb::clear_diffusers() {
    for (int d = 0; d < kDiffusers && diffusion_; ++d) {
        float* section = diffusion_ + diffuser_start_[d];
        std::fill(section, section + diffuser_length_[d], 0.0f);
    }
    diffuser_position_.fill(0);
}

float* Reverb::process(const float* sources, float* block) {
    if (!lines_) return block;
    float time = values_[static_cast<int>(ModDestination::ReverbTime)].evaluate(sources);
    if (!(time >= kShortestTime)) time = kShortestTime;   // NaN included
    time = std::min(time, kLongestTime);
    float mix = values_[static_cast<int>(ModDestination::ReverbMix)].evaluate(sources);
    if (!(mix >= 0.0f)) mix = 0.0f;

    // Per pass the lines lose what their length is worth in decay time.
    const F4 decay(kDecayPerSecond / (rate_ * std::exp2(time)));
    F4 gain[kLines];
    for (int l = 0; l < kLines; ++l)
        gain[l] = fast_exp2(max(base_length_[l] * decay, F4(kLowestGainExponent))) * F4(kPairMixGain);

    // Longer times build up more energy: the wet level falls with ∛T.
    const float dry_target = MixRamp::dry_gain(mix);
    const float wet_target = MixRamp::wet_gain(mix) * wet_normaliser_ * std::exp2(time * (-1.0f / 3.0f));
    const float dry_step = (dry_target - dry_) * (1.0f / kFrames);
    const float wet_step = (wet_target - wet_) * (1.0f / kFrames);

    // The diffused mono input of the whole sub-block, one section at a time.
    alignas(16) float diffused[kFrames];
    for (int n = 0; n < kFrames; ++n) diffused[n] = (block[2 * n] + block[2 * n + 1]) * 0.5f;
    for (int d = 0; d < active_diffusers_; ++d)
        diffuse(diffusion_ + diffuser_start_[d], diffuser_length_[d], diffuser_position_[d], diffused);

    // Read offsets of the 16 frames from the two rotating pairs, kept as
    // (x1, y1, x2, y2): x' = x·cos + y·sin, y' = y·cos − x·sin.
    F4Slot modulation[kFrames];
    {
        const F4 cosines(cos1_, cos1_, cos2_, cos2_);
        const F4 sines(sin1_, -sin1_, sin2_, -sin2_);
        const F4 depth(depth_);
        F4 pairs(x1_, y1_, x2_, y2_);
        for (F4Slot& mu : modulation) {
            pairs = pairs * cosines + shuffle<1, 0, 3, 2>(pairs) * sines;
            mu = (pairs + F4(0.5f)) * depth;
        }
        alignas(16) float stored[4];
        pairs.store(stored);
        x1_ = stored[0];
        y1_ = stored[1];
        x2_ = stored[2];
        y2_ = stored[3];
    }

    // Every read reaches at least a sub-block back (the shortest line is over
    // 500 samples at 48 kHz; the clamp only matters at absurd rates), so all
    // 16 frames are read before the sub-block writes anything.
    const F4 offset_sign[kLines] = {F4(1.0f), F4(1.0f, -1.0f, -1.0f, 1.0f), F4(-1.0f), F4(-1.0f, 1.0f, 1.0f, -1.0f)};
    const std::uint32_t mask = mask_;
    const std::uint32_t first_write = write_;
    // Until every slot has been written once since the last reset.
    const bool unwritten_slots = written_ < slots_;
    const float written = static_cast<float>(written_);
    const F4 shortest(static_cast<float>(kFrames));
    const F4 longest(longest_delay_);
    F4Slot newer[kFrames][kLines], older[kFrames][kLines], eta[kFrames][kLines];
    float* lines[kLines];
    for (int l = 0; l < kLines; ++l) lines[l] = line_start(l);
    const F4 interpolation_top(0.9f), interpolation_bottom(1.1f);
    for (int l = 0; l < kLines; ++l) {
        const float* line = lines[l];
        const F4 first = clamp(base_length_[l] + modulation[0] * offset_sign[l], shortest, longest);
        const F4 last = clamp(base_length_[l] + modulation[kFrames - 1] * offset_sign[l], shortest, longest);
        const F4 whole = trunc(first);
        std::int32_t back[4];
        to_int(whole, back);
        std::uint32_t slot[4];
        for (int c = 0; c < 4; ++c) slot[c] = (first_write - static_cast<std::uint32_t>(back[c])) & mask;
        const std::uint32_t span = kFrames - 1;
        if (!any(whole != trunc(last)) && slot[0] + span <= mask && slot[1] + span <= mask &&
            slot[2] + span <= mask && slot[3] + span <= mask) {
            // The modulation moves a read by a few hundredths of a sample per
            // sub-block, so nearly always no read crosses a whole slot (nor,
            // mostly, the end of the ring): the reads then walk forward one
            // slot per frame, and each frame's older sample is the previous
            // frame's newer one. The slot before slot 0 is the guard copy of
            // the last one.
            const float* p0 = line + 4 * slot[0];
            const float* p1 = line + 4 * slot[1] + 1;
            const float* p2 = line + 4 * slot[2] + 2;
            const float* p3 = line + 4 * slot[3] + 3;
            // The next sub-block reads the 16 slots after these: the lines
            // are far too long to stay in cache between passes.
            for (const float* p : {p0, p1, p2, p3})
                for (int ahead = 64; ahead < 128; ahead += 16) __builtin_prefetch(p + ahead);
            F4 before(p0[-4], p1[-4], p2[-4], p3[-4]);
#pragma GCC unroll 16
            for (int n = 0; n < kFrames; ++n) {
                const F4 now(p0[4 * n], p1[4 * n], p2[4 * n], p3[4 * n]);
                newer[n][l] = now;
                older[n][l] = before;
                before = now;
                const F4 fraction =
                    clamp(base_length_[l] + modulation[n] * offset_sign[l], shortest, longest) - whole;
                eta[n][l] = (interpolation_top - fraction) / (interpolation_bottom + fraction);
            }
            if (unwritten_slots)
                for (int n = 0; n < kFrames; ++n)
                    forget_unwritten(newer[n][l], older[n][l], whole, F4(written + static_cast<float>(n)));
            continue;
        }
        for (int n = 0; n < kFrames; ++n) {
            const std::uint32_t write = first_write + static_cast<std::uint32_t>(n);
            const F4 delay = clamp(base_length_[l] + modulation[n] * offset_sign[l], shortest, longest);
            std::int32_t at[4];
            const F4 fraction = read_offsets(delay, write, mask, at);
            newer[n][l] = F4(line[at[0]], line[at[1]], line[at[2]], line[at[3]]);
            older[n][l] = F4(line[at[0] - 4], line[at[1] - 4], line[at[2] - 4], line[at[3] - 4]);
            if (unwritten_slots)
                forget_unwritten(newer[n][l], older[n][l], trunc(delay), F4(written + static_cast<float>(n)));
            // First-order all-pass interpolation; the 0.1 offset keeps η away from ±1.
            eta[n][l] = (interpolation_top - fraction) / (interpolation_bottom + fraction);
        }
    }

    F4 previous[kLines], low[kLines];
    for (int l = 0; l < kLines; ++l) {
        previous[l] = interpolation_[l];
        low[l] = crossover_[l];
    }
    const F4 kappa(crossover_coefficient_);
    const F4 high_share((1.0f - crossover_coefficient_) * high_band_factor_);
    // Sign flips of the lanes that take a difference.
    const F4 odd_first(-0.0f, 0.0f, -0.0f, 0.0f);
    const F4 even_first(0.0f, -0.0f, 0.0f, -0.0f);
    const FirstOrderCoefficients lowpass = lowpass_, highpass = highpass_;
    F4 lowpass_state = lowpass_state_, highpass_state = highpass_state_;
    float dry = dry_, wet = wet_;
    const F4 bound(signal_bound);
    std::uint32_t write = first_write;
    for (int n = 0; n < kFrames; ++n) {
        F4 o[kLines];
#pragma GCC unroll 4
        for (int l = 0; l < kLines; ++l) {
            // |η| can be close to 0, so this memory may fall by any factor per frame.
            previous[l] = flush_denormal(eta[n][l] * (newer[n][l] - previous[l]) + older[n][l]);
            // The crossover's lowpass moves by κ of the difference; the rest
            // of the difference is the high band, which keeps h of itself.
            const F4 difference = previous[l] * gain[l] - low[l];
            low[l] = low[l] + difference * kappa;
            o[l] = low[l] + difference * high_share;
        }

        // Ring 4 → 1 → 2 → 3 → 4, each channel pair turned by 45°.
        const F4 a(diffused[n]);
        write = (write + 1) & mask;
        const F4 into[kLines] = {
            flush_denormal(shuffle<2, 2, 0, 0>(o[3]) + (shuffle<3, 3, 1, 1>(o[3]) ^ odd_first) - a),
            flush_denormal(shuffle<1, 1, 3, 3>(o[0]) + (shuffle<0, 0, 2, 2>(o[0]) ^ even_first) + a),
            flush_denormal(shuffle<0, 0, 2, 2>(o[1]) + (shuffle<1, 1, 3, 3>(o[1]) ^ odd_first) + a),
            flush_denormal(shuffle<1, 1, 3, 3>(o[2]) + (shuffle<0, 0, 2, 2>(o[2]) ^ even_first) - a),
        };
        for (int l = 0; l < kLines; ++l) into[l].store(lines[l] + std::size_t{write} * 4);
        if (write == mask)
            for (int l = 0; l < kLines; ++l) into[l].store(lines[l] - 4);

        // Left takes channels 0 and 2 of every line, right 1 and 3.
        const F4 sum = (o[0] + o[1]) + (o[2] + o[3]);
        const F4 stereo = sum + shuffle<2, 3, 0, 1>(sum);
        const F4 low_passed = lowpass.process(stereo, lowpass_state);
        lowpass_state = flush_denormal(lowpass_state);   // its pole nears 0 at low rates
        const F4 wet_signal = highpass.process(low_passed, highpass_state);

        dry += dry_step;
        wet += wet_step;
        float* frame = block + 2 * n;
        bound_signal(F4(dry) * F4::load2(frame) + F4(wet) * wet_signal, bound).store2(frame);
    }
    for (int l = 0; l < kLines; ++l) {
        interpolation_[l] = previous[l];
        // Within a sub-block the crossover falls by (1 − κ)^16, far from the
        // denormal range at any usable rate; across sub-blocks the flush stops it.
        crossover_[l] = flush_denormal(low[l]);
    }
    lowpass_state_ = lowpass_state;
    highpass_state_ = flush_denormal(highpass_state);
    write_ = write;
    written_ = std::min<std::uint32_t>(written_ + kFrames, slots_);
    dry_ = dry_target;
    wet_ = wet_target;
    return block;
}

} // namespace Morvane
