// morvane render: plays a MIDI file through the plug-in, as a DAW would, and
// writes what it renders to a WAV file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>
#include <unistd.h>

#include "framework/chunk/state_chunk.h"
#include "tools/hosts/clap_host.h"
#include "tools/commands/host_commands.h"
#include "tools/commands/host_state_files.h"
#include "tools/commands/host_options.h"
#include "tools/formats/midi_file.h"
#include "tools/commands/preset_commands.h"
#include "tools/hosts/render_player.h"
#include "tools/hosts/vst3_host.h"
#include "tools/formats/wav_output.h"

namespace morvane_tool {

namespace {

struct RenderOptions : HostOptions {
    double rate = 48000.0;
    std::uint32_t block = 512;
    double tail = 2.0;
    std::vector<std::pair<std::string, std::string>> params;   // name, text
    std::string input;
    std::string output;
};

// The whole text must be a number: "48k" stops strtod at 'k' and is refused. Empty text is tested
// separately, since strtod then leaves end at the terminator just as after a full parse. The range
// test is written as a negated "inside", so NaN, for which both comparisons are false, is refused
// too.
double to_number(const std::string& option, const std::string& text, double lo, double hi) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(v >= lo && v <= hi))
        throw UsageError(option + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

RenderOptions parse(const std::vector<std::string>& args) {
    RenderOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Hands out the argument after the current one and moves i onto it, so the loop's own ++i
        // then steps past the value. Call it once per option; a second call would swallow the next
        // argument.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        // The options shared through HostOptions get the first look, so the checks below see just
        // what take() turned down.
        if (o.take(a, value)) continue;
        if (a == "--rate") o.rate = to_number(a, value(), 8000, 768000);
        else if (a == "--block") o.block = static_cast<std::uint32_t>(to_number(a, value(), 1, 8192));
        else if (a == "--tail") o.tail = to_number(a, value(), 0, 600);
        else if (a == "--param") {
            const std::string& p = value();
            // Splits at the first '=', so the text may hold more of them: "a=b=c" gives name "a"
            // and text "b=c". An empty text is accepted, an empty name is not.
            const auto eq = p.find('=');
            if (eq == std::string::npos || eq == 0) throw UsageError("--param needs NAME=TEXT");
            o.params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
        } else if (a.starts_with("--")) throw UsageError("unknown option " + a);
        else files.push_back(a);
    }
    if (files.size() != 2) throw UsageError("needs INPUT.mid and OUTPUT.wav");
    o.resolve();
    o.input = files[0];
    o.output = files[1];
    return o;
}

// The events of a performance at frame positions, in time order (events at
// the same frame keep the order they were added in).
class Timeline {
public:
    void add(const PerformanceEvent& e) { events_.push_back(e); }
    // Must run after the last add() and before the first take(), which relies on rising frames.
    // Stability matters: run() adds parameter events before the notes, and at an equal frame they
    // stay ahead of them.
    void sort() {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const PerformanceEvent& a, const PerformanceEvent& b) { return a.frame < b.frame; });
    }
    std::uint64_t last_frame() const { return events_.empty() ? 0 : events_.back().frame; }

    // The events of [start, start + frames); each call continues where the last one stopped.
    std::span<const PerformanceEvent> take(std::uint64_t start, std::uint32_t frames) {
        // The cursor only moves forward, so the calls must cover adjoining ranges in rising order.
        // With 512-frame blocks and events at frames 0, 511 and 512, the first call returns two
        // events and the second call the third. The span points into events_, so nothing may be
        // added while it is in use.
        const std::size_t first = cursor_;
        while (cursor_ < events_.size() && events_[cursor_].frame < start + frames) ++cursor_;
        return std::span<const PerformanceEvent>(events_).subspan(first, cursor_ - first);
    }

private:
    std::vector<PerformanceEvent> events_;
    std::size_t cursor_ = 0;
};

// Rounds to the nearest step and clamps, so the result fits a MIDI data byte: 0.5 gives 63.5,
// which rounds to 64.
std::uint8_t to_7bit(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 127.0f), 0L, 127L)); }

PerformanceEvent note(std::uint64_t frame, bool on, std::uint8_t channel, std::uint8_t key, double velocity) {
    PerformanceEvent e;
    e.frame = frame;
    e.kind = on ? PerformanceEvent::NoteOn : PerformanceEvent::NoteOff;
    e.channel = channel;
    e.key = key;
    e.value = velocity;
    return e;
}

PerformanceEvent midi_message(std::uint64_t frame, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
    PerformanceEvent e;
    e.frame = frame;
    e.kind = PerformanceEvent::Midi;
    e.midi[0] = status;
    e.midi[1] = d1;
    e.midi[2] = d2;
    return e;
}

