// A JACK client that plays the player as a keyboard and a listener would:
// it waits until the player's MIDI input listens to its MIDI output and
// connects the player's audio outputs to its inputs, plays an A major chord
// (A3, C#4, E4) and records what comes back. Exit status 0 when the
// recording is silent before the chord, sounds soon after it and holds the
// three notes in tune; 1, with the reason, otherwise. It records with the
// server freewheeling: the graph runs as fast as it can, without deadlines,
// so however busy the machine is no cycle is cut, and every time is told in
// frames.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kChordStart = 0.5;     // seconds into the recording
constexpr double kChordEnd = 2.0;
constexpr double kRecording = 2.5;
constexpr std::uint8_t kKeys[] = {57, 61, 64};
constexpr double kInTuneCents = 3.0;
// For the player to connect, and for the recording (a busy machine runs the
// freewheeling graph slowly).
constexpr double kPatience = 60.0;

struct Client {
    jack_client_t* jack = nullptr;
    jack_port_t* keys = nullptr;
    jack_port_t* in[2] = {nullptr, nullptr};
    std::vector<float> recording;         // left and right summed
    std::atomic<bool> recording_on{false};
    std::size_t recorded = 0;             // the process thread's
    std::size_t chord_on = 0, chord_off = 0;
    std::atomic<bool> done{false};
    std::atomic<bool> freewheeling{false};
    std::atomic<int> xruns{0};
};

int process(jack_nframes_t frames, void* arg) {
    Client& c = *static_cast<Client*>(arg);
    void* midi = jack_port_get_buffer(c.keys, frames);
    jack_midi_clear_buffer(midi);
    if (!c.recording_on.load(std::memory_order_acquire) || c.done.load(std::memory_order_relaxed)) return 0;
    const auto* left = static_cast<const float*>(jack_port_get_buffer(c.in[0], frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(c.in[1], frames));
    for (jack_nframes_t i = 0; i < frames && c.recorded < c.recording.size(); ++i, ++c.recorded) {
        c.recording[c.recorded] = left[i] + right[i];
        const bool on = c.recorded == c.chord_on, off = c.recorded == c.chord_off;
        if (on || off)
            for (std::uint8_t key : kKeys) {
                const std::uint8_t message[3] = {static_cast<std::uint8_t>(on ? 0x90 : 0x80), key, on ? std::uint8_t{100} : std::uint8_t{0}};
                jack_midi_event_write(midi, i, message, 3);
            }
    }
    if (c.recorded == c.recording.size()) c.done.store(true, std::memory_order_release);
    return 0;
}

// A part of the recording under a Hann window.
std::vector<double> windowed(const std::vector<float>& x, std::size_t from, std::size_t to) {
    std::vector<double> w(to - from);
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = x[from + i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(w.size())));
    return w;
}

// The magnitude of its spectrum at frequency f.
double magnitude(const std::vector<double>& w, double f, double rate) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (double v : w) {
        sum += phasor * v;
        phasor *= step;
    }
    return std::abs(sum);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "jack_chord_client: %s\n", why.c_str());
    return 1;
}

