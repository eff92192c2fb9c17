/*
 * Turns a Standard MIDI File into a time-sorted list of note, controller, bend and pressure events
 * in seconds, and answers which beat and tempo hold at a given time. Both constructors end in one
 * read step, which checks the raw bytes first, then lets portSMF parse them, and finally copies
 * the events it supports. The order matters, because the parser must see only bytes whose framing
 * has been checked. The parsed sequence is kept after reading, since the beat and tempo queries
 * use its time map. Failures are thrown as MidiError with the file's name in the text.
 */
#include "tools/formats/midi_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include <portSMF/allegro.h>

namespace morvane_tool {

class MidiFile::Sequence : public Alg_seq {
public:
    using Alg_seq::Alg_seq;
};

namespace {

// The SMF reader reports problems on standard error itself; the tool says
// what went wrong in one line of its own, so its chatter is held back.
class QuietStderr {
public:
    QuietStderr() {
        // Flushed before the switch so that text already buffered still reaches the real standard
        // error; the destructor flushes before switching back, so the parser's leftovers go to
        // /dev/null.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Redirects only if the original could be saved, because otherwise there would be no way
        // back.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }

private:
    int saved_;
};

// Whether the file sets a tempo anywhere (a Set Tempo meta event, FF 51 03).
bool sets_tempo(const std::vector<char>& bytes) {
    static const char kSetTempo[] = {'\xFF', '\x51', '\x03'};
    return std::search(bytes.begin(), bytes.end(), std::begin(kSetTempo), std::end(kSetTempo)) != bytes.end();
}

// The SMF reader trusts the file's framing and reads past buffers that a
// cut-off or lying event leaves empty, so the framing is checked first: every
// chunk and event inside its bounds, running status only after a channel
// message, and meta events at least as long as the fields they carry.
class SmfFraming {
public:
    explicit SmfFraming(const std::vector<char>& bytes) : bytes_(bytes) {}

