/*
 * Drives the poly and mono voice managers with note, pedal and reset events and checks the calls
 * they make on fake voices. The fakes append a line of text to a log the test owns; each step
 * clears that log, sends one event and compares what was written, so the order of calls counts as
 * well as their content. Manager state carries over from step to step. The poly tests read the
 * manager's list too, whose order decides which voice the next note takes. Recording voices check
 * the pitches and random values that the text rounds off or omits.
 */
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/voices/held_keys.h"
#include "framework/voices/mono_legato_voice_manager.h"
#include "framework/voices/mono_retrigger_voice_manager.h"
#include "framework/voices/poly_voice_manager.h"

namespace {

using Calls = std::vector<std::string>;

// Pitches reach a voice in octaves, key 60 being 5.0, so multiplying by 12 gives the key number
// back.
std::string semitones(float octaves) { return std::to_string(std::lround(octaves * 12.0f)); }

// Detunes stay within ±0.002 octave, so a logged pitch rounds to its key.
float small_detune(int& draws) { return static_cast<float>(draws++ % 5 - 2) * 0.001f; }

// The id prefix tells the eight voices apart in one shared log. The log pointer has to be set
// before a manager calls the voice, because add() uses it unchecked.
struct FakePolyVoice {
    int id = 0;
    Calls* log = nullptr;
    std::uint8_t key = 0xFF;
    // Each detune() call advances this, giving -0.002, -0.001, 0, 0.001 and 0.002 octave in turn
    // and then starting over.
    int draws = 0;

    void add(const std::string& s) { log->push_back("v" + std::to_string(id) + " " + s); }
    void set_pitch(float octaves) { add("pitch " + semitones(octaves)); }
    void set_mono_pitch(float octaves) { add("mono " + semitones(octaves)); }
    void note_on(std::uint8_t k, std::uint8_t velocity) {
        key = k;
        add("on " + std::to_string(k) + " " + std::to_string(velocity));
    }
    void release() { add("release"); }
    // Draws are not logged, so the expected call lists stay the same however many a manager makes.
    float detune() { return small_detune(draws); }
};

// A mono manager owns a single voice, so the log lines need no id. A "current" line means the
// pitch jumps; a "target" line alone leaves it to glide.
struct FakeMonoVoice {
    Calls* log = nullptr;
    int draws = 0;
    float alternate = 0.5f;

    void set_target_pitch(float octaves) { log->push_back("target " + semitones(octaves)); }
    void set_current_pitch(float octaves) { log->push_back("current " + semitones(octaves)); }
    // The two float arguments are left out of the log; RecordingMonoVoice checks them instead.
    void note_on(std::uint8_t velocity, float, float) { log->push_back("on " + std::to_string(velocity)); }
    void release() { log->push_back("release"); }
    float detune() { return small_detune(draws); }
    float draw_random() { return 0.25f; }
    // Hands out the stored value and flips its sign for the next call: 0.5, -0.5, 0.5 and so on.
    float take_alternate() {
        const float a = alternate;
        alternate = -alternate;
        return a;
    }
};

// Events as text: "on KEY VEL", "off KEY", "pedal down", "pedal up", "all off", "reset".
void send(qor::IVoiceManager& manager, const std::string& event) {
    std::istringstream in(event);
    std::string verb, arg;
    int key = 0, velocity = 0;
    in >> verb;
    if (verb == "on") {
        in >> key >> velocity;
        // The cast keeps 0 to 255 unchanged, so keys such as 200 reach the manager as written and
        // test its own range check.
        manager.note_on(static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity));
    } else if (verb == "off") {
        in >> key;
        manager.note_off(static_cast<std::uint8_t>(key));
    } else if (verb == "pedal") {
        in >> arg;
        // Any word other than "down" lifts the pedal.
        manager.sustain(arg == "down");
    } else if (verb == "all") {
        manager.all_notes_off();
    } else if (verb == "reset") {
        manager.reset();
    } else {
        // FAIL() returns from this function only, so the caller still compares the log and goes on
        // with the next step.
        FAIL() << "unknown event " << event;
    }
}