void add_performance(const MidiFile& midi, double rate, Timeline& timeline) {
    for (const MidiEvent& e : midi.events()) {
        // Negative times are raised to 0 before the cast, because a negative frame would turn into
        // a huge unsigned one. At 48000 Hz, 1.5 s becomes frame 72000.
        const auto frame = static_cast<std::uint64_t>(std::llround(std::max(0.0, e.seconds) * rate));
        switch (e.kind) {
        case MidiEvent::NoteOn: timeline.add(note(frame, true, e.channel, e.key, e.value)); break;
        case MidiEvent::NoteOff: timeline.add(note(frame, false, e.channel, e.key, 0.0)); break;
        case MidiEvent::Controller:
            // The status byte joins the message type and the channel, so the channel must be 0 to
            // 15, which MidiFile ensures by clamping: controller 64 on channel 2 goes out as B2 40
            // and the value.
            timeline.add(midi_message(frame, static_cast<std::uint8_t>(0xB0 | e.channel), e.key, to_7bit(e.value)));
            break;
        case MidiEvent::ChannelPressure:
            timeline.add(midi_message(frame, static_cast<std::uint8_t>(0xD0 | e.channel), to_7bit(e.value), 0));
            break;
        case MidiEvent::PitchBend: {
            // Maps -1..1 onto the 14-bit bend range: -1 gives 0, 0 gives the centre 8192, and 1
            // gives 16384, which the clamp lowers to 16383. The low seven bits are sent first, so
            // the centre goes out as the data bytes 0 and 64.
            const long v = std::clamp(std::lround((e.value + 1.0f) * 8192.0f), 0L, 16383L);
            timeline.add(midi_message(frame, static_cast<std::uint8_t>(0xE0 | e.channel),
                                      static_cast<std::uint8_t>(v & 0x7F), static_cast<std::uint8_t>(v >> 7)));
            break;
        }
        }
    }
}

// Draws a bar on standard error when that is a terminal, so a redirected log gets none of it. It
// redraws only when the whole percentage changes, however small the blocks are.
class Progress {
public:
    explicit Progress(std::uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
    void update(std::uint64_t done) {
        // The total_ test also guards the division below.
        if (!shown_ || total_ == 0) return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent == last_) return;
        last_ = percent;
        char bar[41];
        // Forty marks stand for 100 percent, so 50 percent fills 20; bar has one more place for
        // the terminator.
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
        if (percent == 100) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    std::uint64_t total_;
    bool shown_;
    // No real percentage equals -1, so the first update draws even at 0 percent.
    int last_ = -1;
};

void run(const RenderOptions& o) {
    // The file is read before the plug-in is opened, so a bad MIDI file ends the command before
    // any plug-in is loaded.
    const MidiFile midi = [&] {
        try {
            return MidiFile(o.input);
        } catch (const MidiError& e) {
            throw HostError(e.what());
        }
    }();
    const std::unique_ptr<RenderPlayer> player =
        o.format == "vst3" ? open_vst3_player(o.plugin) : open_clap_player(o.plugin);

    // The sound goes in before the parameter events are made and before start(), so each --param
    // is played on top of the loaded state.
    o.load_sound([&](const std::vector<std::uint8_t>& bytes) { return player->load_state(bytes); });

    Timeline timeline;
    for (const auto& [name, text] : o.params) timeline.add(player->parameter_event(name, text));
    add_performance(midi, o.rate, timeline);
    timeline.sort();

    // The tail counts from the last event, not from the end of a bar or track: 2 s at 48000 Hz
    // adds 96000 frames. Without events it counts from frame 0.
    const auto total = timeline.last_frame() + static_cast<std::uint64_t>(std::llround(o.tail * o.rate));
    const std::unique_ptr<WavOutput> wav = open_wav_output(o.output, static_cast<int>(std::lround(o.rate)));
    player->start(o.rate, o.block);

    std::vector<float> left(o.block), right(o.block), interleaved(2 * o.block);
    Progress progress(total);

    for (std::uint64_t pos = 0; pos < total;) {
        // The last block is cut to what is left: 96100 frames in blocks of 512 make 187 full
        // blocks and one of 356. The buffers are sized for a full block, so frames never exceeds
        // them.
        const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(o.block, total - pos));
        // Computed afresh from the frame position instead of summed block by block, so rounding
        // errors do not build up over a long render.
        const double seconds = static_cast<double>(pos) / o.rate;
        const SongPosition at{seconds, midi.beat_at(seconds), midi.tempo_at(seconds)};
        player->play(pos, at, timeline.take(pos, frames), left.data(), right.data(), frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        wav->write(interleaved.data(), frames);
        pos += frames;
        progress.update(pos);
    }
    // Reached only once every block has been rendered and written; an exception on the way leaves
    // run() without committing.
    wav->commit();
}

} // namespace

// Parsing happens inside the try, so a wrong argument ends with the synopsis and kUsage, while a
// failure during the render prints one line and returns kFailed.
int render(const std::vector<std::string>& args, std::ostream& err) {
    try {
        run(parse(args));
        return kOk;
    } catch (const UsageError& e) {
        err << "morvane render: " << e.what() << "\n"
            << "usage: morvane render [--format clap|vst3] [--plugin PATH] [--rate HZ] [--block FRAMES]\n"
               "                      [--tail SECONDS] [--state FILE] [--preset FILE.owp] [--param NAME=TEXT]...\n"
               "                      INPUT.mid OUTPUT.wav\n";
        return kUsage;
    } catch (const std::exception& e) {
        err << "morvane render: " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace morvane_tool
