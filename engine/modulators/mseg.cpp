/*
 * Plays a drawn envelope once per trigger in four independent lanes. trigger puts a lane on the
 * first segment, evaluate advances the phases and loads the next segment as boundaries are passed,
 * and the last segment holds. Values come from each lane's own segment copy, so reshape has to run
 * after the shape is rebuilt to bring cursors and copies in line.
 */
#include "engine/modulators/mseg.h"

#include <algorithm>

#include "engine/fast_math.h"

namespace Morvane {

void Mseg4::load(int lane, const ShapeSegment& s) {
    x_end_[lane] = s.x_end;
    offset_[lane] = s.offset;
    scale_[lane] = s.scale;
    a_[lane] = s.a;
    b_[lane] = s.b;
}

float Mseg4::value(int lane) const {
    const ShapeSegment s{x_end_[lane], offset_[lane], scale_[lane], a_[lane], b_[lane]};
    return s.value(std::min(phase_[lane], x_end_[lane]));
}

void Mseg4::reset() {
    for (int i = 0; i < 4; ++i) {
        cursor_[i] = -1;   // past every segment: the final hold
        held_[i] = 1;
        phase_[i] = 0.0f;
        // Zero scale, a and b make the value 0 until the first trigger.
        load(i, ShapeSegment{1e20f, 0.0f, 0.0f, 0.0f, 0.0f});
    }
}

void Mseg4::trigger(const Shape& shape, int lane) {
    if (lane < 0 || lane >= 4 || shape.segments.empty()) return;
    // Has to be read before the phase and segment change, as it is the start of the glide: a lane
    // retriggered at 0.3 leaves from 0.3 without a jump.
    const float current = value(lane);
    cursor_[lane] = 0;
    phase_[lane] = 0.0f;
    const ShapeSegment& first = shape.segments.front();
    held_[lane] = shape.segments.size() == 1;
    if (shape.explicit_start || held_[lane])
        load(lane, first);
    else
        load(lane, make_segment(0.0f, current, first.x_end, shape.first_y, shape.first_curve));
}

F4 Mseg4::evaluate(const Shape& shape, F4 rate_value) {
    // The phase moves before the value is read, so the first call after a trigger is already one
    // step in.
    const F4 phase = F4::load(phase_) + fast_exp2(rate_value);
    phase.store(phase_);
    if (any(phase >= F4::load(x_end_))) {
        const int last = static_cast<int>(shape.segments.size()) - 1;
        for (int i = 0; i < 4; ++i) {
            if (held_[i] || phase_[i] < x_end_[i]) continue;
            // With steps of 1 and ends at 0.4, 0.9 and 5, the first call loads the second segment
            // and reads it at 0.9; the next call loads the third.
            cursor_[i] = std::min(cursor_[i] + 1, last);
            held_[i] = cursor_[i] == last;
            load(i, shape.segments[cursor_[i]]);
        }
    }
    // A segment shorter than one step is read at its end, never beyond it.
    const F4 x = min(F4::load(phase_), F4::load(x_end_));
    return segment_values(x, F4::load(offset_), F4::load(scale_), F4::load(a_), F4::load(b_));
}

void Mseg4::reshape(const Shape& shape) {
    if (shape.segments.empty()) return;
    const int last = static_cast<int>(shape.segments.size()) - 1;
    for (int i = 0; i < 4; ++i) {
        if (held_[i]) {
            // Keep the value it holds; only the cursor moves to the new end.
            cursor_[i] = last;
            continue;
        }
        cursor_[i] = shape.find(phase_[i]);
        if (phase_[i] >= shape.segments[cursor_[i]].x_end) cursor_[i] = last;
        held_[i] = cursor_[i] == last;
        load(i, shape.segments[cursor_[i]]);
    }
}

} // namespace Morvane
