#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <RtAudio.h>

namespace morvane_tool {

class LiveEngine;

// The stereo output stream the player renders into, through RtAudio on
// JACK or ALSA. Errors of the device after the start (a JACK server that
// quits, a card that is unplugged) stop the stream and are kept for the
// main thread, which asks watch().
class AudioOutput {
public:
    // Opens the device whose name contains device (empty: the system's
    // default output) at rate (0: the device's preferred rate) with buffer
    // frames per callback; throws HostError with the system's reason.
    AudioOutput(RtAudio::Api api, const std::string& device, unsigned rate, unsigned buffer);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    unsigned rate() const { return rate_; }
    unsigned buffer() const { return buffer_; }
    const std::string& device_name() const { return device_name_; }
    // What the device adds after a block is rendered, in frames (0 when the
    // system does not say).
    long output_latency() const { return latency_; }

    // Starts calling engine from the audio thread; throws HostError.
    void start(LiveEngine& engine);
    // Stops and closes the stream; harmless twice.
    void stop();

    // Blocks the device reported as late (the sound had a gap), and blocks
    // whose rendering took longer than their own duration.
    std::uint64_t underflows() const { return underflows_.load(std::memory_order_relaxed); }
    std::uint64_t overloads() const { return overloads_.load(std::memory_order_relaxed); }
    // The main thread asks now and then: why the output stopped playing,
    // when it did (the system stopped the stream, the device keeps failing,
    // or no callback came for a long time).
    std::optional<std::string> watch();

private:
    static int callback(void* output, void* input, unsigned frames, double stream_time, RtAudioStreamStatus status,
                        void* self);
    static void error(RtAudioError::Type type, const std::string& text);

    RtAudio audio_;
    std::string device_name_;
    unsigned rate_ = 0;
    unsigned buffer_ = 0;
    long latency_ = 0;
    LiveEngine* engine_ = nullptr;
    bool started_ = false;
    // watch(): the progress and the device's warnings, by the main thread's turns.
    std::uint64_t watched_frames_ = 0;
    int turns_without_progress_ = 0;
    std::chrono::steady_clock::time_point progress_at_{};
    std::chrono::steady_clock::time_point warnings_counted_at_{};
    std::uint64_t warnings_counted_ = 0;
    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::uint64_t> overloads_{0};
};

// "jack" or "alsa" as RtAudio's API; throws UsageError for other names.
RtAudio::Api audio_api(const std::string& name);
// JACK when a JACK server is running, else ALSA.
RtAudio::Api default_audio_api();
const char* audio_api_name(RtAudio::Api api);

} // namespace morvane_tool
