// morvane render: plays a MIDI file through the plug-in, as a DAW would, and
// writes what it renders to a WAV file.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <unistd.h>

#include <sndfile.h>

#include "framework/chunk/state_chunk.h"
#include "tools/clap_host.h"
#include "tools/host_commands.h"
#include "tools/midi_file.h"
#include "tools/preset_commands.h"

namespace morvane_tool {

namespace {

// Everything the command line can set, with the defaults used for omitted options. An empty
// state_file or preset_file means that none was given.
struct RenderOptions {
    std::string plugin = default_plugin_path();
    double rate = 48000.0;
    std::uint32_t block = 512;
    double tail = 2.0;
    std::string state_file;
    std::string preset_file;
    std::vector<std::pair<std::string, std::string>> params;   // name, text
    std::string input;
    std::string output;
};

// A mistake on the command line. render() catches it ahead of other exceptions, to add the usage
// text and return kUsage instead of kFailed.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Accepts only text that strtod consumes completely, so "48k" is refused. Empty text needs its own
// test: it would otherwise read as 0, which is in range for --tail. Writing the range test as a
// negated "inside" also refuses NaN, for which every comparison is false.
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
        // Advances i past the value it returns, so the loop does not take that value for an option
        // or a file.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--plugin") o.plugin = value();
        else if (a == "--rate") o.rate = to_number(a, value(), 8000, 768000);
        else if (a == "--block") o.block = static_cast<std::uint32_t>(to_number(a, value(), 1, 8192));
        else if (a == "--tail") o.tail = to_number(a, value(), 0, 600);
        else if (a == "--state") o.state_file = value();
        else if (a == "--preset") o.preset_file = value();
        else if (a == "--param") {
            const std::string& p = value();
            // Splits at the first '=', so the text may itself contain one. An empty name is
            // refused; an empty text is left for the plug-in to judge.
            const auto eq = p.find('=');
            if (eq == std::string::npos || eq == 0) throw UsageError("--param needs NAME=TEXT");
            o.params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
        } else if (a.starts_with("--")) throw UsageError("unknown option " + a);
        else files.push_back(a);
    }
    if (files.size() != 2) throw UsageError("needs INPUT.mid and OUTPUT.wav");
    o.input = files[0];
    o.output = files[1];
    return o;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("\"" + path + "\": cannot read the file");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A preset file holds the compact form; the host state carries the full form,
// which starts its blob with the preset's path. Adding that path turns one
// into the other, so a preset travels through the state extension.
std::vector<std::uint8_t> preset_as_host_state(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    qor::StateMap state;
    try {
        qor::SpanSource in(bytes);
        state = qor::chunk::read_state_chunk(in);
    } catch (const qor::chunk::FormatError& e) {
        throw HostError("\"" + path + "\": " + e.what());
    }
    // Only the file name without directory or extension is kept: "Pads/Warm.owp" gives "//Warm".
    const std::string preset_path = "//" + std::filesystem::path(path).stem().string();
    std::vector<std::uint8_t> blob;
    // The path is stored as a four-byte length in the machine's byte order, then its characters
    // without a terminator. "//Warm" has length 6, so 10 bytes precede the original blob.
    const auto length = static_cast<std::uint32_t>(preset_path.size());
    blob.insert(blob.end(), reinterpret_cast<const std::uint8_t*>(&length), reinterpret_cast<const std::uint8_t*>(&length) + 4);
    blob.insert(blob.end(), preset_path.begin(), preset_path.end());
    blob.insert(blob.end(), state.blob.begin(), state.blob.end());
    state.blob = std::move(blob);

    std::vector<std::uint8_t> out;
    qor::VectorOutputStream stream(out);
    qor::chunk::write_state_chunk(stream, state);
    return out;
}

// The events of a performance as CLAP events, at frame positions.
class EventTimeline {
public:
    // Refers to the event by index because storage_ reallocates as it grows; sorting then moves
    // only these small entries.
    struct Timed {
        std::uint64_t frame;
        std::size_t index;   // into storage
    };

