// The render loop's CLAP road: events and transport as a CLAP host sends them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "tools/hosts/clap_host.h"
#include "tools/hosts/render_player.h"

namespace morvane_tool {

namespace {

// Room for this many events per block is made up front, so that a block
// with no more events than that allocates nothing (the live player's audio
// thread relies on it); a rendered file's busier blocks may grow it.
constexpr std::size_t kReservedEvents = 1024;

// Turns each block of PerformanceEvents into CLAP event structs and runs the hosted plug-in over
// it. The plug-in is either owned or borrowed; after construction all calls go through hosted_, so
// both cases share one path. start must come before the first play, since it activates the
// plug-in.
class ClapPlayer final : public RenderPlayer {
public:
    // Members initialise in declaration order (library, instance, reference), so each step can use
    // the one before it.
    explicit ClapPlayer(const std::string& path)
        : library_(std::make_unique<ClapLibrary>(path)), owned_(std::make_unique<HostedPlugin>(*library_)), hosted_(*owned_) {
        reserve();
    }
    // Borrows the instance, which must outlive the player; library_ and owned_ stay null.
    explicit ClapPlayer(HostedPlugin& hosted) : hosted_(hosted) { reserve(); }

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return hosted_.load_state(bytes); }

    PerformanceEvent parameter_event(const std::string& name, const std::string& text) override {
        const auto infos = hosted_.parameter_infos();
        // The match is exact and case-sensitive; if names repeat, the first one wins.
        const auto info = std::find_if(infos.begin(), infos.end(), [&](const clap_param_info_t& i) { return name == i.name; });
        if (info == infos.end()) throw HostError("unknown parameter \"" + name + "\"");
        double value = 0.0;
        // The plug-in parses the text itself, so it decides what counts as a value.
        if (!hosted_.params()->text_to_value(&hosted_.plugin(), info->id, text.c_str(), &value))
            throw HostError("\"" + text + "\" is not a value for \"" + name + "\"");
        PerformanceEvent e;
        e.kind = PerformanceEvent::Parameter;
        e.param_id = info->id;
        e.value = value;
        return e;
    }

    void start(double rate, std::uint32_t max_frames) override {
        hosted_.activate(rate, max_frames);
    }

    void play(std::uint64_t start, const SongPosition& at, std::span<const PerformanceEvent> events, float* left,
              float* right, std::uint32_t frames) override {
        storage_.clear();
        list_.clear();
        // Times are relative to the block: with start 48000, an event at frame 48010 gets time 10.
        // An event before start would wrap to a huge offset. CLAP wants its list sorted by time
        // and nothing here sorts, so events must arrive in frame order.
        for (const PerformanceEvent& e : events) store(e, static_cast<std::uint32_t>(e.frame - start));
        // Pointers are taken only after the last store, because a growing storage_ moves its
        // elements.
        for (const auto& raw : storage_) list_.push_back(reinterpret_cast<const clap_event_header_t*>(raw.data()));

        clap_event_transport_t transport{};
        transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                          CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        // CLAP positions are fixed-point with 31 fractional bits: beat 1.5 becomes 3221225472.
        transport.song_pos_beats = std::llround(at.beats * CLAP_BEATTIME_FACTOR);
        transport.song_pos_seconds = std::llround(at.seconds * CLAP_SECTIME_FACTOR);
        transport.tempo = at.tempo;

        float* channels[2] = {left, right};
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        const clap_input_events_t in{&list_, count, get};
        // Events the plug-in sends out are accepted and dropped.
        const clap_output_events_t out{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
        // No audio input and one stereo output; start doubles as the steady sample counter.
        const clap_process_t block{static_cast<std::int64_t>(start), frames, &transport, nullptr, &output, 0, 1, &in, &out};
        if (hosted_.process(block) == CLAP_PROCESS_ERROR) throw HostError("the plug-in failed to process");
    }

private:
    using List = std::vector<const clap_event_header_t*>;
    static std::uint32_t count(const clap_input_events_t* l) {
        return static_cast<std::uint32_t>(static_cast<const List*>(l->ctx)->size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* l, std::uint32_t i) {
        const List& v = *static_cast<const List*>(l->ctx);
        return i < v.size() ? v[i] : nullptr;
    }

    // Packs one event into a zeroed 64-byte slot, so that events of different types can share one
    // vector. Each struct must fit the slot, as memcpy does not check.
    void store(const PerformanceEvent& p, std::uint32_t time) {
        std::array<std::uint8_t, 64> raw{};
        switch (p.kind) {
        case PerformanceEvent::NoteOn:
        case PerformanceEvent::NoteOff: {
            clap_event_note_t e{};
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
                        static_cast<std::uint16_t>(p.kind == PerformanceEvent::NoteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
            // With -1 the note carries no id, so a note-off finds its note by port, channel and
            // key.
            e.note_id = -1;
            e.port_index = 0;
            e.channel = p.channel;
            e.key = p.key;
            e.velocity = p.value;
            std::memcpy(raw.data(), &e, sizeof e);
            break;
        }
        case PerformanceEvent::Midi: {
            clap_event_midi_t e{};
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            e.port_index = 0;
            std::memcpy(e.data, p.midi, 3);
            std::memcpy(raw.data(), &e, sizeof e);
            break;
        }
        case PerformanceEvent::Parameter: {
            clap_event_param_value_t e{};
            e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = p.param_id;
            // -1 in these four fields addresses the parameter as a whole, not a single voice. The
            // cookie stays null, so the plug-in has to go by param_id.
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = p.value;
            std::memcpy(raw.data(), &e, sizeof e);
            break;
        }
        }
        storage_.push_back(raw);
    }

    void reserve() {
        storage_.reserve(kReservedEvents);
        list_.reserve(kReservedEvents);
    }

    // Destruction runs in reverse order, so the instance goes before the library that holds its
    // code.
    std::unique_ptr<ClapLibrary> library_;
    std::unique_ptr<HostedPlugin> owned_;
    HostedPlugin& hosted_;
    std::vector<std::array<std::uint8_t, 64>> storage_;
    List list_;
};

} // namespace

std::unique_ptr<RenderPlayer> open_clap_player(const std::string& path) { return std::make_unique<ClapPlayer>(path); }

std::unique_ptr<RenderPlayer> clap_player_of(HostedPlugin& hosted) { return std::make_unique<ClapPlayer>(hosted); }

} // namespace morvane_tool
