// A chaos search for sounds whose output passes +24 dBFS (16.0): every
// setting, wave, matrix routing, host modulation offset and controller at
// random extremes, one sound per seed, rendered through the plug-in core.
//
//   output_bound_search [--seeds FIRST COUNT] [--all] [--fingerprints]
//   output_bound_search --minimize SEED | --describe SEED
//   output_bound_search --midi FILE.mid [--set KEY=VALUE]...
//
// --seeds prints every seed whose peak passes 16 (--all: every seed, with
// --fingerprints also each render's fingerprint, to compare two builds);
// --minimize takes back every part of a seed's sound that the excess does not
// need and prints what is left, as the output bound test's tables hold it
// (--describe prints a seed's whole sound);
// --midi plays a MIDI file through the initial sound changed by state values.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "core/default_waves.h"
#include "extreme_sound.h"
#include "midi_script.h"

namespace {

using morvane_test::ExtremeSound;
using Morvane::Plugin;

// Makes a random sound from a seed number, renders it and compares its peak with this bound. main
// reads the arguments: --minimize and --describe do their work at once and end the program, while
// a MIDI file or a range of seeds waits until the rest has been read. random_sound draws
// everything from one Dice in a fixed order, so adding, removing or moving a draw gives the same
// seeds other sounds. minimized starts from such a sound and renders again for each part it tries
// to do without.
constexpr float kBound = 16.0f;

class QuietHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {}; }
    void mark_dirty() override {}
    void values_changed() override {}
};

