/*
 * Plays a described sound through a real plugin instance, without a live host, and returns the
 * samples for a test to examine. The render builds the plugin, applies waves and routings, then
 * parameter values, then host offsets, and finally runs fixed-size blocks with events queued ahead
 * of each one. Two helpers reduce the samples to a peak or a hash. Another turns the description
 * back into initialiser text, looking up names in the tables here. Nothing is shared between
 * renders at this level: host, plugin and buffers are local to the call.
 */
#include "extreme_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "framework/adapter/host_values.h"

namespace morvane_test {

namespace {

using Morvane::Plugin;

// The callbacks that report changes do nothing, so edits made during a render go nowhere.
// transport() returns a copy of the public field, so a change to that field is seen at the next
// call.
class QuietHost final : public qor::IHost {
public:
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return transport_info; }
    void mark_dirty() override {}
    void values_changed() override {}

    qor::TransportInfo transport_info;
};

constexpr std::uint32_t kBlockFrames = 512;

// The first key of each run in core/state_keys.h, for describe().
struct KeyName {
    std::uint32_t key;
    const char* name;
};
// Rows may stand in any order, because key_text scans them all. A run without a row here would be
// described as an offset from the nearest lower run.
constexpr KeyName kKeyNames[] = {
    {Morvane::key::MacroX, "MacroX"},           {Morvane::key::MacroY, "MacroY"},
    {Morvane::key::WaveWaveform, "WaveWaveform"}, {Morvane::key::WaveSource, "WaveSource"},
    {Morvane::key::WaveHarmonics, "WaveHarmonics"}, {Morvane::key::WavePhase, "WavePhase"},
    {Morvane::key::WaveRatio, "WaveRatio"},     {Morvane::key::WaveFollowsPitch, "WaveFollowsPitch"},
    {Morvane::key::WaveFollowsPhase, "WaveFollowsPhase"}, {Morvane::key::OscXMod, "OscXMod"},
    {Morvane::key::OscXModMode, "OscXModMode"}, {Morvane::key::OscAmp, "OscAmp"},
    {Morvane::key::OscBypassFilters, "OscBypassFilters"}, {Morvane::key::NoiseHighpass, "NoiseHighpass"},
    {Morvane::key::NoiseLowpass, "NoiseLowpass"}, {Morvane::key::NoiseColor, "NoiseColor"},
    {Morvane::key::Filter1On, "Filter1On"},     {Morvane::key::Filter1Type, "Filter1Type"},
    {Morvane::key::Filter1Cutoff, "Filter1Cutoff"}, {Morvane::key::Filter1Q, "Filter1Q"},
    {Morvane::key::Filter2On, "Filter2On"},     {Morvane::key::Filter2Type, "Filter2Type"},
    {Morvane::key::Filter2Cutoff, "Filter2Cutoff"}, {Morvane::key::Filter2Q, "Filter2Q"},
    {Morvane::key::FilterRouting, "FilterRouting"}, {Morvane::key::FilterLink, "FilterLink"},
    {Morvane::key::FilterOffset, "FilterOffset"}, {Morvane::key::FilterBalance, "FilterBalance"},
    {Morvane::key::ModType, "ModType"},         {Morvane::key::ModAmp, "ModAmp"},
    {Morvane::key::ModAttack, "ModAttack"},     {Morvane::key::ModDecay, "ModDecay"},
    {Morvane::key::ModSustain, "ModSustain"},   {Morvane::key::ModRelease, "ModRelease"},
    {Morvane::key::ModAttackCurve, "ModAttackCurve"}, {Morvane::key::ModDecayCurve, "ModDecayCurve"},
    {Morvane::key::ModRate, "ModRate"},         {Morvane::key::LfoRateMode, "LfoRateMode"},
    {Morvane::key::LfoStartPhase, "LfoStartPhase"}, {Morvane::key::LfoShape, "LfoShape"},
    {Morvane::key::ModUnipolar, "ModUnipolar"}, {Morvane::key::LfoGlobal, "LfoGlobal"},
    {Morvane::key::XformSource, "XformSource"}, {Morvane::key::XformAmplitude, "XformAmplitude"},
    {Morvane::key::Glide, "Glide"},             {Morvane::key::Tune, "Tune"},
    {Morvane::key::FixedNote, "FixedNote"},     {Morvane::key::FixedPitchOn, "FixedPitchOn"},
    {Morvane::key::BendRange, "BendRange"},     {Morvane::key::UnisonDetune, "UnisonDetune"},
    {Morvane::key::UnisonStereo, "UnisonStereo"}, {Morvane::key::UnisonVoices, "UnisonVoices"},
    {Morvane::key::VoiceMode, "VoiceMode"},     {Morvane::key::Oversampling, "Oversampling"},
    {Morvane::key::MasterVolume, "MasterVolume"}, {Morvane::key::OscUnison, "OscUnison"},
    {Morvane::key::DelayOn, "DelayOn"},         {Morvane::key::DelayMode, "DelayMode"},
    {Morvane::key::DelayTimeBase, "DelayTimeBase"}, {Morvane::key::DelayFactor, "DelayFactor"},
    {Morvane::key::DelayColor, "DelayColor"},   {Morvane::key::DelayFeedback, "DelayFeedback"},
    {Morvane::key::DelayMix, "DelayMix"},       {Morvane::key::DistortOn, "DistortOn"},
    {Morvane::key::DistortType, "DistortType"}, {Morvane::key::DistortDrive, "DistortDrive"},
    {Morvane::key::DistortOutput, "DistortOutput"}, {Morvane::key::EqOn, "EqOn"},
    {Morvane::key::Eq1Shape, "Eq1Shape"},       {Morvane::key::EqFreq1, "EqFreq1"},
    {Morvane::key::EqQ1, "EqQ1"},               {Morvane::key::EqGain1, "EqGain1"},
    {Morvane::key::Eq2Shape, "Eq2Shape"},       {Morvane::key::EqFreq2, "EqFreq2"},
    {Morvane::key::EqQ2, "EqQ2"},               {Morvane::key::EqGain2, "EqGain2"},
    {Morvane::key::WindowSync, "WindowSync"},   {Morvane::key::OscOn, "OscOn"},
    {Morvane::key::ReverbOn, "ReverbOn"},       {Morvane::key::ReverbSize, "ReverbSize"},
    {Morvane::key::ReverbColor, "ReverbColor"}, {Morvane::key::ReverbTime, "ReverbTime"},
    {Morvane::key::ReverbMix, "ReverbMix"},     {Morvane::key::ChorusOn, "ChorusOn"},
    {Morvane::key::ChorusShape, "ChorusShape"}, {Morvane::key::ChorusDepth, "ChorusDepth"},
    {Morvane::key::ChorusMix, "ChorusMix"},     {Morvane::key::VoicePan, "VoicePan"},
    {Morvane::key::EffectsOn, "EffectsOn"},     {Morvane::key::XformUnipolar, "XformUnipolar"},
    {Morvane::key::PhaserOn, "PhaserOn"},       {Morvane::key::PhaserPolarity, "PhaserPolarity"},
    {Morvane::key::PhaserFreq, "PhaserFreq"},   {Morvane::key::PhaserFeedback, "PhaserFeedback"},
    {Morvane::key::ChorusTwoVoices, "ChorusTwoVoices"}, {Morvane::key::ChorusRate, "ChorusRate"},
    {Morvane::key::XformSmoothing, "XformSmoothing"}, {Morvane::key::ReverbDiffusion, "ReverbDiffusion"},
};

std::string key_text(std::uint32_t k) {
    // Picks the largest table key that is not above k, then adds the distance. If a run starts at
    // 40 and the next at 50, key 42 becomes the first run's name followed by " + 2", and key 40
    // the bare name.
    const KeyName* best = nullptr;
    for (const KeyName& n : kKeyNames)
        if (n.key <= k && (!best || n.key > best->key)) best = &n;
    std::ostringstream out;
    out << "key::" << best->name;
    if (k != best->key) out << " + " << k - best->key;
    return out.str();
}

// Indexed by the integer value of the modulation source, so the order must follow that
// enumeration. A name left off the end would become a null pointer.
constexpr const char* kSourceNames[Morvane::kModSourceCount] = {
    "Mod1",   "Mod2",   "Mod3",      "Mod4",   "Xform1", "Xform2",    "Xform3",    "Xform4",  "Velocity",
    "Note",   "Pressure", "Random", "Alternate", "MacroX", "MacroY", "PitchBend", "ModWheel",
};

std::string destination_text(Morvane::ModDestination d) {
    std::string name = Morvane::kModDestinations[static_cast<int>(d)].name;
    // Turns a display name into an identifier: only a leading "EQ" changes case, then all spaces
    // go. A name spelt "EQ Gain 1" would give D::EqGain1.
    if (name.rfind("EQ", 0) == 0) name.replace(0, 2, "Eq");
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return "D::" + name;
}

} // namespace