// An empty expected list is a real check: the event must cause no call at all.
struct Step {
    std::string event;
    Calls expected;
};

void run_steps(qor::IVoiceManager& manager, Calls& log, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        // Without this, the calls of earlier steps would count against the current one.
        log.clear();
        send(manager, step.event);
        // EXPECT rather than ASSERT lets the later steps run after a mismatch, though they may
        // then fail as a consequence of the first.
        EXPECT_EQ(log, step.expected) << "after \"" << step.event << "\"";
    }
}

// ---- Held keys -------------------------------------------------------------

TEST(HeldKeys, HighestKeyAcrossBothWords) {
    qor::HeldKeys keys;
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(keys.highest(), qor::HeldKeys::kNone);
    // Keys 63 and 64 sit on either side of the middle of the range, and 0 and 127 are its ends, so
    // erasing from the top makes highest() step from the upper half into the lower one.
    for (std::uint8_t k : {0, 63, 64, 127}) keys.insert(k);
    EXPECT_EQ(keys.highest(), 127);
    keys.erase(127);
    EXPECT_EQ(keys.highest(), 64);
    keys.erase(64);
    EXPECT_EQ(keys.highest(), 63);
    EXPECT_TRUE(keys.contains(0));
    EXPECT_FALSE(keys.contains(64));
    keys.erase(63);
    keys.erase(0);
    EXPECT_TRUE(keys.empty());
}

// ---- Poly ------------------------------------------------------------------

using Poly = qor::PolyVoiceManager<FakePolyVoice>;

class PolyVoiceManagerTest : public ::testing::Test {
protected:
    PolyVoiceManagerTest() {
        for (int i = 0; i < 8; ++i) {
            voices[i].id = i;
            voices[i].log = &log;
            // Voices join in id order, so the first note of a test takes v0, the second v1 and so
            // on.
            manager.add_voice(&voices[i]);
        }
    }

    // The list as "vN:key:state", front first.
    std::vector<std::string> order() const {
        // In this text state 0 is a held voice and 2 a released one. A voice that has not played
        // yet shows as key 0 in state 2, for example "v3:0:2".
        std::vector<std::string> out;
        for (const Poly::Entry& e : manager.list())
            out.push_back("v" + std::to_string(e.voice->id) + ":" + std::to_string(e.key) + ":" +
                          std::to_string(e.state));
        return out;
    }

    // Brings the manager into a starting state without checking the calls, then drops them from
    // the log.
    void play(const std::vector<std::string>& events) {
        for (const std::string& e : events) send(manager, e);
        log.clear();
    }

    // Members are destroyed in reverse order, so the log and the voices outlive the manager that
    // holds pointers to them. Keep manager last.
    Calls log;
    FakePolyVoice voices[8];
    Poly manager;
};

// The calls one poly note start makes, in order: both pitches are written before note_on, so the
// voice never starts at its previous pitch.
Calls start(int voice, int key, int velocity) {
    const std::string v = "v" + std::to_string(voice) + " ";
    return {v + "pitch " + std::to_string(key), v + "mono " + std::to_string(key),
            v + "on " + std::to_string(key) + " " + std::to_string(velocity)};
}

// Joins expected lists, such as a release followed by a start. The left operand must be spelt
// Calls{...}, because a bare braced list cannot be an operand of +.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Held voices stand in the order they were started, oldest in front. With all eight held, key 72
// therefore takes v0 and key 73 takes v1, and each moves to the back.
TEST_F(PolyVoiceManagerTest, NinthOverlappingNoteStealsTheOldestHeldVoice) {
    std::vector<Step> steps;
    for (int i = 0; i < 8; ++i) steps.push_back({"on " + std::to_string(60 + i) + " 100", start(i, 60 + i, 100)});
    steps.push_back({"on 72 90", start(0, 72, 90)});   // no release: the stolen voice just restarts
    steps.push_back({"on 73 90", start(1, 73, 90)});
    run_steps(manager, log, steps);
    EXPECT_EQ(order(), (std::vector<std::string>{"v2:62:0", "v3:63:0", "v4:64:0", "v5:65:0", "v6:66:0", "v7:67:0",
                                                 "v0:72:0", "v1:73:0"}));
}