// SplitMix64: the same sounds from the same seeds everywhere.
class Dice {
public:
    // Seeds one apart must not give the same stream one step apart.
    explicit Dice(std::uint64_t seed) : state_(seed) { state_ = next(); }
    std::uint64_t next() {
        // The state steps by an odd constant and wraps at 64 bits, so it takes all 2^64 values
        // before it repeats. The lines below mix only the number returned, not the state.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so n must be above zero. chance(40) is thus true for the values 0 to 39
    // out of 100.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    float sign() { return chance(50) ? 1.0f : -1.0f; }

private:
    std::uint64_t state_;
};

bool describes_a_wave(std::uint32_t k) {
    return k >= Morvane::key::WaveWaveform && k < Morvane::key::WavePhase;
}

ExtremeSound random_sound(std::uint64_t seed) {
    // ranges is only asked for its parameters and their limits. host comes first because ranges is
    // built on it, and statics are destroyed in reverse order.
    static QuietHost host;
    static Plugin ranges(host);
    Dice dice(seed);
    ExtremeSound s;
    for (const Morvane::Setting& row : Plugin::settings()) {
        for (int i = 0; i < row.count; ++i) {
            const std::uint32_t k = row.key + static_cast<std::uint32_t>(i);
            // Wave settings are left to the slot loop further down and use up no draw, as || stops
            // before the dice. Other settings are left out four times in ten.
            if (describes_a_wave(k) || dice.chance(40)) continue;
            float v = 0.0f;
            if (row.parameter) {
                const qor::Parameter& q = row.parameter(ranges, i);
                v = q.to_display(dice.chance(50) ? q.min : q.max);
            } else if (row.stored == Morvane::Stored::Integer) {
                // Both ends can come up: with lo 1 and hi 4, below(4) gives 0 to 3 and v becomes 1
                // to 4.
                v = row.lo + static_cast<float>(dice.below(static_cast<int>(row.hi - row.lo) + 1));
            } else if (row.stored == Morvane::Stored::Flag) {
                v = dice.chance(50) ? 1.0f : 0.0f;
            } else {
                v = dice.chance(50) ? row.lo : row.hi;
            }
            s.values.push_back({k, v});
        }
    }
    // Eight voices more often than not.
    if (dice.chance(60)) s.values.push_back({Morvane::key::VoiceMode, 2.0f});
    for (int slot = 0; slot < Morvane::kWaveSlots; ++slot)
        if (dice.chance(70))
            s.waves.push_back({slot, static_cast<std::int32_t>(dice.below(Morvane::kDrawnWaveform + 1))});
    // 0 to 24 routings. The same source and destination may be drawn more than once, each time at
    // the destination's full range, up or down.
    const int routings = dice.below(25);
    for (int r = 0; r < routings; ++r) {
        const int d = dice.below(Morvane::kModDestinationCount);
        const auto source = static_cast<Morvane::ModSlot>(dice.below(Morvane::kModSourceCount));
        s.routings.push_back({static_cast<Morvane::ModDestination>(d), source,
                              dice.sign() * Morvane::kModDestinations[d].range});
    }
    // An offset is as wide as the whole range: for -12 to 12 it is 24 either way, which points
    // past the ends even from the middle.
    for (qor::Parameter* q : ranges.parameters())
        if (q->modulatable && dice.chance(30)) s.offsets.push_back({q->id, dice.sign() * (q->max - q->min)});

    morvane_test::Performance& play = s.performance;
    const std::uint8_t keys[] = {0, 24, 60, 96, 127};
    auto key = [&] { return dice.chance(50) ? keys[dice.below(5)] : static_cast<std::uint8_t>(dice.below(128)); };
    switch (dice.below(4)) {
    case 0: play.keys = {key()}; break;
    // key() is called once here, so the eight notes share one key; the default case draws a key
    // for each of its eight.
    case 1: play.keys.assign(8, key()); break;
    case 2: play.keys = {key(), key(), key()}; break;
    default:
        play.keys.clear();
        for (int n = 0; n < 8; ++n) play.keys.push_back(key());
        break;
    }
    // At least 1, because a MIDI note-on with velocity 0 means note-off.
    play.velocity = dice.chance(80) ? 127 : static_cast<std::uint8_t>(1 + dice.below(127));
    play.bend = static_cast<float>(dice.below(3) - 1);
    play.wheel = dice.chance(50) ? 1.0f : 0.0f;
    play.pressure = dice.chance(50) ? 1.0f : 0.0f;
    const float tempos[] = {0.0f, 1.0f, 120.0f, 1.0e6f};
    play.tempo = tempos[dice.below(4)];
    // Long enough for feedback loops (reverb, delay, phaser) to build up.
    if (dice.chance(25)) {
        play.hold_seconds = 4.0;
        play.tail_seconds = 2.0;
    }
    return s;
}

float peak(const ExtremeSound& s) { return morvane_test::peak_of(morvane_test::render_extreme_sound(s)); }

// Takes back one part after another while the peak stays beyond the bound.
template <class T>
bool drop_unneeded(ExtremeSound& s, std::vector<T> ExtremeSound::*list) {
    bool dropped = false;
    // i moves on only when a part has to stay, since after a removal the next part slides into its
    // place: without A, the list A, B, C has B at 0. s is replaced only by a trial still past the
    // bound.
    for (std::size_t i = 0; i < (s.*list).size();) {
        ExtremeSound trial = s;
        (trial.*list).erase((trial.*list).begin() + static_cast<std::ptrdiff_t>(i));
        if (peak(trial) > kBound) {
            s = trial;
            dropped = true;
        } else {
            ++i;
        }
    }
    return dropped;
}

// Repeats its passes until one changes nothing, since a part that was needed may not be once
// another has gone. It ends because each success shortens a list or sets a value to zero. The
// result can spare none of the tried parts singly, though perhaps two at once. Velocity and the
// hold and tail times are not tried.
ExtremeSound minimized(ExtremeSound s) {
    for (bool changed = true; changed;) {
        changed = drop_unneeded(s, &ExtremeSound::values);
        changed |= drop_unneeded(s, &ExtremeSound::waves);
        changed |= drop_unneeded(s, &ExtremeSound::routings);
        changed |= drop_unneeded(s, &ExtremeSound::offsets);
        // A reference into s, so after s = trial it shows the new values and the conditions below
        // test the sound as it now is.
        morvane_test::Performance& play = s.performance;
        auto try_play = [&](auto change) {
            ExtremeSound trial = s;
            change(trial.performance);
            if (peak(trial) > kBound) {
                s = trial;
                changed = true;
            }
        };
        // One key at most goes per pass and one stays, so getting from eight keys to one takes
        // seven passes.
        if (play.keys.size() > 1) try_play([](morvane_test::Performance& q) { q.keys.pop_back(); });
        if (play.bend != 0.0f) try_play([](morvane_test::Performance& q) { q.bend = 0.0f; });
        if (play.wheel != 0.0f) try_play([](morvane_test::Performance& q) { q.wheel = 0.0f; });
        if (play.pressure != 0.0f) try_play([](morvane_test::Performance& q) { q.pressure = 0.0f; });
        if (play.tempo != 0.0f) try_play([](morvane_test::Performance& q) { q.tempo = 0.0f; });
    }
    return s;
}

int usage() {
    std::cerr << "usage: output_bound_search [--seeds FIRST COUNT] [--all] [--fingerprints] | --minimize SEED |"
                 " --describe SEED |"
                 " --midi FILE.mid [--set KEY=VALUE]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // A preset library of its own, never the user's.
    const std::string library = (std::filesystem::temp_directory_path() / "morvane-output-bound-search").string();
    ::setenv("XDG_DATA_HOME", library.c_str(), 1);
    std::uint64_t first = 0, count = 200;
    bool all = false, fingerprints = false;
    std::string midi;
    std::vector<morvane_test::StateValue> sets;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "--seeds" && a + 2 < argc) {
            first = std::strtoull(argv[++a], nullptr, 10);
            count = std::strtoull(argv[++a], nullptr, 10);
        } else if (arg == "--all") {
            all = true;
        } else if (arg == "--fingerprints") {
            fingerprints = true;
        } else if (arg == "--minimize" && a + 1 < argc) {
            const std::uint64_t seed = std::strtoull(argv[++a], nullptr, 10);
            const ExtremeSound s = random_sound(seed);
            const float before = peak(s);
            std::printf("seed %llu: peak %.1f\n", static_cast<unsigned long long>(seed), before);
            // A peak of exactly 16 is not past the bound either, and without an excess there is
            // nothing for minimized to preserve.
            if (before <= kBound) return 0;
            const ExtremeSound m = minimized(s);
            std::printf("minimal: peak %.1f\n%s\n", peak(m), morvane_test::describe(m).c_str());
            return 0;
        } else if (arg == "--describe" && a + 1 < argc) {
            const ExtremeSound s = random_sound(std::strtoull(argv[++a], nullptr, 10));
            std::printf("peak %.1f\n%s\n", peak(s), morvane_test::describe(s).c_str());
            return 0;
        } else if (arg == "--midi" && a + 1 < argc) {
            midi = argv[++a];
        } else if (arg == "--set" && a + 1 < argc) {
            const std::string kv = argv[++a];
            const auto eq = kv.find('=');
            if (eq == std::string::npos) return usage();
            sets.push_back({static_cast<std::uint32_t>(std::stoul(kv.substr(0, eq))), std::stof(kv.substr(eq + 1))});
        } else {
            return usage();
        }
    }
    // A MIDI file wins over a seed range given along with it. The --set values are used only here.
    if (!midi.empty()) {
        ExtremeSound s;
        s.values = sets;
        s.performance.script = morvane_test::script_of(midi);
        s.performance.tail_seconds = 2.0;
        std::printf("%s: peak %.2f\n", midi.c_str(), peak(s));
        return 0;
    }
    int over = 0;
    float highest = 0.0f;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        const std::vector<float> out = morvane_test::render_extreme_sound(random_sound(seed));
        const float p = morvane_test::peak_of(out);
        highest = std::max(highest, p);
        if (p > kBound) ++over;
        if (all || p > kBound) {
            std::printf("seed %llu: peak %.1f", static_cast<unsigned long long>(seed), p);
            if (fingerprints)
                std::printf(" fingerprint %016llx", static_cast<unsigned long long>(morvane_test::fingerprint(out)));
            std::printf("\n");
        }
        // Flushed after each seed, so that a long search shows its finds as they come, also
        // through a pipe.
        std::fflush(stdout);
    }
    std::printf("%d of %llu seeds past %.0f; highest peak %.1f\n", over, static_cast<unsigned long long>(count),
                kBound, highest);
    // Seeds past the bound do not change the exit status, so a caller has to read the count
    // printed above.
    return 0;
}