std::vector<float> render_extreme_sound(const ExtremeSound& sound) {
    QuietHost host;
    // Set before the plugin is constructed, so the constructor already sees this tempo if it asks.
    // Zero or a negative tempo leaves the transport at its defaults.
    if (sound.performance.tempo > 0.0f) qor::adapter::set_tempo(host.transport_info, sound.performance.tempo);
    // Declared after the host and therefore destroyed before it, which keeps the host reference
    // valid for the plugin's whole life.
    auto plugin = std::make_unique<Plugin>(host);
    Plugin& p = *plugin;
    p.push_all_settings();
    const double rate = sound.performance.sample_rate;
    p.set_sample_rate(rate);
    p.reset();
    {
        // The lock covers the direct edits to waves and matrix, and is released at the end of this
        // scope, before the state calls below.
        std::lock_guard lock(p.command_lock());
        for (const WaveChoice& w : sound.waves) p.set_wave_waveform(w.slot, w.waveform);
        for (const Routing& r : sound.routings) {
            const int d = static_cast<int>(r.destination);
            // Appends, so several routings to one destination all stay, in the order listed.
            p.matrix[d].push_back({static_cast<std::uint8_t>(r.source), 0, r.amount});
        }
    }
    // Everything else through a full state, as a host's project brings it.
    qor::StateMap state;
    // Starting from the plugin's current state means that keys not named in the sound keep their
    // present values. If a key is listed twice, the later value wins.
    p.collect_state(state, false);
    for (const StateValue& v : sound.values) state.values[v.key] = v.value;
    p.apply_state(state, false);
    // Offsets come after the state has been applied. One whose key matches no parameter is
    // skipped.
    for (const HostOffset& o : sound.offsets)
        if (qor::Parameter* param = p.parameter_by_key(o.key)) qor::adapter::store_modulation(*param, o.amount);

    const Performance& play = sound.performance;
    // Rounds down to a whole frame. Event times and the total length both go through it, so they
    // stay on the same grid.
    auto frame_at = [rate](double seconds) { return static_cast<std::uint32_t>(seconds * rate); };
    const std::uint32_t hold = frame_at(play.hold_seconds);
    // With a script, the time of its last entry replaces hold_seconds, so the entries must be in
    // ascending time order.
    const std::uint32_t played = play.script.empty() ? hold : frame_at(play.script.back().first);
    const std::uint32_t total = played + frame_at(play.tail_seconds);
    std::size_t next = 0;
    std::vector<float> out;
    out.reserve(2 * static_cast<std::size_t>(total));
    // The bus keeps raw pointers into these vectors, so they must not be resized while rendering.
    // A shorter last block uses only their front part.
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    std::array<float*, 2> channels{left.data(), right.data()};
    qor::AudioBus<float> bus{false, channels.data(), 2};
    for (std::uint32_t start = 0; start < total; start += kBlockFrames) {
        // The last block takes what is left: a total of 1000 frames runs as 512 and then 488.
        const std::uint32_t frames = std::min(kBlockFrames, total - start);
        // next only moves forward, so each entry is sent once, in the block that contains its
        // frame.
        for (; next < play.script.size() && frame_at(play.script[next].first) < start + frames; ++next) {
            qor::Event e = play.script[next].second;
            // Event times count from the start of the block: frame 1000 falls in the block
            // starting at 512 and gets time 488.
            e.time = frame_at(play.script[next].first) - start;
            p.push_event(e);
        }
        // Without a script, the controllers are queued ahead of the notes at time 0, so bend,
        // wheel and pressure precede the first note-on. With a script, these fields and the keys
        // are ignored.
        if (start == 0 && play.script.empty()) {
            using qor::EventType;
            p.push_event(qor::Event::with_value(0, EventType::PitchBend, play.bend));
            p.push_event(qor::Event::with_value(0, EventType::ModWheel, play.wheel));
            p.push_event(qor::Event::with_value(0, EventType::ChannelPressure, play.pressure));
            for (std::uint8_t k : play.keys) p.push_event(qor::Event::note_on(0, k, play.velocity));
        }
        // The half-open range matches one block at most, so each key gets a single note-off. A
        // hold of 0 puts it in the first block, after the note-ons.
        if (play.script.empty() && hold >= start && hold < start + frames)
            for (std::uint8_t k : play.keys) p.push_event(qor::Event::note_off(hold - start, k));
        p.process<float>({}, std::span<qor::AudioBus<float>>(&bus, 1), frames);
        // The queue must be emptied here, since the next block's event times count from a new
        // start.
        p.clear_events();
        for (std::uint32_t i = 0; i < frames; ++i) {
            out.push_back(left[i]);
            out.push_back(right[i]);
        }
    }
    return out;
}