    // Builds a note event without a note id (-1), so on and off are matched by port, channel and
    // key. The header's time stays 0 until collect() sets it.
    void add_note(std::uint64_t frame, bool on, std::uint8_t channel, std::uint8_t key, double velocity) {
        clap_event_note_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, static_cast<std::uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
        e.note_id = -1;
        e.port_index = 0;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        store(frame, &e, sizeof e);
    }
    void add_midi(std::uint64_t frame, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        clap_event_midi_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.port_index = 0;
        e.data[0] = status;
        e.data[1] = d1;
        e.data[2] = d2;
        store(frame, &e, sizeof e);
    }
    // The -1 fields are CLAP wildcards: the value applies to the parameter as a whole, not to one
    // note, key or channel.
    void add_param(std::uint64_t frame, clap_id id, double value) {
        clap_event_param_value_t e{};
        e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        store(frame, &e, sizeof e);
    }
    // Call after the last event is added and before last_frame() or collect(), which both rely on
    // the order. Being stable, it keeps events on the same frame in the order they were added.
    void sort() {
        std::stable_sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    }
    std::uint64_t last_frame() const { return timed_.empty() ? 0 : timed_.back().frame; }

    // Fills the list with the events of [start, start + frames), times relative to start.
    void collect(std::uint64_t start, std::uint32_t frames, std::vector<const clap_event_header_t*>& list) {
        // The cursor only moves forward, so blocks must be asked for in ascending order without
        // gaps. An event at frame 700 falls in the block starting at 512 and gets time 188. The
        // pointers lead into storage_ and hold only while no more events are added.
        list.clear();
        while (cursor_ < timed_.size() && timed_[cursor_].frame < start + frames) {
            // Each CLAP event struct begins with its header, so the raw bytes can be viewed as
            // one; its type and size tell the plug-in the rest.
            auto* header = reinterpret_cast<clap_event_header_t*>(storage_[timed_[cursor_].index].data());
            header->time = static_cast<std::uint32_t>(timed_[cursor_].frame - start);
            list.push_back(header);
            ++cursor_;
        }
    }

private:
    // Copies the event, so the caller's local may go out of scope. The event must fit in the 64
    // bytes of a slot.
    void store(std::uint64_t frame, const void* event, std::size_t size) {
        std::array<std::uint8_t, 64> raw{};
        std::memcpy(raw.data(), event, size);
        storage_.push_back(raw);
        timed_.push_back({frame, storage_.size() - 1});
    }

    std::vector<std::array<std::uint8_t, 64>> storage_;
    std::vector<Timed> timed_;
    // The first entry of timed_ not yet handed out.
    std::size_t cursor_ = 0;
};

// Maps 0 ... 1 to 0 ... 127, rounding halves up and clamping what lies outside: 0.5 gives 63.5 and
// so 64.
std::uint8_t to_7bit(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v * 127.0f), 0L, 127L)); }

void add_performance(const MidiFile& midi, double rate, EventTimeline& timeline) {
    for (const MidiEvent& e : midi.events()) {
        // Times before the start are moved to frame 0, since frames are unsigned. At 48000 Hz, 0.5
        // s becomes frame 24000.
        const auto frame = static_cast<std::uint64_t>(std::llround(std::max(0.0, e.seconds) * rate));
        switch (e.kind) {
        case MidiEvent::NoteOn: timeline.add_note(frame, true, e.channel, e.key, e.value); break;
        case MidiEvent::NoteOff: timeline.add_note(frame, false, e.channel, e.key, 0.0); break;
        // Controllers, pressure and bend go out as raw MIDI messages, the channel in the low four
        // bits of the status byte. For a controller, key holds its number.
        case MidiEvent::Controller: timeline.add_midi(frame, static_cast<std::uint8_t>(0xB0 | e.channel), e.key, to_7bit(e.value)); break;
        case MidiEvent::ChannelPressure: timeline.add_midi(frame, static_cast<std::uint8_t>(0xD0 | e.channel), to_7bit(e.value), 0); break;
        case MidiEvent::PitchBend: {
            // Maps -1 ... 1 to the 14-bit bend range. Centre gives 8192, sent as low byte 0 and
            // high byte 64; +1 gives 16384, which is clamped to 16383 to fit.
            const long v = std::clamp(std::lround((e.value + 1.0f) * 8192.0f), 0L, 16383L);
            timeline.add_midi(frame, static_cast<std::uint8_t>(0xE0 | e.channel), static_cast<std::uint8_t>(v & 0x7F),
                              static_cast<std::uint8_t>(v >> 7));
            break;
        }
        }
    }
}

