#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace morvane_tool {

// One input of a performance at a frame of the render, in MIDI terms; each
// plug-in format turns it into its own events.
struct PerformanceEvent {
    enum Kind : std::uint8_t { NoteOn, NoteOff, Midi, Parameter };
    std::uint64_t frame = 0;
    Kind kind = NoteOn;
    std::uint8_t channel = 0;                // NoteOn, NoteOff
    std::uint8_t key = 0;                    // NoteOn, NoteOff
    std::uint8_t midi[3] = {0, 0, 0};        // Midi: status, data1, data2
    double value = 0.0;                      // note velocity 0..1; a parameter's value in its format's terms
    std::uint32_t param_id = 0;              // Parameter
};

// Where the song stands at the start of a block.
struct SongPosition {
    double seconds = 0.0;
    double beats = 0.0;    // quarter notes
    double tempo = 0.0;    // beats per minute
};

// A plug-in instance the render loop plays, whatever its format.
class RenderPlayer {
public:
    virtual ~RenderPlayer() = default;
    // Loads a saved host state; false when the plug-in refuses it.
    virtual bool load_state(const std::vector<std::uint8_t>& bytes) = 0;
    // The event that sets the parameter called name from its text at frame 0;
    // throws HostError for an unknown name or a text the plug-in cannot read.
    virtual PerformanceEvent parameter_event(const std::string& name, const std::string& text) = 0;
    // Activates the instance; throws HostError.
    virtual void start(double rate, std::uint32_t max_frames) = 0;
    // Renders frames starting at frame start; events lie inside the block.
    virtual void play(std::uint64_t start, const SongPosition& at, std::span<const PerformanceEvent> events,
                      float* left, float* right, std::uint32_t frames) = 0;
};

// Open the plug-in at path through its CLAP entry or its VST3 factory; throw HostError.
std::unique_ptr<RenderPlayer> open_clap_player(const std::string& path);
std::unique_ptr<RenderPlayer> open_vst3_player(const std::string& path);

class HostedPlugin;
// Plays a CLAP instance that the caller keeps (and whose editor it may show).
std::unique_ptr<RenderPlayer> clap_player_of(HostedPlugin& hosted);

} // namespace morvane_tool
