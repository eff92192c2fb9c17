// The render loop's VST3 road: notes as events, MIDI controllers as the
// parameter changes the plug-in's MIDI mapping names, and a process context
// with the tempo map.
#include <cmath>
#include <optional>

#include "framework/vst3/vst3_text.h"
#include "tools/hosts/render_player.h"
#include "tools/hosts/vst3_host.h"

namespace morvane_tool {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// 7-bit MIDI values scaled as the plug-in's own MIDI path scales them, so both
// formats hand the engine the same number.
constexpr float kOver127 = 0.007874016f;

class Vst3Player final : public RenderPlayer {
public:
    explicit Vst3Player(const std::string& path) : module_(path), instance_(module_, path) {}

    bool load_state(const std::vector<std::uint8_t>& bytes) override { return instance_.load_state(bytes); }

    PerformanceEvent parameter_event(const std::string& name, const std::string& text) override {
        for (const ParameterInfo& info : instance_.parameter_infos()) {
            if (qor::vst3::narrow(info.title, 128) != name) continue;
            String128 wide{};
            qor::vst3::widen(text, wide, 128);
            ParamValue normalized = 0.0;
            if (instance_.controller().getParamValueByString(info.id, wide, normalized) != kResultOk)
                throw HostError("\"" + text + "\" is not a value for \"" + name + "\"");
            PerformanceEvent e;
            e.kind = PerformanceEvent::Parameter;
            e.param_id = info.id;
            e.value = normalized;
            return e;
        }
        throw HostError("unknown parameter \"" + name + "\"");
    }

    // Switched on for real time as a DAW does when the plug-in is inserted,
    // then set up again for offline processing as for an export. The two
    // activations reset the engine twice, as the CLAP road's activate and
    // start_processing do; the engine's resets draw from the process-wide
    // random stream, so both formats start from the same state.
    void start(double rate, std::uint32_t max_frames) override {
        rate_ = rate;
        instance_.activate(rate, static_cast<int32>(max_frames), kSample32, kRealtime);
        instance_.deactivate();
        instance_.activate(rate, static_cast<int32>(max_frames), kSample32, kOffline);
    }

    void play(std::uint64_t start, const SongPosition& at, std::span<const PerformanceEvent> events, float* left,
              float* right, std::uint32_t frames) override {
        events_.events.clear();
        changes_.clear();
        for (const PerformanceEvent& e : events) {
            const auto offset = static_cast<int32>(e.frame - start);
            switch (e.kind) {
            case PerformanceEvent::NoteOn:
                events_.note_on(offset, e.channel, e.key, static_cast<float>(e.value));
                break;
            case PerformanceEvent::NoteOff: events_.note_off(offset, e.channel, e.key); break;
            case PerformanceEvent::Parameter: changes_.add(e.param_id, offset, e.value); break;
            case PerformanceEvent::Midi:
                if (const auto change = controller_change(e)) changes_.add(change->first, offset, change->second);
                break;
            }
        }

        ProcessContext context{};
        context.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid;
        context.sampleRate = rate_;
        context.projectTimeSamples = static_cast<TSamples>(start);
        // On the same 2^-31 beat grid as the CLAP transport, so both formats
        // hand the engine the same song position.
        context.projectTimeMusic = static_cast<double>(std::llround(std::ldexp(at.beats, 31))) * 0x1p-31;
        context.tempo = at.tempo;

        float* channels[2] = {left, right};
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        ProcessData data;
        data.processMode = kOffline;
        data.symbolicSampleSize = kSample32;
        data.numSamples = static_cast<int32>(frames);
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &changes_;
        data.inputEvents = &events_;
        data.processContext = &context;
        if (instance_.process(data) != kResultOk) throw HostError("the plug-in failed to process");
    }

private:
    // A MIDI message as the parameter change the plug-in maps it to; none
    // when the plug-in maps no parameter to it.
    std::optional<std::pair<ParamID, ParamValue>> controller_change(const PerformanceEvent& e) const {
        IMidiMapping* mapping = instance_.midi_mapping();
        if (!mapping) return std::nullopt;
        const std::uint8_t status = e.midi[0] & 0xF0;
        const auto channel = static_cast<int16>(e.midi[0] & 0x0F);
        CtrlNumber controller = 0;
        ParamValue value = 0.0;
        if (status == 0xB0) {
            controller = e.midi[1];
            value = e.midi[2] * kOver127;
        } else if (status == 0xD0) {
            controller = kAfterTouch;
            value = e.midi[1] * kOver127;
        } else if (status == 0xE0) {
            controller = kPitchBend;
            value = (e.midi[1] + e.midi[2] * 128) / 16384.0;
        } else {
            return std::nullopt;
        }
        ParamID id = 0;
        if (mapping->getMidiControllerAssignment(0, channel, controller, id) != kResultOk) return std::nullopt;
        return std::make_pair(id, value);
    }

    Vst3Module module_;
    Vst3Instance instance_;
    double rate_ = 0.0;
    EventList events_;
    ParameterChanges changes_;
};

} // namespace

std::unique_ptr<RenderPlayer> open_vst3_player(const std::string& path) { return std::make_unique<Vst3Player>(path); }

} // namespace morvane_tool