// Writes the WAV beside its final name and moves it there only when complete.
class WavOutput {
public:
    WavOutput(const std::string& path, int rate) : path_(path), partial_(path + ".partial") {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file_ = sf_open(partial_.c_str(), SFM_WRITE, &info);
        if (!file_) throw HostError("\"" + path + "\": cannot write: " + sf_strerror(nullptr));
        // The peak chunk carries a time stamp; without it equal renders give equal files.
        sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }
    ~WavOutput() {
        // A file still open here was never committed, for instance because an exception left
        // run(). The partial file is removed, and any earlier file under the final name stays as
        // it was.
        if (file_) {
            sf_close(file_);
            std::remove(partial_.c_str());
        }
    }
    void write(const float* interleaved, std::uint32_t frames) {
        // libsndfile counts frames here, not samples; a smaller count than asked for means the
        // write failed.
        if (sf_writef_float(file_, interleaved, frames) != static_cast<sf_count_t>(frames))
            throw HostError("\"" + path_ + "\": write failed: " + sf_strerror(file_));
    }
    void commit() {
        const int status = sf_close(file_);
        // Cleared even when closing failed, so the destructor does not close the handle a second
        // time.
        file_ = nullptr;
        // Both names share a directory, so the rename stays within one file system and replaces an
        // existing output in one step.
        if (status != 0 || std::rename(partial_.c_str(), path_.c_str()) != 0) {
            std::remove(partial_.c_str());
            throw HostError("\"" + path_ + "\": cannot finish the file");
        }
    }

private:
    std::string path_, partial_;
    SNDFILE* file_ = nullptr;
};