TEST_F(PolyVoiceManagerTest, NewNoteTakesTheVoiceReleasedLongestAgo) {
    play({"on 60 100", "on 61 100", "on 62 100", "on 63 100", "on 64 100", "on 65 100", "on 66 100", "on 67 100"});
    // Key 62 is lifted before key 60, so v2 is reused before v0 although v0 started first. Once
    // both are taken, v1 is the oldest voice still held.
    run_steps(manager, log,
              {
                  {"off 62", {"v2 release"}},
                  {"off 60", {"v0 release"}},
                  {"off 99", {}},   // no voice holds it
                  {"on 70 100", start(2, 70, 100)},
                  {"on 71 100", start(0, 71, 100)},
                  {"on 72 100", start(1, 72, 100)},   // none free again: oldest held
              });
}

TEST_F(PolyVoiceManagerTest, RepeatedKeyReleasesItsVoiceBeforeStartingOne) {
    play({"on 60 100", "on 61 100"});
    // A free voice exists: the repeat goes to the one released longest ago.
    run_steps(manager, log, {{"on 60 80", Calls{"v0 release"} + start(2, 60, 80)}});
    // The repeat took v2 from the front, and v0 was released in behind v3 to v7, which have not
    // played yet. That puts v0 at index 5, ahead of the held v1 and v2.
    EXPECT_EQ(order().front(), "v3:0:2");
    EXPECT_EQ(order()[5], "v0:60:2");   // the most recently released entry

    // All voices held: the released voice is the only free one and restarts.
    play({"on 62 100", "on 63 100", "on 64 100", "on 65 100", "on 66 100", "on 67 100", "on 68 100"});
    // The seven notes above took v3 to v7, then v0, and the last one stole v1, so key 64 sounds on
    // v5. Releasing it first makes v5 the free voice; otherwise the repeat would steal the oldest
    // held voice and leave key 64 on two voices.
    run_steps(manager, log, {{"on 64 70", Calls{"v5 release"} + start(5, 64, 70)}});
    EXPECT_EQ(order().back(), "v5:64:0");
}

TEST_F(PolyVoiceManagerTest, PedalSustainsReleasedKeysUntilItGoesUp) {
    // Key 62 stays down while the pedal moves, so pedal up must release v2 alone. The sustained v0
    // was already released when its key was played again.
    run_steps(manager, log,
              {
                  {"on 60 100", start(0, 60, 100)},
                  {"on 62 100", start(1, 62, 100)},
                  {"on 64 100", start(2, 64, 100)},
                  {"pedal down", {}},
                  {"off 60", {}},
                  {"off 64", {}},
                  {"off 64", {}},              // already sustained
                  {"on 60 90", Calls{"v0 release"} + start(3, 60, 90)},   // a sustained key replays
                  {"pedal up", {"v2 release"}},
                  {"pedal up", {}},
                  {"off 62", {"v1 release"}},
              });
    // Released entries stand in order of release: the four unused voices, then v0, v2 and v1. Only
    // v3 is still held, so it is last.
    EXPECT_EQ(order(), (std::vector<std::string>{"v4:0:2", "v5:0:2", "v6:0:2", "v7:0:2", "v0:60:2", "v2:64:2",
                                                 "v1:62:2", "v3:60:0"}));
}

TEST_F(PolyVoiceManagerTest, AllNotesOffReleasesSoundingVoicesOnceAndKeepsOrder) {
    play({"on 60 100", "on 61 100", "pedal down", "on 62 100", "off 61"});
    const auto before = order();
    // The releases follow the list from front to back: the sustained v1 comes before the held v0
    // and v2. The second event finds nothing sounding and must not release a voice twice.
    run_steps(manager, log, {{"all off", {"v1 release", "v0 release", "v2 release"}}, {"all off", {}}});
    auto after = order();
    // The last character of each text is the state digit. Swapping it for 2 says that voice, key
    // and position stay as they were and just the state changes.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i].substr(0, before[i].size() - 1) + "2");
}