float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    // std::max(peak, NaN) would return peak and hide the NaN, so a NaN is turned into infinity,
    // which no later sample can lower. An empty buffer gives 0.
    for (float x : samples) peak = std::isnan(x) ? INFINITY : std::max(peak, std::fabs(x));
    return peak;
}

// 64-bit FNV-1a over the bit patterns, so a change in one bit counts, and 0.0 and -0.0 differ.
// Shifting takes the low byte first whatever the machine's byte order: 1.0f, 0x3F800000, feeds 00,
// 00, 80, 3F.
std::uint64_t fingerprint(const std::vector<float>& samples) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (float x : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    }
    return h;
}

std::string describe(const ExtremeSound& sound) {
    std::ostringstream out;
    // Text that goes before the next field: the opening brace until one field has been written, a
    // comma and line break afterwards.
    const char* field = "{";
    // A list field, left out when empty.
    auto list = [&](const char* name, const auto& items, auto item) {
        // Returns before field changes, so the first list that has items still gets the opening
        // brace.
        if (items.empty()) return;
        out << field << "." << name << " = {";
        const char* sep = "";
        for (const auto& i : items) {
            out << sep << "{";
            item(i);
            out << "}";
            sep = ", ";
        }
        out << "}";
        field = ",\n ";
    };
    list("values", sound.values, [&](const StateValue& v) { out << key_text(v.key) << ", " << v.value; });
    list("waves", sound.waves, [&](const WaveChoice& w) { out << w.slot << ", " << w.waveform; });
    list("routings", sound.routings, [&](const Routing& r) {
        out << destination_text(r.destination) << ", S::" << kSourceNames[static_cast<int>(r.source)] << ", "
            << r.amount;
    });
    list("offsets", sound.offsets, [&](const HostOffset& o) { out << key_text(o.key) << ", " << o.amount; });

    // The performance, its fields where they differ from the defaults.
    const Performance& play = sound.performance;
    // A default-constructed Performance supplies the values to compare with, so changed defaults
    // in the struct are followed here without an edit.
    const Performance plain;
    out << field << ".performance = {.keys = {";
    const char* sep = "";
    for (std::uint8_t k : play.keys) {
        // The cast matters because a stream prints a uint8_t as a character: key 65 would come out
        // as "A".
        out << sep << static_cast<int>(k);
        sep = ", ";
    }
    out << "}";
    if (play.velocity != plain.velocity) out << ", .velocity = " << static_cast<int>(play.velocity);
    if (play.bend != plain.bend) out << ", .bend = " << play.bend;
    if (play.wheel != plain.wheel) out << ", .wheel = " << play.wheel;
    if (play.pressure != plain.pressure) out << ", .pressure = " << play.pressure;
    if (play.tempo != plain.tempo) out << ", .tempo = " << play.tempo;
    if (play.sample_rate != plain.sample_rate) out << ", .sample_rate = " << play.sample_rate;
    if (play.hold_seconds != plain.hold_seconds) out << ", .hold_seconds = " << play.hold_seconds;
    if (play.tail_seconds != plain.tail_seconds) out << ", .tail_seconds = " << play.tail_seconds;
    // Closes the performance and then the whole sound. One value and key 60 with other fields at
    // default give {.values = {{key::ReverbMix, 0.5}}, then on a new line .performance = {.keys =
    // {60}}}.
    out << "}}";
    return out.str();
}

} // namespace morvane_test