    bool valid() {
        if (bytes_.size() < 14 || std::memcmp(bytes_.data(), "MThd", 4) != 0) return false;
        const std::uint32_t header = be32(4);
        // The size is at least 14 here, so subtracting 8 cannot wrap. The bounds checks in this
        // class compare a length with the room left rather than adding it to a position, so a huge
        // length cannot overflow past them.
        if (header < 6 || header > bytes_.size() - 8) return false;
        for (std::size_t at = 8 + std::size_t{header}; at < bytes_.size();) {
            if (bytes_.size() - at < 8) return false;
            const std::uint32_t length = be32(at + 4);
            if (length > bytes_.size() - at - 8) return false;
            // Chunks of other types are stepped over by their length. A 6-byte header puts the
            // first chunk at 14, and a track of 20 bytes there puts the next at 42.
            if (std::memcmp(bytes_.data() + at, "MTrk", 4) == 0 && !track_valid(at + 8, at + 8 + length)) return false;
            at += 8 + std::size_t{length};
        }
        return true;
    }

private:
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
    std::uint32_t be32(std::size_t at) const {
        return std::uint32_t{byte(at)} << 24 | std::uint32_t{byte(at + 1)} << 16 | std::uint32_t{byte(at + 2)} << 8 |
               byte(at + 3);
    }
    // A variable-length quantity of at most four bytes inside [at, end).
    bool quantity(std::size_t& at, std::size_t end, std::uint32_t& value) const {
        value = 0;
        // Seven bits per byte, high bit set on all but the last: 81 48 gives 1 * 128 + 72 = 200. A
        // fourth byte that still has the high bit set is refused. The position moves on even when
        // the result is false, so callers must stop then.
        for (int i = 0; i < 4; ++i) {
            if (at >= end) return false;
            const std::uint8_t b = byte(at++);
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool track_valid(std::size_t at, std::size_t end) const {
        std::uint8_t running = 0;
        while (at < end) {
            std::uint32_t delta = 0, length = 0;
            if (!quantity(at, end, delta) || at >= end) return false;
            std::uint8_t status = byte(at);
            // A byte below 0x80 is already data, so it is not consumed and the last channel status
            // applies again. In 90 3C 40 00 3C 00, the second event has delta 0 and reads as 90 3C
            // 00.
            if (status < 0x80) {
                if (!running) return false;
                status = running;
            } else {
                ++at;
            }
            if (status < 0xF0) {
                running = status;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                const std::size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end - at < data) return false;
                for (std::size_t i = 0; i < data; ++i)
                    if (byte(at + i) & 0x80) return false;
                at += data;
                continue;
            }
            // Meta and system exclusive events end running status, so the event after them must
            // bring its own status byte.
            running = 0;
            if (status == 0xFF) {
                if (at >= end) return false;
                const std::uint8_t type = byte(at++);
                // A tempo event that claims 2 bytes is refused here, since its field takes 3.
                if (!quantity(at, end, length) || length < smf_meta_minimum(type)) return false;
            } else if (status == 0xF0 || status == 0xF7) {
                if (!quantity(at, end, length)) return false;
            } else {
                return false;   // system common and real-time bytes have no place in a file
            }
            if (length > end - at) return false;
            at += length;
        }
        return true;
    }

    // Held by reference, so the vector must outlive the checker.
    const std::vector<char>& bytes_;
};

bool has_prefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

} // namespace

MidiFile::MidiFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MidiError("\"" + path + "\": cannot read the MIDI file");
    read(std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), path);
}

MidiFile::MidiFile(const std::vector<char>& bytes, const std::string& name) { read(bytes, name); }

void MidiFile::read(const std::vector<char>& bytes, const std::string& name) {
    // Tested ahead of the full check so that a file of another kind gets its own message instead
    // of being called malformed.
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw MidiError("\"" + name + "\": not a Standard MIDI File");
    if (!SmfFraming(bytes).valid()) throw MidiError("\"" + name + "\": malformed MIDI file");
    // The SMF reader divides by the division and knows only type 0 and 1 files
    // timed in ticks per quarter note; anything else would play at a made-up tempo.
    const auto field = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at]) << 8 | static_cast<std::uint8_t>(bytes[at + 1]));
    };
    const unsigned type = field(8), tracks = field(10), division = field(12);
    if (type > 1) throw MidiError("\"" + name + "\": MIDI file type " + std::to_string(type) + " is not supported");
    if (tracks == 0 || division == 0) throw MidiError("\"" + name + "\": malformed MIDI file");
    // The top bit of the division marks SMPTE timing; with it clear, the value is ticks per
    // quarter note.
    if (division & 0x8000) throw MidiError("\"" + name + "\": SMPTE time division is not supported");
    {
        // The inner block limits the silence to the parse; standard error is back before any error
        // is thrown below.
        QuietStderr quiet;
        std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        seq_ = std::make_unique<Sequence>(stream, true);
    }
    if (seq_->get_read_error() != alg_no_error) throw MidiError("\"" + name + "\": malformed MIDI file");
    if (!sets_tempo(bytes)) {   // the standard's default tempo
        // The events are held in beats while the tempo goes in, so the new tempo decides their
        // seconds: at 120, an event on beat 1 falls at 0.5 s.
        seq_->convert_to_beats();
        seq_->insert_tempo(120.0, 0.0);
    }
    seq_->convert_to_seconds();

    // With true, the iterator delivers each note twice, at its start and at its end, and sets on
    // to tell which. One note thus becomes a NoteOn at time and a NoteOff at get_end_time().
    Alg_iterator it(seq_.get(), true);
    it.begin();
    bool on = false;
    while (Alg_event_ptr e = it.next(&on)) {
        // A negative channel becomes 0, which keeps the value within the four bits of a MIDI
        // status byte.
        const auto channel = static_cast<std::uint8_t>(std::clamp<long>(e->chan, 0, 15));
        if (e->is_note()) {
            // Pitch is a float; adding 0.5 before the cut rounds it, so 60.6 becomes key 61.
            const auto key = static_cast<std::uint8_t>(std::clamp(static_cast<int>(e->get_pitch() + 0.5f), 0, 127));
            if (on)
                events_.push_back({e->time, MidiEvent::NoteOn, channel, key, std::clamp(e->get_loud() / 127.0f, 0.0f, 1.0f)});
            else
                events_.push_back({e->get_end_time(), MidiEvent::NoteOff, channel, key, 0.0f});
            continue;
        }
        // Only updates with a real value go on, because get_real_value() below applies to no other
        // type.
        if (e->get_update_type() != 'r') continue;
        const char* attribute = e->get_attribute();
        const auto value = static_cast<float>(e->get_real_value());
        if (std::strcmp(attribute, "bendr") == 0) {
            events_.push_back({e->time, MidiEvent::PitchBend, channel, 0, std::clamp(value, -1.0f, 1.0f)});
        } else if (std::strcmp(attribute, "pressurer") == 0 && e->get_identifier() < 0) {
            events_.push_back({e->time, MidiEvent::ChannelPressure, channel, 0, std::clamp(value, 0.0f, 1.0f)});
        } else if (has_prefix(attribute, "control")) {
            // Skips the seven letters of "control"; atoi stops at the type letter, so "control64r"
            // gives 64. Only modulation wheel (1), sustain (64) and all notes off (123) are kept.
            const int number = std::atoi(attribute + 7);
            if (number == 1 || number == 64 || number == 123)
                events_.push_back({e->time, MidiEvent::Controller, channel, static_cast<std::uint8_t>(number),
                                   std::clamp(value, 0.0f, 1.0f)});
        }
    }
    it.end();
    // Stable, so events at the same time keep the order in which the iterator gave them.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.seconds < b.seconds; });
}

// Defined here, where Sequence is a complete type, as deleting it through the smart pointer
// requires.
MidiFile::~MidiFile() = default;

double MidiFile::beat_at(double seconds) const { return seq_->get_time_map()->time_to_beat(seconds); }

// The factor 60 turns beats per second into beats per minute: 2.0 becomes 120.
double MidiFile::tempo_at(double seconds) const { return seq_->get_tempo(beat_at(seconds)) * 60.0; }

} // namespace morvane_tool