TEST_F(PolyVoiceManagerTest, KeysAboveTheMidiRangeAreIgnored) {
    // Key 127 still starts on v0, which shows that the rejected keys did not use up or move a
    // voice.
    run_steps(manager, log, {{"on 128 100", {}}, {"on 255 100", {}}, {"off 255", {}}, {"on 127 1", start(0, 127, 1)}});
}

// Records the two pitches a poly start writes.
struct PitchCaptureVoice {
    float pitch = 0, mono = 0;
    int draws = 0;
    void set_pitch(float p) { pitch = p; }
    void set_mono_pitch(float p) { mono = p; }
    void note_on(std::uint8_t, std::uint8_t) {}
    void release() {}
    // The first draw differs from the later ones, so the test can tell which pitch received which
    // draw.
    float detune() { return ++draws == 1 ? 0.0015f : -0.0005f; }
};

TEST(PolyVoiceManager, LanePitchAndMonoPitchUseSeparateDetunes) {
    PitchCaptureVoice voice;
    qor::PolyVoiceManager<PitchCaptureVoice, 1> manager;
    manager.add_voice(&voice);
    manager.note_on(69, 100);
    // Key 69 is 5.75 octaves, so the two pitches are 5.7515 and 5.7495. One draw shared by both
    // would fail the second check.
    EXPECT_FLOAT_EQ(voice.pitch, 69.0f / 12.0f + 0.0015f);
    EXPECT_FLOAT_EQ(voice.mono, 69.0f / 12.0f - 0.0005f);
}

TEST_F(PolyVoiceManagerTest, RandomEventStreamKeepsTheListOrderedAndComplete) {
    // A fixed seed repeats the same events on each run, so the event number in a failure message
    // can be replayed.
    std::mt19937 rng(7);
    for (int n = 0; n < 5000; ++n) {
        // Half the events are note-ons, four in ten are note-offs and one in ten moves the pedal.
        // Fourteen keys on eight voices make both stealing and repeated keys frequent.
        const int kind = static_cast<int>(rng() % 10);
        const auto key = static_cast<std::uint8_t>(48 + rng() % 14);
        if (kind < 5)
            manager.note_on(key, 100);
        else if (kind < 9)
            manager.note_off(key);
        else
            manager.sustain(rng() % 2 == 0);

        const auto& list = manager.list();
        ASSERT_EQ(list.size(), 8u);
        bool seen[8] = {};
        bool sounding_key[128] = {};
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) {
                // States never rise from front to back: released voices come first, then
                // sustained, then held. Taking the front entry relies on this.
                ASSERT_GE(list[i - 1].state, list[i].state) << "at event " << n;
            }
            seen[list[i].voice->id] = true;
            if (list[i].state != Poly::kReleased) {
                // A key may sound on one voice at most, or a note-off could leave a second one
                // ringing. Released voices are exempt, since they keep their old key.
                ASSERT_FALSE(sounding_key[list[i].key]) << "key " << int(list[i].key) << " on two voices";
                sounding_key[list[i].key] = true;
            }
            if (list[i].state == Poly::kSustained) {
                // Lifting the pedal has to clear every sustained entry, so none may remain while
                // it is up.
                ASSERT_TRUE(manager.pedal_down());
            }
        }
        // With a list size of eight, seeing all eight ids means that no voice was lost and none is
        // listed twice.
        for (bool s : seen) ASSERT_TRUE(s);
    }
}

TEST(PolyVoiceManager, RejectsMoreVoicesThanItsCapacity) {
    Calls log;
    FakePolyVoice voices[3];
    for (auto& v : voices) v.log = &log;
    qor::PolyVoiceManager<FakePolyVoice, 2> manager;
    manager.add_voice(&voices[0]);
    manager.add_voice(&voices[1]);
    EXPECT_THROW(manager.add_voice(&voices[2]), std::length_error);
    // The manager is already full here, so this also fixes the order of the checks: null is
    // reported before the capacity.
    EXPECT_THROW(manager.add_voice(nullptr), std::invalid_argument);
}

TEST(PolyVoiceManager, NoteWithoutVoicesDoesNothing) {
    qor::PolyVoiceManager<FakePolyVoice> manager;
    // With an empty list there is no front entry to take, so the note must be dropped rather than
    // stealing a voice.
    manager.note_on(60, 100);
    manager.note_off(60);
    EXPECT_TRUE(manager.list().empty());
}