bool wait_for(const std::function<bool()>& ready, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The audio outputs of the client whose name starts with prefix, in order.
std::vector<std::string> outputs_of(jack_client_t* jack, const std::string& prefix) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(jack, ("^" + prefix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
    jack_free(ports);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int main() {
    Client c;
    jack_status_t status{};
    c.jack = jack_client_open("morvane-test", JackNoStartServer, &status);
    if (!c.jack) return fail("cannot reach the JACK server");
    c.keys = jack_port_register(c.jack, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    c.in[0] = jack_port_register(c.jack, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    c.in[1] = jack_port_register(c.jack, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    const double rate = jack_get_sample_rate(c.jack);
    const jack_nframes_t period = jack_get_buffer_size(c.jack);
    c.recording.assign(static_cast<std::size_t>(kRecording * rate), 0.0f);
    // The chord starts inside a period, as a player's keys do.
    c.chord_on = static_cast<std::size_t>(kChordStart * rate) + period / 3;
    c.chord_off = static_cast<std::size_t>(kChordEnd * rate);
    jack_set_process_callback(c.jack, process, &c);
    jack_set_freewheel_callback(c.jack, [](int starting, void* arg) {
        static_cast<Client*>(arg)->freewheeling.store(starting != 0, std::memory_order_release);
    }, &c);
    jack_set_xrun_callback(c.jack, [](void* arg) {
        static_cast<Client*>(arg)->xruns.fetch_add(1);
        return 0;
    }, &c);
    if (!c.keys || !c.in[0] || !c.in[1] || jack_activate(c.jack) != 0) return fail("cannot set up the client's ports");

    // The player connects to every MIDI output, ours among them.
    if (!wait_for([&] { return jack_port_connected(c.keys) > 0 && outputs_of(c.jack, "Morvane3:").size() == 2; }, kPatience))
        return fail("the player did not connect to our MIDI output, or has no two audio outputs");
    // Its audio client has its ports before it is active, and takes no
    // connections until then.
    const std::vector<std::string> outputs = outputs_of(c.jack, "Morvane3:");
    for (int i = 0; i < 2; ++i)
        if (!wait_for([&] {
                const int status = jack_connect(c.jack, outputs[i].c_str(), jack_port_name(c.in[i]));
                return status == 0 || status == EEXIST;
            }, kPatience))
            return fail("cannot connect " + outputs[i]);
    if (jack_set_freewheel(c.jack, 1) != 0) return fail("the server does not freewheel");
    if (!wait_for([&] { return c.freewheeling.load(std::memory_order_acquire); }, kPatience))
        return fail("the server did not start to freewheel");
    const int xruns = c.xruns.load();
    c.recording_on.store(true, std::memory_order_release);
    const bool ended = wait_for([&] { return c.done.load(std::memory_order_acquire); }, kPatience);
    jack_set_freewheel(c.jack, 0);
    jack_client_close(c.jack);
    if (!ended) return fail("the recording did not end");
    if (c.xruns.load() != xruns) return fail("an xrun cut the recording, although the server freewheeled");

    const std::vector<float>& x = c.recording;
    float before = 0.0f;
    for (std::size_t i = 0; i < c.chord_on; ++i) before = std::max(before, std::abs(x[i]));
    if (before > 1e-4f) return fail("sound before the chord (peak " + std::to_string(before) + ")");
    std::size_t onset = c.chord_on;
    while (onset < c.chord_off && std::abs(x[onset]) < 1e-3f) ++onset;
    const double latency_ms = (onset - c.chord_on) * 1000.0 / rate;
    std::printf("jack_chord_client: %u frames per period at %.0f Hz; sound %.1f ms after the keys\n", period, rate, latency_ms);
    if (onset == c.chord_off) return fail("no sound after the chord");
    if (onset - c.chord_on > 4 * period) return fail("the sound came late: " + std::to_string(latency_ms) + " ms");

    // The held chord, past its attack: each note's peak lies where it should.
    const std::vector<double> held = windowed(x, c.chord_on + static_cast<std::size_t>(0.4 * rate), c.chord_off);
    const double off_chord = magnitude(held, 440.0 * std::pow(2.0, (59 - 69) / 12.0), rate);   // B3
    for (std::uint8_t key : kKeys) {
        const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        double best_cents = 0.0, best = 0.0;
        for (double cents = -50.0; cents <= 50.0; cents += 0.25) {
            const double m = magnitude(held, expected * std::pow(2.0, cents / 1200.0), rate);
            if (m > best) {
                best = m;
                best_cents = cents;
            }
        }
        std::printf("jack_chord_client: key %u (%.2f Hz) peaks %+.2f cents off, %.0f times the level at B3\n", key,
                    expected, best_cents, best / std::max(off_chord, 1e-12));
        if (std::abs(best_cents) > kInTuneCents)
            return fail("key " + std::to_string(key) + " is out of tune by " + std::to_string(best_cents) + " cents");
        if (best < 30.0 * off_chord) return fail("key " + std::to_string(key) + " does not stand out of the sound");
    }
    return 0;
}
