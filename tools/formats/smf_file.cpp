/*
 * Turns the bytes of a MIDI file into events timed in seconds, plus a tempo map that converts
 * seconds to beats and tempo. The SmfFile constructor does all the parsing: it checks the header,
 * has SmfParser decode each track into tick-stamped events and merges them by tick. The tempo map
 * must be complete before events get their seconds, since seconds_at_tick reads it. Notes are
 * paired on the merged list, so a note-off in one track can end a note begun in another.
 */
#include "tools/formats/smf_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace morvane_tool {

namespace {

constexpr double kDefaultMicrosPerBeat = 500000.0;   // 120 beats per minute

// One event of a track, as the file has it.
struct TrackEvent {
    // Absolute, summed from the track's delta times, so events of different tracks can be
    // compared.
    std::uint64_t tick;
    std::uint8_t status;        // a channel message's status, or 0xFF for a tempo change
    std::uint8_t data[2];
    std::uint32_t micros = 0;   // tempo changes: microseconds per beat
};

// Reads the chunks of one file; every failure names the file.
class SmfParser {
public:
    SmfParser(const std::vector<char>& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    [[noreturn]] void fail(const std::string& what) const { throw MidiError("\"" + name_ + "\": " + what); }

    std::size_t size() const { return bytes_.size(); }
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    // The byte readers check no bounds themselves; callers first make sure that the range lies
    // inside the file.
    unsigned be16(std::size_t at) const { return unsigned{byte(at)} << 8 | byte(at + 1); }
    std::uint32_t be32(std::size_t at) const { return std::uint32_t{be16(at)} << 16 | be16(at + 2); }
    bool tag_at(std::size_t at, const char* tag) const { return std::memcmp(bytes_.data() + at, tag, 4) == 0; }

    // The events of the track whose data is [at, end); `track` counts from 1.
    std::vector<TrackEvent> track(std::size_t at, std::size_t end, unsigned track) const {
        const std::string where = " (track " + std::to_string(track) + ")";
        const auto malformed = [&](const char* what) { fail("malformed MIDI file: " + std::string(what) + where); };
        // `at` never passes `end`, so the subtraction cannot wrap, and comparing the remainder
        // avoids overflow in at + count.
        const auto need = [&](std::size_t count) {
            if (end - at < count) fail("truncated MIDI file" + where);
        };
        // Seven bits per byte, high bits first, with the top bit set on all but the last byte:
        // 0x81 0x48 gives 1 << 7 | 0x48 = 200.
        const auto quantity = [&] {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                need(1);
                const std::uint8_t b = byte(at++);
                value = value << 7 | (b & 0x7Fu);
                if (!(b & 0x80)) return value;
            }
            malformed("a variable-length number longer than four bytes");
            return value;
        };

        std::vector<TrackEvent> events;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (at < end) {
            tick += quantity();
            need(1);
            std::uint8_t status = byte(at);
            // A byte below 0x80 is already the first data byte of a message that reuses the last
            // status, so `at` stays on it.
            if (status < 0x80) {
                if (!running) malformed("running status without an earlier channel message");
                status = running;
            } else {
                ++at;
            }
            if (status < 0xF0) {
                running = status;
                // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
                // channel messages two.
                const std::size_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                need(count);
                TrackEvent e{tick, status, {0, 0}};
                for (std::size_t i = 0; i < count; ++i) {
                    if (byte(at + i) & 0x80) malformed("a channel message cut short");
                    e.data[i] = byte(at + i);
                }
                at += count;
                events.push_back(e);
                continue;
            }
            running = 0;   // meta and system exclusive events cancel running status
            if (status == 0xFF) {
                need(1);
                const std::uint8_t type = byte(at++);
                const std::uint32_t length = quantity();
                need(length);
                if (length < smf_meta_minimum(type)) malformed("a meta event shorter than its fields");
                // Bytes left in the chunk after this are ignored; the caller steps on by the
                // chunk's length, not by where parsing stopped.
                if (type == 0x2F) break;   // end of track
                if (type == 0x51) {
                    // A 24-bit big-endian number: 07 A1 20 is 500000 microseconds, or 120 beats
                    // per minute.
                    const std::uint32_t micros = std::uint32_t{byte(at)} << 16 | be16(at + 1);
                    if (micros == 0) malformed("a tempo of zero microseconds per beat");
                    events.push_back({tick, 0xFF, {0, 0}, micros});
                }
                at += length;
            } else if (status == 0xF0 || status == 0xF7) {
                const std::uint32_t length = quantity();
                need(length);
                at += length;
            } else {
                malformed("a system message that has no place in a file");
            }
        }
        return events;
    }

private:
    // Both members refer to the constructor's arguments, so a parser must not outlive them.
    const std::vector<char>& bytes_;
    const std::string& name_;
};

// An event of the merged performance before its time is known in seconds.
struct Placed {
    // Sorted by tick, group, order and note, in that sequence. The note position separates several
    // note-offs caused by one message, which share the other three.
    std::uint64_t tick;
    int group;               // 0: the note-off of a note that began earlier; 1: anything else
    std::uint64_t order;     // twice the position in the merged file (+1 for a note that has no length)
    std::uint64_t note;      // note-offs: the position of their note-on
    MidiEvent event;
};

} // namespace