// ---- Mono ------------------------------------------------------------------

struct MonoCase {
    // Becomes part of the test name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    // Retrigger and PolyMono run the same manager class with a different flag; Legato has a class
    // of its own.
    enum Kind { Retrigger, PolyMono, Legato } kind;
    std::vector<Step> steps;
};

// googletest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MonoCase& c, std::ostream* os) { *os << c.name; }

class MonoVoiceManagerTest : public ::testing::TestWithParam<MonoCase> {};

TEST_P(MonoVoiceManagerTest, EventsGiveVoiceCalls) {
    const MonoCase& c = GetParam();
    Calls log;
    FakeMonoVoice voice;
    voice.log = &log;
    if (c.kind == MonoCase::Legato) {
        qor::MonoLegatoVoiceManager<FakeMonoVoice> manager(&voice);
        run_steps(manager, log, c.steps);
    } else {
        // The flag decides whether lifting a key and falling back to a held one calls note_on
        // again or just moves the target pitch.
        qor::MonoRetriggerVoiceManager<FakeMonoVoice> manager(&voice, c.kind == MonoCase::Retrigger);
        run_steps(manager, log, c.steps);
    }
}

// In these tables the retrigger manager writes a current pitch for the first note after
// construction or a reset, and glides after that even from a released note. The legato manager
// writes it for each note that starts from silence. Falling back to a held key picks the highest
// one: with 60, 72 and 64 down, lifting 64 targets 72. A restart on return reuses the velocity of
// the latest note-on, not that of the key returned to.
const MonoCase kMonoCases[] = {
    {"RetriggerReturnGlidesBackAndRestarts", MonoCase::Retrigger,
     {
         {"on 60 90", {"target 60", "current 60", "on 90"}},
         {"on 64 100", {"target 64", "on 100"}},   // glides: no current pitch
         {"off 64", {"target 60", "on 100"}},      // last velocity
         {"off 60", {"release"}},
     }},
    {"PolyModeReturnOnlyRetargets", MonoCase::PolyMono,
     {
         {"on 60 90", {"target 60", "current 60", "on 90"}},
         {"on 64 100", {"target 64", "on 100"}},
         {"off 64", {"target 60"}},
         {"off 60", {"release"}},
     }},
    {"ReturnGoesToHighestHeldNotLastPressed", MonoCase::Retrigger,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"on 72 100", {"target 72", "on 100"}},
         {"on 64 100", {"target 64", "on 100"}},
         {"off 64", {"target 72", "on 100"}},
         {"off 60", {}},   // not the sounding key
         {"off 72", {"release"}},
     }},
    {"FirstNoteAfterResetJumpsLaterNotesGlide", MonoCase::Retrigger,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"off 60", {"release"}},
         {"on 67 100", {"target 67", "on 100"}},   // glides from 60 though it was released
         {"off 67", {"release"}},
         {"reset", {}},
         {"on 62 100", {"target 62", "current 62", "on 100"}},
         {"on 62 100", {"target 62", "on 100"}},   // a repeated key restarts
     }},
    {"RetriggerPedalHoldsThenReturnsWithRestart", MonoCase::PolyMono,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"on 64 110", {"target 64", "on 110"}},
         {"pedal down", {}},
         {"off 64", {}},
         {"pedal up", {"target 60", "on 110"}},   // restarts even without retrigger-on-return
         {"pedal down", {}},
         {"off 60", {}},
         {"pedal up", {"release"}},
     }},
    {"RetriggerPedalUpWithSoundingKeyHeldChangesNothing", MonoCase::Retrigger,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"pedal down", {}},
         {"on 64 100", {"target 64", "on 100"}},
         {"off 60", {}},
         {"pedal up", {}},
         {"pedal up", {}},
         {"all off", {"release"}},
         {"off 64", {"release"}},   // the held set is already empty
     }},
    {"RetriggerIgnoresKeysAboveMidiRange", MonoCase::Retrigger,
     {
         {"on 200 100", {}},
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"off 200", {}},
     }},
    {"LegatoGlidesWhileHeldRestartsAfterSilence", MonoCase::Legato,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"on 64 100", {"target 64"}},   // no envelope restart
         {"on 64 100", {}},              // a held key is ignored entirely
         {"off 64", {"target 60"}},      // back to the held key, no restart
         {"off 60", {"release"}},
         {"on 67 100", {"target 67", "current 67", "on 100"}},   // jumps and restarts
     }},
    {"LegatoReleaseOrderDoesNotMatter", MonoCase::Legato,
     {
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"on 64 100", {"target 64"}},
         {"off 60", {}},
         {"off 64", {"release"}},
         {"on 67 80", {"target 67", "current 67", "on 80"}},
     }},
    {"LegatoPedalReleasesOnPedalUp", MonoCase::Legato,
     {
         {"pedal down", {}},
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"off 60", {}},
         {"pedal up", {"release"}},
         {"on 62 100", {"target 62", "current 62", "on 100"}},
         {"on 65 100", {"target 65"}},
         {"pedal down", {}},
         {"off 65", {}},
         {"pedal up", {"target 62"}},   // returns without a restart
     }},
    {"LegatoAllNotesOffReleasesOnlyASoundingVoice", MonoCase::Legato,
     {
         {"all off", {}},
         {"on 60 100", {"target 60", "current 60", "on 100"}},
         {"all off", {"release"}},
         {"off 60", {"release"}},   // a note-off with nothing held still releases
         {"on 60 100", {"target 60", "current 60", "on 100"}},
     }},
};

