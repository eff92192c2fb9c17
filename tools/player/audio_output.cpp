#include "tools/player/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "tools/commands/host_options.h"
#include "tools/hosts/clap_host.h"
#include "tools/player/live_engine.h"
#include "tools/player/name_match.h"

namespace morvane_tool {

namespace {

// RtAudio's error callback carries no context; the tool has one stream at a
// time. The first error after the start is kept, for the main thread, and
// warnings (such as ALSA's failed writes, after which RtAudio goes on) are
// counted, the first one kept.
std::atomic<bool> g_lost{false};
char g_reason[256] = {};
std::atomic<std::uint64_t> g_warnings{0};
std::atomic<bool> g_warning_kept{false};
char g_first_warning[256] = {};

// A device that fails this often per second is taken as gone.
constexpr std::uint64_t kFailingWarnings = 20;
// Callbacks that stop for this long, over at least this many turns of the
// main loop (so that a suspended machine waking up is not taken for it),
// mean the output has stopped.
constexpr std::chrono::seconds kStall{5};
constexpr int kStallTurns = 50;

void keep(char (&buffer)[256], const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace

RtAudio::Api audio_api(const std::string& name) {
    if (name == "jack") return RtAudio::UNIX_JACK;
    if (name == "alsa") return RtAudio::LINUX_ALSA;
    throw UsageError("--audio needs jack or alsa");
}

const char* audio_api_name(RtAudio::Api api) { return api == RtAudio::UNIX_JACK ? "jack" : "alsa"; }

RtAudio::Api default_audio_api() {
    try {
        RtAudio jack(RtAudio::UNIX_JACK);
        jack.showWarnings(false);
        if (jack.getDeviceCount() > 0) return RtAudio::UNIX_JACK;
    } catch (const RtAudioError&) {
    }
    return RtAudio::LINUX_ALSA;
}

AudioOutput::AudioOutput(RtAudio::Api api, const std::string& device, unsigned rate, unsigned buffer) try : audio_(api) {
    audio_.showWarnings(false);
    const unsigned count = audio_.getDeviceCount();
    if (count == 0)
        throw HostError(api == RtAudio::UNIX_JACK ? "no JACK server is running (start one, or play through --audio alsa)"
                                                  : "ALSA has no audio devices");
    unsigned id = count;
    if (device.empty()) {
        id = audio_.getDefaultOutputDevice();
    } else {
        for (unsigned i = 0; i < count && id == count; ++i) {
            const RtAudio::DeviceInfo info = audio_.getDeviceInfo(i);
            if (info.probed && info.outputChannels >= 2 && name_contains(info.name, device)) id = i;
        }
        if (id == count)
            throw HostError("no audio output with two channels matches \"" + device +
                            "\" ('morvane play --list' shows them)");
    }
    const RtAudio::DeviceInfo info = audio_.getDeviceInfo(id);
    if (!info.probed || info.outputChannels < 2)
        throw HostError("the audio output \"" + info.name + "\" has no two channels to play into");
    device_name_ = info.name;
    rate_ = rate != 0 ? rate : info.preferredSampleRate != 0 ? info.preferredSampleRate : 48000;

    RtAudio::StreamParameters out;
    out.deviceId = id;
    out.nChannels = 2;
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
    options.numberOfBuffers = 2;
    options.priority = 70;
    options.streamName = "Morvane3";
    buffer_ = buffer;
    g_lost = false;
    g_warnings = 0;
    g_warning_kept = false;
    audio_.openStream(&out, nullptr, RTAUDIO_FLOAT32, rate_, &buffer_, callback, this, &options, error);
    rate_ = audio_.getStreamSampleRate();
    latency_ = audio_.getStreamLatency();
} catch (const RtAudioError& e) {
    throw HostError("cannot open the audio output: " + e.getMessage());
}

AudioOutput::~AudioOutput() { stop(); }

void AudioOutput::start(LiveEngine& engine) {
    engine_ = &engine;
    progress_at_ = warnings_counted_at_ = std::chrono::steady_clock::now();
    try {
        audio_.startStream();
        started_ = true;
    } catch (const RtAudioError& e) {
        throw HostError("cannot start the audio output: " + e.getMessage());
    }
}

void AudioOutput::stop() {
    if (started_ && !g_lost.load(std::memory_order_acquire) && !audio_.isStreamRunning()) {
        // RtAudio closes a stream whose JACK server went away on a thread of
        // its own; stopping it here as well would wait for a callback that
        // never comes. Let it finish.
        for (int i = 0; i < 200 && audio_.isStreamOpen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started_ = false;
        return;
    }
    try {
        // Aborted, not drained: a drain waits for callbacks from a server
        // that may be gone by now.
        if (audio_.isStreamRunning()) audio_.abortStream();
        if (audio_.isStreamOpen()) audio_.closeStream();
    } catch (const RtAudioError&) {
        // A stream the system already took away has nothing left to stop.
    }
    started_ = false;
}

std::optional<std::string> AudioOutput::watch() {
    if (g_lost.load(std::memory_order_acquire)) return std::string(g_reason);
    if (!started_) return std::nullopt;
    if (!audio_.isStreamRunning()) return std::string("the audio system stopped the stream");
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t frames = engine_->frames_played();
    if (frames != watched_frames_) {
        watched_frames_ = frames;
        progress_at_ = now;
        turns_without_progress_ = 0;
    } else if (++turns_without_progress_ >= kStallTurns && now - progress_at_ >= kStall) {
        return std::string("the audio output stopped asking for sound");
    }
    if (now - warnings_counted_at_ >= std::chrono::seconds(1)) {
        const std::uint64_t warnings = g_warnings.load(std::memory_order_relaxed);
        if (warnings - warnings_counted_ >= kFailingWarnings && g_warning_kept.load(std::memory_order_acquire))
            return "the audio device keeps failing: " + std::string(g_first_warning);
        warnings_counted_ = warnings;
        warnings_counted_at_ = now;
    }
    return std::nullopt;
}

int AudioOutput::callback(void* output, void*, unsigned frames, double, RtAudioStreamStatus status, void* user) {
    auto& self = *static_cast<AudioOutput*>(user);
    if (status & RTAUDIO_OUTPUT_UNDERFLOW) self.underflows_.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t begin = steady_now_ns();
    auto* left = static_cast<float*>(output);
    self.engine_->render(begin, left, left + frames, frames);
    if (static_cast<double>(steady_now_ns() - begin) * 1e-9 * self.rate_ > frames)
        self.overloads_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void AudioOutput::error(RtAudioError::Type type, const std::string& text) {
    if (type == RtAudioError::DEBUG_WARNING) return;
    if (type == RtAudioError::WARNING) {
        if (!g_warning_kept.load(std::memory_order_relaxed)) {
            keep(g_first_warning, text);
            g_warning_kept.store(true, std::memory_order_release);
        }
        g_warnings.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (g_lost.load(std::memory_order_relaxed)) return;
    keep(g_reason, text);
    g_lost.store(true, std::memory_order_release);
}

} // namespace morvane_tool