SmfFile::SmfFile(const std::vector<char>& bytes, const std::string& name) {
    const SmfParser file(bytes, name);
    if (file.size() < 14 || !file.tag_at(0, "MThd")) file.fail("not a Standard MIDI File");
    const std::uint32_t header = file.be32(4);
    // The size is at least 14 here, so the subtraction cannot wrap. A header longer than 6 bytes
    // is accepted and its extra bytes are skipped.
    if (header < 6 || header > file.size() - 8) file.fail("malformed MIDI file: a short header");
    const unsigned type = file.be16(8), tracks = file.be16(10);
    division_ = file.be16(12);
    if (type > 1) file.fail("MIDI file type " + std::to_string(type) + " is not supported");
    if (division_ & 0x8000) file.fail("SMPTE time division is not supported");
    if (tracks == 0 || division_ == 0) file.fail("malformed MIDI file: no tracks or no ticks per beat");

    // Every track in file order, then merged by time: at one tick, earlier
    // tracks first and each track in its own order.
    std::vector<TrackEvent> merged;
    std::size_t at = 8 + std::size_t{header};
    // Only MTrk chunks advance the count; chunks of other kinds are stepped over. The length
    // checks keep `at` within the file, so size() - at cannot wrap.
    for (unsigned read = 0; read < tracks;) {
        if (file.size() - at < 8)
            file.fail("truncated MIDI file: " + std::to_string(read) + " of " + std::to_string(tracks) + " tracks");
        const std::uint32_t length = file.be32(at + 4);
        if (length > file.size() - at - 8) file.fail("truncated MIDI file (track " + std::to_string(read + 1) + ")");
        if (file.tag_at(at, "MTrk")) {
            const std::vector<TrackEvent> events = file.track(at + 8, at + 8 + length, ++read);
            merged.insert(merged.end(), events.begin(), events.end());
        }
        at += 8 + std::size_t{length};
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TrackEvent& a, const TrackEvent& b) { return a.tick < b.tick; });

    // The tempo map; of two changes at one tick the later one holds.
    const auto beats_per_second = [](double micros) { return 60000000.0 / micros / 60.0; };
    // A segment at tick 0 guarantees that every tick has a segment at or before it, which
    // seconds_at_tick relies on.
    tempo_map_.push_back({0, 0.0, 0.0, beats_per_second(kDefaultMicrosPerBeat)});
    for (const TrackEvent& e : merged) {
        if (e.status != 0xFF) continue;
        const TempoSegment& last = tempo_map_.back();
        // A new segment starts where the previous tempo leads. With 480 ticks per beat, a change
        // at tick 960 after the default tempo falls on beat 2, at 0 + 2 / 2 = 1 second. A change
        // at the last segment's own tick only replaces its tempo.
        if (e.tick != last.tick) {
            const double beat = static_cast<double>(e.tick) / division_;
            tempo_map_.push_back({e.tick, beat, last.seconds + (beat - last.beat) / last.beats_per_second, 0.0});
        }
        // Goes through back() again because push_back may have moved the segments and left `last`
        // dangling.
        tempo_map_.back().beats_per_second = beats_per_second(e.micros);
    }

    std::vector<Placed> placed;
    struct Sounding {
        std::uint64_t tick;
        std::uint64_t position;
    };
    std::map<std::pair<int, int>, std::vector<Sounding>> sounding;   // by channel and key
    // Ends every note sounding on this key and channel. The exchange empties the list, so each
    // note gets one note-off, and a note-off with nothing sounding adds no event.
    const auto end_notes = [&](std::uint8_t channel, std::uint8_t key, std::uint64_t tick, std::uint64_t position) {
        for (const Sounding& n : std::exchange(sounding[{channel, key}], {})) {
            const MidiEvent off{0.0, MidiEvent::NoteOff, channel, key, 0.0f};
            // A note ended at its own tick cannot use group 0, or its end would sort before its
            // start. It takes the odd order right after its note-on instead: a note-on at position
            // 5 has order 10, its note-off 11, and the next message 12.
            if (n.tick < tick) placed.push_back({tick, 0, 2 * position, n.position, off});
            else placed.push_back({n.tick, 1, 2 * n.position + 1, n.position, off});
        }
    };
    for (std::uint64_t position = 0; position < merged.size(); ++position) {
        const TrackEvent& e = merged[position];
        const auto channel = static_cast<std::uint8_t>(e.status & 0x0F);
        const auto add = [&](MidiEvent::Kind kind, std::uint8_t key, float value) {
            placed.push_back({e.tick, 1, 2 * position, 0, {0.0, kind, channel, key, value}});
        };
        switch (e.status & 0xF0) {
        case 0x90:
            if (e.data[1] != 0) {
                add(MidiEvent::NoteOn, e.data[0], static_cast<float>(e.data[1]) / 127.0f);
                // A repeated note-on does not end the earlier note; both wait in the list for the
                // next note-off.
                sounding[{channel, e.data[0]}].push_back({e.tick, position});
                break;
            }
            [[fallthrough]];   // velocity 0: a note-off
        case 0x80: end_notes(channel, e.data[0], e.tick, position); break;
        case 0xB0:
            if (e.data[0] == 1 || e.data[0] == 64 || e.data[0] == 123)
                add(MidiEvent::Controller, e.data[0], static_cast<float>(e.data[1] / 127.0));
            break;
        case 0xD0: add(MidiEvent::ChannelPressure, 0, static_cast<float>(e.data[0] / 127.0)); break;
        case 0xE0: {
            // Two 7-bit halves, the low one first, centred on 8192: bytes 0x00 0x40 give 0. The
            // scaled value runs from -1 to 8191/8192, just short of 1.
            const int bend = (e.data[1] << 7 | e.data[0]) - 8192;
            add(MidiEvent::PitchBend, 0, static_cast<float>(bend / 8192.0));
            break;
        }
        default: break;   // tempo changes, program changes and key pressure play no part
        }
    }
    // A note the file never ends has no length.
    for (auto& [where, notes] : sounding)
        for (const Sounding& n : notes)
            placed.push_back({n.tick, 1, 2 * n.position + 1, n.position,
                              {0.0, MidiEvent::NoteOff, static_cast<std::uint8_t>(where.first),
                               static_cast<std::uint8_t>(where.second), 0.0f}});

    // No two entries agree in all four keys, so an unstable sort still gives one fixed order.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.tick, a.group, a.order, a.note) < std::tie(b.tick, b.group, b.order, b.note);
    });
    events_.reserve(placed.size());
    for (Placed& p : placed) {
        p.event.seconds = seconds_at_tick(p.tick);
        events_.push_back(p.event);
    }
}

