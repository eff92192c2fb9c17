// The engine's modulators, Xforms and matrix: settings, routing and the
// per-block LFO timing.
#include <algorithm>
#include <cmath>

#include "engine/fast_math.h"
#include "engine/synth.h"

namespace Morvane {

namespace {

// Keeps at most the first 256 points, because a static_vector cannot grow past its capacity; a
// longer span loses its tail in the stored settings.
void assign_points(ShapePointList& list, std::span<const ShapePoint> points) {
    const std::size_t n = std::min<std::size_t>(points.size(), kMaxShapePoints);
    list.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
}

// The slot setters below return on a bad slot before they write anything, so settings_ and shared_
// stay in step.
bool valid_slot(int slot) { return slot >= 0 && slot < 4; }

} // namespace

// Runs f on the modulator bank of each voice group and then on the mono one, so a single setter
// call reaches them together. The envelope and MSEG setters use it because those generators hold
// their settings per bank.
template <class F> void Synth::for_each_bank(F&& f) {
    for (auto& g : groups_) f(g->modulators);
    f(mono_->modulators);
}

// --- routing -------------------------------------------------------------------

void Synth::rebuild_routing() {
    // Unit i depends on unit j when j feeds i's amplitude, or is an Xform's input.
    std::array<std::uint8_t, kModUnits> depends{};   // bit j: i depends on j
    // Units 0 to 3 are the modulators and unit 4 + x is Xform x. The dependency sets keep one bit
    // per unit in a byte, so kModUnits cannot exceed 8.
    for (int i = 0; i < kModUnits; ++i) {
        const ModValue& amp = shared_.values[amp_destination(i)];
        for (int e = 0; e < amp.count; ++e) {
            const int j = amp.entries[e].source;
            // Sources numbered kModUnits or higher are not units and need no ordering. A unit that
            // feeds itself is left out, since its own bit would keep it from ever counting as
            // ready.
            if (j < kModUnits && j != i) depends[i] |= static_cast<std::uint8_t>(1u << j);
        }
        if (i >= 4) {
            const int j = shared_.xform_sources[i - 4];
            if (j < kModUnits && j != i) depends[i] |= static_cast<std::uint8_t>(1u << j);
        }
    }
    // Stable topological order: the lowest-index ready unit goes next; a cycle
    // is broken by taking the lowest-index unit left.
    std::array<std::uint8_t, kModUnits> sorted{};
    // Bit i of placed is set once unit i has its position. If only unit 0 depends on something,
    // say unit 2, the order starts 1, 2, 0, 3: unit 0 is passed over until bit 2 is set, then goes
    // next as the lowest ready unit.
    std::uint8_t placed = 0;
    for (int n = 0; n < kModUnits; ++n) {
        int pick = -1;
        for (int i = 0; i < kModUnits && pick < 0; ++i)
            if (!(placed & (1u << i)) && (depends[i] & ~placed) == 0) pick = i;
        // Reached with pick still negative only when each remaining unit waits for another. Since
        // n units are placed at this point, one is always left to take, so pick is valid below and
        // each unit appears exactly once.
        for (int i = 0; i < kModUnits && pick < 0; ++i)
            if (!(placed & (1u << i))) pick = i;
        sorted[n] = static_cast<std::uint8_t>(pick);
        placed |= static_cast<std::uint8_t>(1u << pick);
    }

    // One 64-bit mask per unit, with bit d set when the unit feeds destination d, so a unit routed
    // to destinations 3 and 5 gets 8 + 32 = 40. The number of destinations must therefore stay
    // within 64.
    shared_.routing_masks.fill(0);
    for (int d = 0; d < kModDestinationCount; ++d) {
        const ModValue& v = shared_.values[d];
        for (int e = 0; e < v.count; ++e)
            if (v.entries[e].source < kModUnits) shared_.routing_masks[v.entries[e].source] |= std::uint64_t{1} << d;
    }
    // A unit runs when it is routed, or when a running Xform reads it (an
    // Xform of a modulator that modulates nothing else must still move).
    std::uint8_t running = 1;
    // The running set starts with bit 0, so unit 0 runs even when nothing is routed from it.
    for (int u = 0; u < kModUnits; ++u)
        if (shared_.routed(u)) running |= static_cast<std::uint8_t>(1u << u);
    // Xforms can read other Xforms, and a pass may move the running mark only one link along such
    // a chain. In the worst case Xform 3 reads 2, 2 reads 1, 1 reads 0 and 0 reads a modulator:
    // the passes mark units 6, 5, 4 and then the modulator, so four are needed and enough.
    for (int pass = 0; pass < 4; ++pass)
        for (int x = 0; x < 4; ++x) {
            const int input = shared_.xform_sources[x];
            if ((running >> (4 + x)) & 1u && input < kModUnits) running |= static_cast<std::uint8_t>(1u << input);
        }
    shared_.running_units = running;

    // The group banks receive shared_ along with the order, so its masks and running set are
    // completed first.
    mono_->set_order(sorted.data(), kModUnits);
    for (auto& g : groups_) g->modulators.set_order(shared_, sorted.data(), kModUnits, false);
}

// Rate exponents per sub-block: an ADSR's segments take their time at factor
// 1; MSEGs, LFOs and XLFOs run at their rate mode's speed (per beat for the
// tempo-synced modes).
void Synth::update_rate_bases() {
    // The sum of logarithms stands for a product of speeds. A sub-block of 16 frames at 48000 Hz
    // lasts 1/3000 s, which gives about -11.55 here.
    const float block_rate = std::log2(16.0f / static_cast<float>(sample_rate_));
    for (int m = 0; m < 4; ++m) {
        // A factor of 2 adds exactly one octave of speed. set_mod_rate replaces factors that are
        // not positive and finite, which keeps this logarithm finite.
        float base = block_rate + std::log2(mod_rate_factor_[m]);
        const std::int32_t mode = shared_.lfo[m].rate_mode;
        // The range check protects the table lookup; a mode outside it leaves the base at the rate
        // factor alone.
        if (shared_.mod_types[m] != ModType::Adsr && mode >= 0 && mode < kLfoRateModeCount) {
            base += std::log2(kLfoRateModeHz[mode]);
            // Adding log2 of the tempo multiplies the speed by it, so going from 60 to 120 BPM
            // raises the base by 1.
            if (tempo_synced(mode)) base += std::log2(tempo_);
        }
        shared_.values[rate_destination(m)].base = base;
    }
}

// Takes the tempo and song position for the block. The tempo is handled first, so synced rates
// follow it even when the position is unusable and the function returns early.
void Synth::update_lfo_timing(float tempo_bpm, double song_position_beats) {
    // NaN fails the first comparison and infinity the second, so both fall back to 120, as does
    // any tempo below 1.
    const float tempo = tempo_bpm >= 1.0f && std::isfinite(tempo_bpm) ? tempo_bpm : 120.0f;
    // The rate bases cost several logarithms per modulator, so they are recomputed only when the
    // tempo differs from the last one.
    if (tempo != tempo_) {
        tempo_ = tempo;
        update_rate_bases();
    }
    // Written as a negated comparison so that NaN is rejected along with negative positions. The
    // modulators are then not repositioned.
    if (!(song_position_beats >= 0.0) || !std::isfinite(song_position_beats)) return;
    // Looping modulators that restart and run globally follow the song.
    for (int m = 0; m < 4; ++m) {
        const LfoSettings& lfo = shared_.lfo[m];
        const bool looping = shared_.mod_types[m] == ModType::Lfo || shared_.mod_types[m] == ModType::Xlfo;
        if (!looping || !lfo.retrigger || !lfo.global || !tempo_synced(lfo.rate_mode)) continue;
        // Counted in double because the whole cycles grow with the song while only the fraction
        // matters. With start phase 0.25, factor 1, one cycle per beat and position 2.5, this is
        // 2.75 cycles.
        const double cycles = lfo.start_phase + static_cast<double>(mod_rate_factor_[m]) *
                                                   cycles_per_beat(lfo.rate_mode) * song_position_beats;
        // Removing the whole cycles leaves the phase, 0.75 in that example. The phase is derived
        // from the position each time, so a jump in the song lands on the right point of the
        // cycle.
        global_mods_.place(shared_, m, static_cast<float>(cycles - std::floor(cycles)));
    }
}

// Only running sines drift; the other shapes keep no rotating pair.
void Synth::renormalise_lfos() {
    for (int m = 0; m < 4; ++m) {
        if (shared_.mod_types[m] != ModType::Lfo || shared_.lfo[m].shape != static_cast<int>(LfoShape::Sine)) continue;
        global_mods_.lfos[m].renormalise();
        for (auto& g : groups_) g->modulators.lfos[m].renormalise();
    }
}

// Puts the four global modulators at their start phases whatever their type, retrigger or rate
// mode, unlike update_lfo_timing, which moves only synced looping ones.
void Synth::place_global_modulators() {
    for (int m = 0; m < 4; ++m) global_mods_.place(shared_, m, shared_.lfo[m].start_phase);
}

// --- modulator settings -------------------------------------------------------

void Synth::set_mod_type(int slot, std::int32_t type) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].type = type;
    // settings_ keeps the number as given while the engine's copy falls back to Adsr outside 0 to
    // 3, so a type of 7 is remembered as 7 but treated as an ADSR.
    shared_.mod_types[slot] = type >= 0 && type <= 3 ? static_cast<ModType>(type) : ModType::Adsr;
    // An ADSR ignores the rate mode, so changing the type can change the rate base even when
    // factor and mode stay the same.
    update_rate_bases();
    // Only marks the routing as stale; the order and masks are recomputed in rebuild_routing.
    routing_dirty_ = true;
}
void Synth::set_mod_amount(int slot, float amount) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].amount = amount;
    // Sets only the base of the amplitude destination; matrix entries that modulate it are kept.
    shared_.values[amp_destination(slot)].base = amount;
}
void Synth::set_mod_rate(int slot, float factor) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].rate = factor;
    // Zero, negative and non-finite factors become 1, because update_rate_bases takes the
    // logarithm of this value.
    mod_rate_factor_[slot] = factor > 0.0f && std::isfinite(factor) ? factor : 1.0f;
    update_rate_bases();
}
void Synth::set_envelope_attack(int slot, float seconds) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].attack = seconds;
    for_each_bank([&](ModulatorBank& b) { b.envelopes[slot].set_attack_time(seconds); });
}
void Synth::set_envelope_decay(int slot, float seconds) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].decay = seconds;
    for_each_bank([&](ModulatorBank& b) { b.envelopes[slot].set_decay_time(seconds); });
}
void Synth::set_envelope_sustain(int slot, float level) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].sustain = level;
    for_each_bank([&](ModulatorBank& b) { b.envelopes[slot].set_sustain(level); });
}
void Synth::set_envelope_release(int slot, float seconds) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].release = seconds;
    for_each_bank([&](ModulatorBank& b) { b.envelopes[slot].set_release_time(seconds); });
}
void Synth::set_envelope_curves(int slot, float attack_curve, float decay_curve) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].attack_curve = attack_curve;
    settings_.modulators[slot].decay_curve = decay_curve;
    for_each_bank([&](ModulatorBank& b) {
        b.envelopes[slot].set_attack_curve(attack_curve);
        // Decay and release share one curve setting.
        b.envelopes[slot].set_decay_release_curve(decay_curve);
    });
}
void Synth::set_lfo_waveform(int slot, std::int32_t shape) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].lfo_shape = shape;
    shared_.lfo[slot].shape = shape;
    routing_dirty_ = true;
}
void Synth::set_lfo_rate_mode(int slot, std::int32_t mode) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].rate_mode = mode;
    shared_.lfo[slot].rate_mode = mode;
    update_rate_bases();
}
void Synth::set_lfo_start_phase(int slot, float phase) {
    if (!valid_slot(slot)) return;
    auto& m = settings_.modulators[slot];
    LfoSettings& lfo = shared_.lfo[slot];
    // A phase of 0.999 or more means free running and leaves the stored start phase alone: 0.25
    // followed by 1.0 keeps 0.25 with retrigger off. Negative phases become 0.
    if (phase < 0.999f) {
        m.start_phase = lfo.start_phase = std::max(phase, 0.0f);
        m.retrigger = true;
    } else {
        m.retrigger = false;
    }
    lfo.retrigger = m.retrigger;
    routing_dirty_ = true;
}
void Synth::set_mod_unipolar(int slot, bool on) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].unipolar = on;
    shared_.lfo[slot].unipolar = on;
}
void Synth::set_lfo_global(int slot, bool on) {
    if (!valid_slot(slot)) return;
    settings_.modulators[slot].global = on;
    shared_.lfo[slot].global = on;
    routing_dirty_ = true;
}
void Synth::set_lfo_shape(int slot, std::span<const ShapePoint> points) {
    if (!valid_slot(slot) || points.empty()) return;
    assign_points(settings_.modulators[slot].lfo_points, points);
    // The shape is rebuilt in place before reshape is called with it, so the generator sees the
    // new points. An empty span has already returned and keeps the old shape.
    build_xlfo_shape(shapes_->xlfo[slot], points);
    global_mods_.xlfos[slot].reshape(shapes_->xlfo[slot]);
}
void Synth::set_mseg_shape(int slot, std::span<const ShapePoint> points) {
    if (!valid_slot(slot) || points.empty()) return;
    assign_points(settings_.modulators[slot].mseg_points, points);
    build_mseg_shape(shapes_->mseg[slot], points);
    for_each_bank([&](ModulatorBank& b) { b.msegs[slot].reshape(shapes_->mseg[slot]); });
}

