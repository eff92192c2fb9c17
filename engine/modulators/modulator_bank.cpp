/*
 * Computes a voice's modulators and Xforms each sub-block and writes them into the source array
 * that rates, amplitudes and Xform inputs are read from. set_order chooses an evaluator for each
 * running unit, and evaluate walks that list, so a unit sees fresh output only from units listed
 * before it. The mono voice advances the engine-wide LFOs and XLFOs, while voice groups read their
 * raw outputs and apply their own amplitude. set_order has to run again when a unit's type, its
 * running state or an LFO's global setting changes.
 */
#include "engine/modulators/modulator_bank.h"

#include "engine/fast_math.h"

namespace Morvane {

namespace {

// Rate exponents beyond these are frozen or instant anyway; inside them the
// fast exponent stays valid whatever the matrix adds.
constexpr float kSlowestRate = -64.0f, kFastestRate = 24.0f;

F4 lfo_output(const LfoSettings& s, F4 u) { return s.unipolar ? u : u - F4(0.5f); }
float lfo_output(const LfoSettings& s, float u) { return s.unipolar ? u : u - 0.5f; }

} // namespace

// The same number means cycles to the LFO, which keeps only the fraction, and x units to the XLFO:
// 1.5 is half a cycle for one and x = 1.5 on a loop of length 4 for the other.
void GlobalModulators::place(const VoiceShared& shared, int slot, float phase) {
    lfos[slot].derive(F4(phase));
    xlfos[slot].place(shared.xlfo_shapes[slot], phase);
}

void ModulatorBank::set_order(const VoiceShared& shared, const std::uint8_t* order, int count, bool mono) {
    count_ = 0;
    for (int i = 0; i < count && count_ < kMaxItems; ++i) {
        const int unit = order[i];
        if (!shared.running(unit)) continue;
        ModEvaluator e = ModEvaluator::Xform;
        if (unit < 4) {
            switch (shared.mod_types[unit]) {
            case ModType::Adsr: e = ModEvaluator::Adsr; break;
            case ModType::Mseg: e = ModEvaluator::Mseg; break;
            case ModType::Lfo:
                // The mono voice drives the engine-wide LFO even when the slot is not set to
                // global; a voice group has its own phase unless it is.
                e = mono ? ModEvaluator::GlobalLfo : shared.lfo[unit].global ? ModEvaluator::ReadGlobal : ModEvaluator::VoiceLfo;
                break;
            case ModType::Xlfo: e = mono ? ModEvaluator::GlobalXlfo : ModEvaluator::ReadGlobal; break;
            default: e = ModEvaluator::Adsr; break;
            }
        }
        items_[count_++] = {static_cast<std::uint8_t>(unit), e};
    }
}

// The curve must hold at least one segment, since find returns -1 on an empty shape. An input
// index outside the source array, such as kNoSource, reads as 0.
F4 ModulatorBank::xform(const VoiceShared& shared, int x, const F4* sources) {
    const std::uint8_t input = shared.xform_sources[x];
    const F4 in = input < kModSourceCount ? sources[input] : F4(0.0f);
    const Shape& curve = shared.xform_curves[x];
    alignas(16) float v[4];
    in.store(v);
    for (float& lane : v) {
        // Inputs beyond the curve's last point read its end.
        const float at = lane <= curve.length ? lane : curve.length;
        lane = curve.segments[curve.find(at)].value(at);
    }
    F4& out = xform_outputs[x];
    // One-pole smoothing: a coefficient of 1 follows the curve at once, while 0.25 moves an output
    // from 0 towards 1 as 0.25, then 0.4375.
    out += (F4::load(v) - out) * F4(shared.xform_coefficients[x]);
    return out;
}

void ModulatorBank::evaluate(const VoiceShared& shared, F4* sources, GlobalModulators* global,
                             const float* global_sources) {
    for (int i = 0; i < count_; ++i) {
        const int unit = items_[i].unit;
        // Evaluated on demand, because Xforms and units that read a global output use no rate.
        const auto rate = [&] {
            return clamp(shared.values[rate_destination(unit)].evaluate(sources), F4(kSlowestRate), F4(kFastestRate));
        };
        F4 g(0.0f);
        switch (items_[i].evaluator) {
        case ModEvaluator::Adsr: g = envelopes[unit].evaluate(fast_exp2(rate())); break;
        // The MSEG takes the exponent itself and raises 2 to it internally; the envelope above
        // takes the finished factor.
        case ModEvaluator::Mseg: g = msegs[unit].evaluate(shared.mseg_shapes[unit], rate()); break;
        case ModEvaluator::VoiceLfo:
        case ModEvaluator::GlobalLfo: {
            const bool own = items_[i].evaluator == ModEvaluator::VoiceLfo;
            if (!own && !global) break;
            Lfo4& lfo = own ? lfos[unit] : global->lfos[unit];
            const LfoSettings& s = shared.lfo[unit];
            // The cap keeps each phase advance well below one cycle, as Lfo4::step subtracts at
            // most one cycle per wrap.
            g = lfo_output(s, lfo.step(s.shape, min(fast_exp2(rate()), F4(Lfo4::kMaxStep)), *shared.random));
            break;
        }
        case ModEvaluator::GlobalXlfo: {
            if (!global) break;
            // No cap is needed here, since Xlfo::step folds a step of several loops back into
            // range.
            const float step = fast_exp2(rate()[0]);
            g = F4(lfo_output(shared.lfo[unit], global->xlfos[unit].step(shared.xlfo_shapes[unit], step)));
            break;
        }
        case ModEvaluator::ReadGlobal: g = F4(global_sources[kRawModOutput + unit]); break;
        case ModEvaluator::Xform: g = xform(shared, unit - 4, sources); break;
        }
        const F4 amp = clamp(shared.values[amp_destination(unit)].evaluate(sources), F4(-1.0f), F4(1.0f));
        sources[unit] = g * amp;
        // Stored before amplitude, so a voice group following this unit scales it by its own
        // amplitude and not by the mono voice's as well.
        if (unit < 4) sources[kRawModOutput + unit] = g;
    }
}

void ModulatorBank::start_lane(const VoiceShared& shared, int lane, bool every_modulator) {
    for (int m = 0; m < 4; ++m) {
        // Envelope and MSEG both start, whichever type the slot has.
        if (m == 0 || every_modulator || shared.running(m)) {
            envelopes[m].trigger(lane);
            msegs[m].trigger(shared.mseg_shapes[m], lane);
        }
        const LfoSettings& s = shared.lfo[m];
        // A free-running LFO keeps its phase across voice starts, and a global one is not this
        // voice's to restart.
        if (shared.mod_types[m] == ModType::Lfo && s.retrigger && !s.global) lfos[m].derive_lane(lane, s.start_phase);
    }
}

void ModulatorBank::release_lane(int lane) {
    for (auto& e : envelopes) e.release(lane);
}

bool ModulatorBank::lane_silent(const VoiceShared& shared, int lane) const {
    return shared.mod_types[0] == ModType::Adsr ? envelopes[0].finished(lane) : msegs[0].finished(lane);
}

// The type check matters because start_lane starts both kinds: the one that is not evaluated would
// never finish and would keep the voice alive. LFOs and XLFOs in slots 2 to 4 do not count.
bool ModulatorBank::any_active(const VoiceShared& shared) const {
    for (int m = 0; m < 4; ++m) {
        if (m > 0 && !shared.running(m)) continue;
        const ModType type = shared.mod_types[m];
        if (type == ModType::Adsr ? envelopes[m].any_active()
                                  : (type == ModType::Mseg || m == 0) && msegs[m].any_active())
            return true;
    }
    return false;
}

void ModulatorBank::reset(const VoiceShared& shared) {
    for (auto& e : envelopes) e.reset();
    for (auto& m : msegs) m.reset();
    for (int m = 0; m < 4; ++m) lfos[m].derive(F4(shared.lfo[m].start_phase));
    xform_outputs.fill(F4(0.0f));
}

} // namespace Morvane