double SmfFile::seconds_at_tick(std::uint64_t tick) const {
    // Finds the first segment that starts after the tick; the one before it holds. In the example
    // above, with 250000 microseconds per beat from tick 960, tick 1440 is beat 3 and so 1 + (3 -
    // 2) / 4 = 1.25 seconds.
    const auto next = std::upper_bound(tempo_map_.begin(), tempo_map_.end(), tick,
                                       [](std::uint64_t t, const TempoSegment& s) { return t < s.tick; });
    const TempoSegment& s = *std::prev(next);
    return s.seconds + (static_cast<double>(tick) / division_ - s.beat) / s.beats_per_second;
}

const SmfFile::TempoSegment& SmfFile::segment_at_seconds(double seconds) const {
    const auto next = std::upper_bound(tempo_map_.begin(), tempo_map_.end(), seconds,
                                       [](double t, const TempoSegment& s) { return t < s.seconds; });
    // A time before 0 precedes every segment and falls back to the first, so beat_at extends the
    // opening tempo into negative beats.
    return next == tempo_map_.begin() ? tempo_map_.front() : *std::prev(next);
}

double SmfFile::beat_at(double seconds) const {
    const TempoSegment& s = segment_at_seconds(seconds);
    // The inverse of seconds_at_tick: 1.25 seconds in that example gives 2 + 0.25 * 4 = beat 3.
    return s.beat + (seconds - s.seconds) * s.beats_per_second;
}

double SmfFile::tempo_at(double seconds) const { return segment_at_seconds(seconds).beats_per_second * 60.0; }

} // namespace morvane_tool