// Draws a progress bar on stderr, but only when that is a terminal, so redirected output stays
// free of it.
class Progress {
public:
    explicit Progress(std::uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}
    void update(std::uint64_t done) {
        if (!shown_ || total_ == 0) return;
        const int percent = static_cast<int>(done * 100 / total_);
        // Redraws only when the whole percentage changes, not for each block.
        if (percent == last_) return;
        last_ = percent;
        char bar[41];
        // Rounds down: 37 % fills 14 of the 40 places.
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        // The carriage return puts each bar over the previous one; the newline at 100 % ends the
        // line.
        std::fprintf(stderr, "\rrendering [%s] %3d%%", bar, percent);
        if (percent == 100) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    std::uint64_t total_;
    bool shown_;
    int last_ = -1;
};

// Loads all inputs and resolves the parameters before opening the output, then renders block by
// block. Failures are thrown, and the destructors clean up.
void run(const RenderOptions& o) {
    const MidiFile midi = [&] {
        try {
            return MidiFile(o.input);
        } catch (const MidiError& e) {
            throw HostError(e.what());
        }
    }();
    // Declared before the plug-in instance so that the library is destroyed after it.
    ClapLibrary library(o.plugin);
    HostedPlugin hosted(library);
    const clap_plugin_t& plugin = hosted.plugin();

    if (!o.state_file.empty() && !hosted.load_state(read_file(o.state_file)))
        throw HostError("\"" + o.state_file + "\": the plug-in rejected the state");
    // Loaded after the state, so with both options given the preset is applied last.
    if (!o.preset_file.empty() && !hosted.load_state(preset_as_host_state(o.preset_file)))
        throw HostError("\"" + o.preset_file + "\": the plug-in rejected the preset");

    EventTimeline timeline;
    if (!o.params.empty()) {
        const auto infos = hosted.parameter_infos();
        for (const auto& [name, text] : o.params) {
            const auto info = std::find_if(infos.begin(), infos.end(), [&](const clap_param_info_t& i) { return name == i.name; });
            if (info == infos.end()) throw HostError("unknown parameter \"" + name + "\"");
            double value = 0.0;
            // The plug-in itself turns the text into a value, so NAME=TEXT uses its own display
            // notation.
            if (!hosted.params()->text_to_value(&plugin, info->id, text.c_str(), &value))
                throw HostError("\"" + text + "\" is not a value for \"" + name + "\"");
            // Added before the performance and at frame 0, so the stable sort puts these changes
            // ahead of notes on the first frame.
            timeline.add_param(0, info->id, value);
        }
    }
    add_performance(midi, o.rate, timeline);
    timeline.sort();

    // The render runs on past the last event so that releases and echoes can fade. With that event
    // at 10 s, a 2 s tail and 48000 Hz, this is 576000 frames.
    const auto total = timeline.last_frame() + static_cast<std::uint64_t>(std::llround(o.tail * o.rate));
    WavOutput wav(o.output, static_cast<int>(std::lround(o.rate)));
    hosted.activate(o.rate, o.block);

    std::vector<float> left(o.block), right(o.block), interleaved(2 * o.block);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    std::vector<const clap_event_header_t*> list;
    // The callbacks reach list through ctx, so this one struct serves every block while collect()
    // refills the list.
    const clap_input_events_t in_events{&list, [](const clap_input_events_t* l) {
                                            return static_cast<std::uint32_t>(static_cast<decltype(&list)>(l->ctx)->size());
                                        },
                                        [](const clap_input_events_t* l, std::uint32_t i) {
                                            const auto& v = *static_cast<decltype(&list)>(l->ctx);
                                            return i < v.size() ? v[i] : nullptr;
                                        }};
    // Accepts and drops whatever events the plug-in sends back; a render has no use for them.
    const clap_output_events_t out_events{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    Progress progress(total);

    for (std::uint64_t pos = 0; pos < total;) {
        // The last block may be shorter: 1000 frames in blocks of 512 are rendered as 512 and 488.
        const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(o.block, total - pos));
        timeline.collect(pos, frames, list);
        // Computed from the frame position each time, so no rounding error builds up over a long
        // render. The transport describes the start of the block.
        const double seconds = static_cast<double>(pos) / o.rate;
        clap_event_transport_t transport{};
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                          CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        // CLAP positions are fixed-point integers, hence the scaling and rounding.
        transport.song_pos_beats = std::llround(midi.beat_at(seconds) * CLAP_BEATTIME_FACTOR);
        transport.song_pos_seconds = std::llround(seconds * CLAP_SECTIME_FACTOR);
        transport.tempo = midi.tempo_at(seconds);

        const clap_process_t block{static_cast<std::int64_t>(pos), frames, &transport, nullptr, &output, 0, 1,
                                   &in_events, &out_events};
        // Only an error stops the render; a status such as sleep is ignored, so the file always
        // gets its full length.
        if (hosted.process(block) == CLAP_PROCESS_ERROR) throw HostError("the plug-in failed to process");
        for (std::uint32_t i = 0; i < frames; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        wav.write(interleaved.data(), frames);
        pos += frames;
        progress.update(pos);
    }
    // Reached only when all frames are written; until then the output exists just under its
    // partial name.
    wav.commit();
}

} // namespace

int render(const std::vector<std::string>& args, std::ostream& err) {
    try {
        run(parse(args));
        return kOk;
    } catch (const UsageError& e) {
        err << "morvane render: " << e.what() << "\n"
            << "usage: morvane render [--plugin PATH] [--rate HZ] [--block FRAMES] [--tail SECONDS]\n"
               "                      [--state FILE] [--preset FILE.owp] [--param NAME=TEXT]... INPUT.mid OUTPUT.wav\n";
        return kUsage;
    } catch (const std::exception& e) {
        err << "morvane render: " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace morvane_tool
