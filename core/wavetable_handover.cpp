#include "core/wavetable_handover.h"

#include <utility>

#include "core/shared_wavetables.h"

namespace Morvane {

namespace {

using Table = std::shared_ptr<const Wavetable>;

bool held_here_alone(const Table& t) { return t && t.use_count() == 1; }

} // namespace

bool WavetableHandover::build(int slot, const WaveformSamples& cycle, bool integrate) {
    Slot& s = slots_[slot];
    if (s.built && s.integrated == integrate && s.cycle == cycle) return false;
    // Memory the engine does not read (the table it gave back or never took,
    // or a spare) may take the cycle, unless someone else holds it too.
    Table* reusable = nullptr;
    for (Table* t : {&s.handover, &s.spares[0], &s.spares[1]})
        if (held_here_alone(*t)) {
            reusable = t;
            break;
        }
    Table table = shared_wavetable(cycle, integrate, reusable);
    s.built = true;
    s.integrated = integrate;
    s.cycle = cycle;
    if (table == (s.fresh ? s.handover : s.playing)) return false;
    // What the table replaces (given back, or never taken) serves a later
    // build of a prepared slot, room permitting.
    Table replaced = std::exchange(s.handover, std::move(table));
    s.fresh = true;
    if (s.keeps_spares && held_here_alone(replaced))
        for (Table& spare : s.spares)
            if (!spare) {
                spare = std::move(replaced);
                break;
            }
    return true;
}

void WavetableHandover::hand_over(int slot, Synth& synth) {
    Slot& s = slots_[slot];
    if (!s.fresh) return;
    s.playing.swap(s.handover);
    s.fresh = false;
    synth.set_wavetable(slot, s.playing.get());
}

void WavetableHandover::prepare(int slot) {
    Slot& s = slots_[slot];
    s.keeps_spares = true;
    int alone = 0;
    for (const Table* t : {&s.playing, &s.handover, &s.spares[0], &s.spares[1]}) alone += held_here_alone(*t);
    for (Table& spare : s.spares) {
        if (alone >= 2) return;
        if (held_here_alone(spare)) continue;
        spare = blank_wavetable();
        ++alone;
    }
}

void WavetableHandover::release_spares(int slot) {
    Slot& s = slots_[slot];
    s.keeps_spares = false;
    for (Table& spare : s.spares) spare.reset();
}

} // namespace Morvane
