/*
 * Connects MIDI ports to the engine's queues, with one RtMidiIn for each open port. The
 * constructor opens a virtual port; refresh(), called repeatedly, compares the ports present with
 * those in inputs_, closes what went and opens what came. Messages then take their own path:
 * RtMidi calls receive(), which stamps a message, filters it and pushes it into the queue of its
 * Input. inputs_ has no lock, so everything but receive() belongs on one thread.
 */
#include "tools/player/midi_inputs.h"

#include <algorithm>

#include "tools/hosts/clap_host.h"
#include "tools/player/live_engine.h"
#include "tools/player/name_match.h"
#include "tools/player/live_midi_message.h"

namespace morvane_tool {

namespace {

constexpr const char* kClientName = "Morvane3 MIDI";
constexpr const char* kOwnPortName = "Morvane3 MIDI in";

// A name's position is RtMidi's port number, which refresh() later passes to openPort.
std::vector<std::string> port_names(RtMidiIn& in) {
    std::vector<std::string> names;
    const unsigned count = in.getPortCount();
    for (unsigned i = 0; i < count; ++i) names.push_back(in.getPortName(i));
    return names;
}

} // namespace

// One open port and the engine queue it fills; the slot stays with it until
// it closes, so each queue has one writer at a time.
struct MidiInputs::Input {
    std::string port;   // empty for the player's own port
    std::size_t slot = 0;
    // Points into the engine, which must outlive the Input.
    LiveMidiQueue* queue = nullptr;
    // Declared last and so destroyed first, while the queue pointer its callback uses is still
    // there.
    std::unique_ptr<RtMidiIn> in;
};

// Any name but "jack" means ALSA; nothing is refused here.
RtMidi::Api midi_api(const std::string& name) { return name == "jack" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

std::vector<std::string> midi_port_names(RtMidi::Api api) {
    // RtMidi's complaints (no server, no sequencer) become the answer instead
    // of lines of their own on standard error.
    std::string complaint;
    try {
        RtMidiIn in(api, kClientName);
        in.setErrorCallback([](RtMidiError::Type, const std::string& text, void* out) {
            // Keeps the first complaint only; it is returned only if no port was found.
            if (static_cast<std::string*>(out)->empty()) *static_cast<std::string*>(out) = text;
        }, &complaint);
        std::vector<std::string> names = port_names(in);
        if (names.empty() && !complaint.empty()) return {"(" + complaint + ")"};
        return names;
    } catch (const RtMidiError& e) {
        return {"(" + e.getMessage() + ")"};
    }
}

MidiInputs::MidiInputs(RtMidi::Api api, LiveEngine& engine, std::vector<std::string> wanted)
    : api_(api), engine_(engine), wanted_(std::move(wanted)) {
    try {
        probe_ = std::make_unique<RtMidiIn>(api_, kClientName);
        auto own = std::make_unique<Input>();
        own->slot = LiveEngine::kOwnPortInput;
        own->queue = &engine_.input(own->slot);
        own->in = std::make_unique<RtMidiIn>(api_, kClientName);
        // Set before the port opens, so that no message arrives without a callback. The raw
        // pointer stays good when inputs_ grows, because only the unique_ptrs move.
        own->in->setCallback(receive, own.get());
        own->in->openVirtualPort(kOwnPortName);
        inputs_.push_back(std::move(own));
    } catch (const RtMidiError& e) {
        throw HostError("cannot use MIDI: " + e.getMessage());
    }
}

MidiInputs::~MidiInputs() {
    for (auto& input : inputs_) input->in->closePort();
}

void MidiInputs::receive(double, std::vector<unsigned char>* message, void* user) {
    // Read before the message is examined, to stay close to the true arrival.
    const std::int64_t arrival = steady_now_ns();
    LiveMidiMessage m;
    if (read_channel_message(message->data(), message->size(), arrival, m))
        static_cast<Input*>(user)->queue->push(m);
}

bool MidiInputs::wanted(const std::string& port) const {
    if (wanted_.empty()) return true;
    return std::any_of(wanted_.begin(), wanted_.end(), [&](const std::string& w) { return name_contains(port, w); });
}

std::vector<std::string> MidiInputs::refresh() {
    std::vector<std::string> news;
    std::vector<std::string> present;
    try {
        present = port_names(*probe_);
    } catch (const RtMidiError& e) {
        // A failed listing leaves the open inputs alone instead of treating them as gone.
        return {"cannot list the MIDI ports: " + e.getMessage()};
    }
    // Ports that went away.
    for (auto it = inputs_.begin(); it != inputs_.end();) {
        Input& input = **it;
        // The player's own port has an empty name and is kept whatever the list says.
        if (input.port.empty() || std::find(present.begin(), present.end(), input.port) != present.end()) {
            ++it;
            continue;
        }
        input.in->closePort();
        // Its thread has ended, so this thread may write its queue: the notes
        // it left sounding stop.
        input.queue->push({steady_now_ns(), {0xB0, 123, 0}});
        // Must come before erase, which destroys the Input holding the name.
        news.push_back("MIDI input gone: " + input.port);
        it = inputs_.erase(it);
    }
    // Ports that came.
    for (unsigned index = 0; index < present.size(); ++index) {
        const std::string& name = present[index];
        // Ports are told apart by name alone, so of two with the same name one is opened.
        const bool open = std::any_of(inputs_.begin(), inputs_.end(), [&](const auto& i) { return i->port == name; });
        if (open || !wanted(name)) continue;
        std::size_t slot = LiveEngine::kFirstPortInput;
        // Takes the lowest free slot: with the first and third port slots in use, a new port gets
        // the second.
        while (slot < LiveEngine::kMaxInputs &&
               std::any_of(inputs_.begin(), inputs_.end(), [&](const auto& i) { return i->slot == slot; }))
            ++slot;
        if (slot == LiveEngine::kMaxInputs) {
            news.push_back("MIDI input left out (too many open): " + name);
            continue;
        }
        auto input = std::make_unique<Input>();
        input->port = name;
        input->slot = slot;
        input->queue = &engine_.input(slot);
        try {
            input->in = std::make_unique<RtMidiIn>(api_, kClientName);
            input->in->setCallback(receive, input.get());
            input->in->openPort(index, "in");
        } catch (const RtMidiError& e) {
            news.push_back("cannot open the MIDI input " + name + ": " + e.getMessage());
            // Nothing was added to inputs_, so the next refresh() tries this port again.
            continue;
        }
        news.push_back("MIDI input: " + name);
        inputs_.push_back(std::move(input));
    }
    return news;
}

std::vector<std::string> MidiInputs::unmatched() const {
    std::vector<std::string> missing;
    // Compares with the ports open now. The own port's empty name never matches, so it cannot hide
    // a missing device.
    for (const std::string& w : wanted_)
        if (std::none_of(inputs_.begin(), inputs_.end(), [&](const auto& i) { return name_contains(i->port, w); }))
            missing.push_back(w);
    return missing;
}

std::vector<std::string> MidiInputs::open_ports() const {
    std::vector<std::string> names;
    for (const auto& i : inputs_)
        if (!i->port.empty()) names.push_back(i->port);
    return names;
}

} // namespace morvane_tool