// The lambda names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(Tables, MonoVoiceManagerTest, ::testing::ValuesIn(kMonoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Records the values a mono manager hands over.
struct RecordingMonoVoice {
    std::vector<float> targets, currents, randoms, alternates;
    int detunes = 0, random_draws = 0;
    float alternate = 0.5f;

    void set_target_pitch(float p) { targets.push_back(p); }
    void set_current_pitch(float p) { currents.push_back(p); }
    void note_on(std::uint8_t, float random, float alt) {
        randoms.push_back(random);
        alternates.push_back(alt);
    }
    void release() {}
    // Every draw gives a new value, 0.001, 0.002 and so on, so a test can see which draw a pitch
    // came from and whether one was reused.
    float detune() { return 0.001f * static_cast<float>(++detunes); }
    float draw_random() { return 0.1f * static_cast<float>(++random_draws); }
    float take_alternate() {
        const float a = alternate;
        alternate = -alternate;
        return a;
    }
};

// Plays two separate notes, which both managers must treat as full starts: the first key is up
// before the second goes down, so legato has nothing to continue from.
template <class Manager>
void check_start_values(Manager& manager, RecordingMonoVoice& voice) {
    manager.note_on(60, 100);
    manager.note_off(60);
    manager.note_on(72, 100);
    ASSERT_EQ(voice.targets.size(), 2u);
    // The count is left open because the managers differ: retrigger jumps for the first note only,
    // legato for both.
    ASSERT_FALSE(voice.currents.empty());
    EXPECT_FLOAT_EQ(voice.targets[0], 5.0f + 0.001f);
    EXPECT_FLOAT_EQ(voice.currents[0], voice.targets[0]);   // the same detuned pitch
    EXPECT_FLOAT_EQ(voice.targets[1], 6.0f + 0.002f);       // a fresh detune per note
    // Exact comparison works here because 0.2f is exactly twice 0.1f in binary floating point.
    EXPECT_EQ(voice.randoms, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(voice.alternates, (std::vector<float>{0.5f, -0.5f}));
}

TEST(MonoVoiceManagers, StartsTakeDetunedPitchFreshRandomAndAlternatingValue) {
    // Each manager needs its own voice, since the expected values count draws from the first one.
    RecordingMonoVoice a, b;
    qor::MonoRetriggerVoiceManager<RecordingMonoVoice> retrigger(&a, true);
    check_start_values(retrigger, a);
    qor::MonoLegatoVoiceManager<RecordingMonoVoice> legato(&b);
    check_start_values(legato, b);
}

} // namespace