// --- Xforms ------------------------------------------------------------------------

void Synth::set_xform_source(int slot, std::uint8_t source) {
    if (!valid_slot(slot)) return;
    settings_.xforms[slot].source = source;
    // Only the engine's copy replaces an unknown source with kNoSource; settings_ keeps the value
    // received.
    shared_.xform_sources[slot] = source < kModSourceCount ? source : kNoSource;
    // The source is one of the dependencies that rebuild_routing sorts by, so the unit order may
    // change.
    routing_dirty_ = true;
}
void Synth::set_xform_amplitude(int slot, float amplitude) {
    if (!valid_slot(slot)) return;
    settings_.xforms[slot].amplitude = amplitude;
    // Xform slots follow the four modulators in the unit numbering, hence 4 + slot.
    shared_.values[amp_destination(4 + slot)].base = amplitude;
}
void Synth::set_xform_smoothing(int slot, float seconds) {
    if (!valid_slot(slot)) return;
    settings_.xforms[slot].smoothing = seconds;
    update_xform_coefficients();
}
// Recomputes the coefficients from the stored seconds and sample_rate_, so they also go stale when
// the sample rate changes. A smoothing time of zero or less gives a coefficient of 1.
void Synth::update_xform_coefficients() {
    for (int x = 0; x < 4; ++x) {
        const float seconds = settings_.xforms[x].smoothing;
        shared_.xform_coefficients[x] =
            seconds > 0.0f ? control_coefficient(static_cast<float>(sample_rate_), seconds) : 1.0f;
    }
}
void Synth::set_xform_curve(int slot, std::span<const ShapePoint> points, bool bipolar_input,
                            bool bipolar_output) {
    if (!valid_slot(slot) || points.empty()) return;
    auto& x = settings_.xforms[slot];
    assign_points(x.curve, points);
    x.bipolar_input = bipolar_input;
    x.bipolar_output = bipolar_output;
    // Both polarity flags go into building the curve, so changing one of them means passing the
    // points again.
    build_xform_curve(shapes_->xform[slot], points, bipolar_input, bipolar_output);
}

// --- matrix ------------------------------------------------------------------------

void Synth::set_matrix(int destination, std::span<const MatrixEntry> entries) {
    if (destination < 0 || destination >= kModDestinationCount) return;
    auto& d = settings_.matrix[destination];
    ModValue& v = shared_.values[destination];
    // The new list replaces the old one completely, so an empty span clears the destination.
    d.count = 0;
    v.count = 0;
    for (const MatrixEntry& e : entries) {
        // Skipped entries use no room, since the limit is checked against the entries stored so
        // far.
        if (d.count == kMaxEntriesPerDestination) break;
        // Drops entries that would do nothing or could spoil the sum: zero or non-finite amounts
        // and unknown sources.
        if (e.amount == 0.0f || !std::isfinite(e.amount) || e.source >= kModSourceCount) continue;
        // Both copies receive the same converted amount and the same index, so settings_ can be
        // compared with shared_ entry by entry.
        const float amount = engine_amount(destination, e);
        d.entries[d.count++] = {e.source, amount};
        v.entries[v.count++] = {e.source, amount};
    }
    routing_dirty_ = true;
}

} // namespace Morvane
