#include "engine/filters/comb_filter.h"

#include <cstddef>

#include "engine/denormal_guard.h"

namespace Morvane {

namespace {

constexpr float kPi = 3.14159265f;
// The feedback clipper J - 0.1 J^3 peaks here; beyond it the curve would fold back.
constexpr float kFeedbackLimit = 1.8257419f;
constexpr float kOutputGain = 0.7f;

} // namespace

CombFilter::CombFilter(float sample_rate, F4 g, CombLines& lines, CombPolarity polarity)
    : lines_(&lines), sign_(polarity == CombPolarity::Positive ? 1.0f : -1.0f), ramp_(g) {
    set_sample_rate(sample_rate);
}

void CombFilter::set_sample_rate(float rate) {
    lines_->resize(rate);
    omega_ = F4(2.0f * kPi * 20.0f / rate);
    clear();
}

void CombFilter::reset(F4 g) {
    lines_->clear();
    clear();
    ramp_.reset(g);
}

void CombFilter::clear() {
    write_ = 0;
    dc_[0] = F4(0.0f);
    dc_[1] = F4(0.0f);
}

void CombFilter::process(StereoBlock4& block, F4 g_target, F4 resonance) {
    const F4 r = filter_resonance(resonance);
    // Reading i + 1 frames back must stay inside the line, so longer delays
    // (cutoffs modulated far below 20 Hz) are held at the longest one.
    const F4 longest(static_cast<float>(lines_->frames() - 2));
    const std::uint32_t mask = lines_->frames() - 1;
    float* const lines[2] = {lines_->line(0), lines_->line(1)};
    F4* const io[2] = {block.left, block.right};

    ramp_.begin(g_target);
    for (int n = 0; n < kSubBlockFrames; ++n) {
        // One period of the cutoff; the line itself adds one frame.
        const F4 delay = clamp(F4(kPi) / ramp_.at(n) - F4(1.0f), F4(0.0f), longest);
        const F4 whole = trunc(delay);
        const F4 fraction = delay - whole;
        std::int32_t frames_back[4];
        to_int(whole, frames_back);

        F4 written[2];
        for (int ch = 0; ch < 2; ++ch) {
            const float* line = lines[ch];
            alignas(16) float a[4];
            alignas(16) float b[4];
            for (int lane = 0; lane < 4; ++lane) {
                const std::uint32_t back = write_ - static_cast<std::uint32_t>(frames_back[lane]);
                a[lane] = line[(back & mask) * 4 + lane];
                b[lane] = line[((back - 1) & mask) * 4 + lane];
            }
            const F4 near = F4::load(a);
            const F4 y = sign_ * (near + (F4::load(b) - near) * fraction);

            F4 J = flush_denormal(clamp(r * y, F4(-kFeedbackLimit), F4(kFeedbackLimit)));
            J = J * (F4(1.0f) - F4(0.1f) * J * J);   // J - 0.1 J^3, without forming a tiny cube
            dc_[ch] = flush_denormal(dc_[ch] + (J - dc_[ch]) * omega_);

            const F4 x = io[ch][n];
            written[ch] = flush_denormal(J - dc_[ch] + x);
            io[ch][n] = flush_denormal(F4(kOutputGain) * (x + J + y));
        }
        write_ = (write_ + 1) & mask;
        written[0].store(lines[0] + std::size_t{write_} * 4);
        written[1].store(lines[1] + std::size_t{write_} * 4);
    }
}

} // namespace Morvane
