#pragma once

// Small Standard MIDI Files made by hand, with what a reader must make of
// them. Track bytes are written as the file has them: delta time, then the
// event (0x83 0x60 is a delta of 480 ticks).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/formats/midi_event.h"

namespace smf_cases {

using Bytes = std::vector<std::uint8_t>;

inline void put32(std::vector<char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// A file of `type` with `division` ticks per beat and these track bodies.
inline std::vector<char> smf(unsigned type, unsigned division, std::initializer_list<Bytes> tracks) {
    std::vector<char> out{'M', 'T', 'h', 'd'};
    put32(out, 6);
    for (unsigned v : {type, static_cast<unsigned>(tracks.size()), division}) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    }
    for (const Bytes& body : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

using K = morvane_tool::MidiEvent;

struct TimeProbe {
    double seconds;
    double beat;
    double tempo;
};

struct Case {
    const char* name;
    std::vector<char> file;
    std::vector<morvane_tool::MidiEvent> events;
    std::vector<TimeProbe> times;
    // portSMF reads this file the same way (it does not where the first
    // tempo change comes late, or where tracks tie at one time).
    bool portsmf_agrees = true;
};

inline std::vector<Case> valid_cases() {
    const float v100 = 100.0f / 127.0f, v90 = 90.0f / 127.0f, v80 = 80.0f / 127.0f;
    return {
        {"Type0RunningStatusAndVelocityZero",
         // 100 bpm (600000 us), 480 ticks per beat: one beat is 0.6 s.
         smf(0, 480, {{0, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0, 0x90, 60, 100, 0, 62, 90, 0x81, 0x70, 0x80, 60, 0,
                       0, 0x90, 62, 0, 0, 0xFF, 0x2F, 0}}),
         {{0.0, K::NoteOn, 0, 60, v100}, {0.0, K::NoteOn, 0, 62, v90}, {0.3, K::NoteOff, 0, 60, 0.0f},
          {0.3, K::NoteOff, 0, 62, 0.0f}},
         {{0.0, 0.0, 100.0}, {0.3, 0.5, 100.0}, {3.0, 5.0, 100.0}}},
        {"NoTempoPlaysAt120",
         smf(0, 96, {{0, 0x91, 64, 127, 0x60, 0x81, 64, 64, 0, 0xFF, 0x2F, 0}}),
         {{0.0, K::NoteOn, 1, 64, 1.0f}, {0.5, K::NoteOff, 1, 64, 0.0f}},
         {{0.25, 0.5, 120.0}, {10.0, 20.0, 120.0}}},
        {"TempoChangeMidway",
         // 120 bpm for two beats (1 s), then 240 bpm.
         smf(0, 480, {{0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0x90, 60, 100, 0x87, 0x40, 0xFF, 0x51, 3, 0x03, 0xD0,
                       0x90, 0, 0x80, 60, 0, 0, 0x90, 60, 50, 0x87, 0x40, 0x80, 60, 0, 0, 0xFF, 0x2F, 0}}),
         {{0.0, K::NoteOn, 0, 60, v100}, {1.0, K::NoteOff, 0, 60, 0.0f}, {1.0, K::NoteOn, 0, 60, 50.0f / 127.0f},
          {1.5, K::NoteOff, 0, 60, 0.0f}},
         {{0.5, 1.0, 120.0}, {1.5, 4.0, 240.0}, {3.0, 10.0, 240.0}}},
        {"Type1TempoTrackAndControllers",
         // 150 bpm (400000 us): a tick of 480 per beat is 1/1200 s.
         smf(1, 480,
             {{0, 0xFF, 0x51, 3, 0x06, 0x1A, 0x80, 0, 0xFF, 0x2F, 0},
              {0, 0xB2, 1, 64, 0, 7, 100, 0, 64, 127, 10, 0xE2, 0, 0x40, 10, 0, 0, 10, 0x7F, 0x7F, 10, 0xD2, 33, 10,
               0xA2, 60, 20, 0, 0xC2, 5, 0, 0xB2, 123, 0, 0, 0xFF, 0x2F, 0},
              {5, 0x93, 70, 64, 100, 0x83, 70, 0, 0, 0xFF, 0x2F, 0}}),
         {{0.0, K::Controller, 2, 1, static_cast<float>(64 / 127.0)},
          {0.0, K::Controller, 2, 64, 1.0f},
          {5 / 1200.0, K::NoteOn, 3, 70, 64.0f / 127.0f},
          {10 / 1200.0, K::PitchBend, 2, 0, 0.0f},
          {20 / 1200.0, K::PitchBend, 2, 0, -1.0f},
          {30 / 1200.0, K::PitchBend, 2, 0, 8191.0f / 8192.0f},
          {40 / 1200.0, K::ChannelPressure, 2, 0, static_cast<float>(33 / 127.0)},
          {50 / 1200.0, K::Controller, 2, 123, 0.0f},
          {105 / 1200.0, K::NoteOff, 3, 70, 0.0f}},
         {{1.0, 2.5, 150.0}}},
        {"NoteOffEndsEverySoundingNoteOfItsKey",
         // The second 62 starts while the first sounds; one note-off ends
         // both, the second note-off finds none and plays no part.
         smf(0, 480, {{0, 0x90, 62, 100, 0x81, 0x70, 0x90, 62, 80, 0x81, 0x70, 0x80, 62, 0, 0x81, 0x70, 0x80, 62, 0,
                       0, 0xFF, 0x2F, 0}}),
         {{0.0, K::NoteOn, 0, 62, v100}, {0.25, K::NoteOn, 0, 62, v80}, {0.5, K::NoteOff, 0, 62, 0.0f},
          {0.5, K::NoteOff, 0, 62, 0.0f}},
         {}},
        {"NoteOffsOfEarlierNotesComeFirst",
         // In the file the new note comes before the old one's note-off.
         smf(0, 480, {{0, 0x90, 60, 100, 0x83, 0x60, 0x90, 64, 100, 0, 0x80, 60, 0, 0, 0xB0, 1, 5, 0x83, 0x60, 0x80,
                       64, 0, 0, 0xFF, 0x2F, 0}}),
         {{0.0, K::NoteOn, 0, 60, v100}, {0.5, K::NoteOff, 0, 60, 0.0f}, {0.5, K::NoteOn, 0, 64, v100},
          {0.5, K::Controller, 0, 1, static_cast<float>(5 / 127.0)}, {1.0, K::NoteOff, 0, 64, 0.0f}},
         {}},
        {"UnendedAndRetriggeredNotesHaveNoLength",
         smf(0, 480, {{0, 0x90, 60, 100, 0x83, 0x60, 0x90, 60, 100, 0, 0x80, 60, 0, 0, 0x90, 61, 100, 0, 0xFF, 0x2F,
                       0}}),
         {{0.0, K::NoteOn, 0, 60, v100}, {0.5, K::NoteOff, 0, 60, 0.0f}, {0.5, K::NoteOn, 0, 60, v100},
          {0.5, K::NoteOff, 0, 60, 0.0f}, {0.5, K::NoteOn, 0, 61, v100}, {0.5, K::NoteOff, 0, 61, 0.0f}},
         {}},
        {"LateFirstTempoFollows120Before",
         // 120 bpm for the first two beats, then 60 bpm.
         smf(0, 480, {{0, 0x90, 60, 100, 0x87, 0x40, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0, 0x80, 60, 0, 0, 0xFF, 0x2F,
                       0}}),
         {{0.0, K::NoteOn, 0, 60, v100}, {1.0, K::NoteOff, 0, 60, 0.0f}},
         {{0.5, 1.0, 120.0}, {2.0, 3.0, 60.0}},
         false},
    };
}

struct BadCase {
    const char* name;
    std::vector<char> file;
    const char* message;   // what the error says after the file's name
};

inline std::vector<BadCase> bad_cases() {
    std::vector<char> cut = smf(0, 480, {{0, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}});
    cut.resize(cut.size() - 2);   // the track's length now runs past the end
    std::vector<char> one_of_two = smf(1, 480, {{0, 0xFF, 0x2F, 0}});
    one_of_two[11] = 2;
    return {
        {"NoHeader", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a Standard MIDI File"},
        {"TrackRunsPastTheEnd", cut, "truncated MIDI file (track 1)"},
        {"EventCutOffAtTheTrackEnd", smf(0, 480, {{0, 0x90, 60}}), "truncated MIDI file (track 1)"},
        {"TrackMissing", one_of_two, "truncated MIDI file: 1 of 2 tracks"},
        {"RunningStatusWithoutAMessage", smf(0, 480, {{0, 60, 100}}),
         "malformed MIDI file: running status without an earlier channel message (track 1)"},
        {"RunningStatusAfterAMetaEvent", smf(0, 480, {{0, 0x90, 60, 100, 0, 0xFF, 0x01, 0, 0, 60, 0}}),
         "malformed MIDI file: running status without an earlier channel message (track 1)"},
        {"ShortTempo", smf(0, 480, {{0, 0xFF, 0x51, 2, 0x07, 0xA1}}),
         "malformed MIDI file: a meta event shorter than its fields (track 1)"},
        {"OverlongDelta", smf(0, 480, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}),
         "malformed MIDI file: a variable-length number longer than four bytes (track 1)"},
        {"Type2", smf(2, 480, {{0, 0xFF, 0x2F, 0}}), "MIDI file type 2 is not supported"},
        {"SmpteDivision", smf(0, 0xE728, {{0, 0xFF, 0x2F, 0}}), "SMPTE time division is not supported"},
    };
}

} // namespace smf_cases
