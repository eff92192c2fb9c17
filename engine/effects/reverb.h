#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/effects/effect_chain.h"
#include "engine/effects/effect_lines.h"
#include "engine/effects/first_order_filter.h"
#include "engine/modulators/mod_value.h"
#include "engine/vec4.h"

namespace Morvane {

// Feedback-delay-network reverb: an input all-pass diffuser chain feeds four
// lines of four channels (16 delays, processed as four F4 vectors), mixed
// pairwise by sums and differences in the ring 4 → 1 → 2 → 3 → 4. The lines
// are slowly modulated, lose energy per pass according to the decay time and
// lose the band above about 1 kHz faster.
//
// Its lines are allocated in the constructor (or prepare_lines) and
// set_sample_rate only, or lent to it (LineAllocation::Lent).
class Reverb : public ChainMember {
public:
    static constexpr int kLines = 4;
    static constexpr int kDiffusers = 4;
    // "Reverb Size" limits in metres × 0.001.
    static constexpr float kMinSize = 0.02f;
    static constexpr float kMaxSize = 0.18f;

    // values: the engine's destination values, read (never written) for
    // "Reverb Time" and "Reverb Mix".
    explicit Reverb(const ModValue* values, LineAllocation lines = LineAllocation::WithObject);

    // The floats the lines take at a rate.
    static std::size_t line_floats(float rate);

    // Resizes and clears everything; may allocate lines of its own.
    void set_sample_rate(float rate);
    // Allocates and clears the lines for the current rate (OnDemand);
    // nothing once they exist. Needed before process.
    void prepare_lines();
    // Runs on silent `memory` from now on (Lent), starting from silence;
    // only while it holds line_floats of the rate is the reverb heard, and
    // without lines it passes the signal through.
    void lend_lines(std::span<float> memory);
    bool lines_ready() const { return lines_ != nullptr; }
    // Back to silence. The modulation keeps turning.
    void reset();
    // 16 interleaved stereo frames, in place; returns block.
    float* process(const float* sources, float* block);

    // Room size in metres × 0.001. New line lengths take effect at once and the
    // tail in the lines goes on; the diffusers start empty.
    void set_room_size(float size);
    // Colour frequency in Hz: the wet output is band-limited to max(40, c/8) ..
    // min(12000, 8c).
    void set_color(float hz);
    // On: all four diffusers run. Off: they are skipped but keep what they hold.
    void set_diffusion(bool on);
    // Once per host block: holds the modulation pairs on their radius.
    void begin_block();

    // The (dry, wet) gains reached at the end of the last sub-block.
    float dry_gain() const { return dry_; }
    float wet_gain() const { return wet_; }

private:
    static std::uint32_t slots_for(float rate);
    static std::size_t diffusion_samples_for(float rate);
    float* line_start(int line);
    void size_lines();   // for the current rate, cleared: lines_ set, or null
    void update_lengths();
    void clear_diffusers();

    const ModValue* values_;
    float rate_ = 48000.0f;
    float size_ = 0.06f;
    float color_ = 400.0f;

    // The lines, then the diffusers; null while there is no memory for the rate.
    EffectLines memory_;
    // Diffusers: one buffer holding the four sections at their largest size.
    float* diffusion_ = nullptr;
    std::array<std::uint32_t, kDiffusers> diffuser_start_{};
    std::array<std::uint32_t, kDiffusers> diffuser_length_{};
    std::array<std::uint32_t, kDiffusers> diffuser_position_{};
    int active_diffusers_ = kDiffusers;

    // Lines: line-major, each a guard slot (a copy of the last slot, so the
    // slot before any slot is always the one just below it) and a ring of
    // slots of four channels.
    float* lines_ = nullptr;
    std::uint32_t slots_ = 0;
    std::uint32_t mask_ = 0;
    std::uint32_t write_ = 0;        // the slot written last, the same for all lines
    std::uint32_t written_ = 0;      // slots written since the last reset, up to slots_
    float longest_delay_ = 0.0f;     // a read never reaches the slot about to be written

    std::array<F4, kLines> base_length_{};   // samples, per line and channel
    std::array<F4, kLines> interpolation_{}; // all-pass memory
    std::array<F4, kLines> crossover_{};     // 1 kHz lowpass state
    float crossover_coefficient_ = 0.0f;
    float high_band_factor_ = 1.0f;

    // Two slowly rotating pairs of radius 0.5 set the read offsets.
    float x1_ = 0.0f, y1_ = 0.5f, x2_ = 0.0f, y2_ = 0.5f;
    float cos1_ = 1.0f, sin1_ = 0.0f, cos2_ = 1.0f, sin2_ = 0.0f;
    float depth_ = 0.0f;   // samples at full modulation (1 ms)

    FirstOrderCoefficients lowpass_, highpass_;
    F4 lowpass_state_, highpass_state_;   // lanes 0 and 1: left and right

    float wet_normaliser_ = 1.0f;
    float dry_ = 1.0f, wet_ = 0.0f;
};

} // namespace Morvane
