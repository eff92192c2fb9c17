// morvane play: the plug-in as an instrument of its own, without a host:
// loaded through its CLAP entry, its editor in a window, played from MIDI
// inputs into the system's audio output, its sound kept between runs.
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "editor/editor.h"
#include "text/path_text.h"
#include "tools/hosts/editor_session.h"
#include "tools/commands/host_commands.h"
#include "tools/commands/host_options.h"
#include "tools/commands/host_state_files.h"
#include "tools/commands/preset_commands.h"
#include "tools/player/audio_output.h"
#include "tools/player/computer_keyboard.h"
#include "tools/player/live_engine.h"
#include "tools/player/midi_inputs.h"
#include "tools/player/player_state_file.h"
#include "tools/hosts/render_player.h"
#include "tools/hosts/tool_window.h"

namespace morvane_tool {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Also the longest a newly plugged device normally waits before it is connected, give or take one
// turn of the loop.
constexpr seconds kMidiRescan{2};
constexpr seconds kAutosave{30};
// The least time between two overload lines; gaps in between are added up for the next one.
constexpr seconds kOverloadReport{5};
// Gaps while the stream starts (JACK reports one as a client joins its graph)
// are no news to the user.
constexpr seconds kSettling{1};

// What parse() gathers for one run; the plug-in and the state or preset file come from
// HostOptions.
struct PlayOptions : HostOptions {
    bool list = false;
    bool editor = true;
    std::string audio;   // "": JACK when a server runs, else ALSA
    std::string device;
    unsigned rate = 0;   // 0: the device's
    unsigned buffer = 256;
    // Beats as a double for the engine, though --tempo takes whole numbers from 20 to 999 only.
    double tempo = 120.0;
    // Texts to look for in port names; with none given, every port is connected.
    std::vector<std::string> midi;
    std::vector<std::pair<std::uint32_t, float>> settings;   // --set, in order
};

// Reads a whole number within low and high, both included, or throws UsageError naming the option.
unsigned number_option(const std::string& option, const std::string& text, unsigned low, unsigned high) {
    unsigned value = 0;
    char tail = 0;
    // The %c catches anything after the digits: "256" converts one item and passes, "256k"
    // converts two and is refused. A small negative number such as "-5" wraps to a huge unsigned
    // value and fails the upper limit.
    if (std::sscanf(text.c_str(), "%u%c", &value, &tail) != 1 || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

PlayOptions parse(const std::vector<std::string>& args) {
    PlayOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the current option's value and moves i onto it, so the loop does not read it
        // again as an option: for "--rate 48000" at i = 0 it returns args[1], and the loop goes on
        // at 2.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        // Tested before o.take sees the argument, so this refusal wins whatever the shared options
        // do with --format.
        if (a == "--format") throw UsageError("play loads the plug-in through its CLAP entry; --format is not an option");
        if (o.take(a, value)) continue;
        if (a == "--list") o.list = true;
        else if (a == "--no-editor") o.editor = false;
        else if (a == "--audio") {
            o.audio = value();
            audio_api(o.audio);   // checks the name
        } else if (a == "--device") o.device = value();
        else if (a == "--rate") o.rate = number_option(a, value(), 8000, 384000);
        else if (a == "--buffer") o.buffer = number_option(a, value(), 16, 8192);
        else if (a == "--tempo") o.tempo = number_option(a, value(), 20, 999);
        else if (a == "--midi") o.midi.push_back(value());
        else if (a == "--set") o.settings.push_back(setting_option(value()));
        else if (a.starts_with("--")) throw UsageError("unknown option " + a);
        else throw UsageError("unexpected argument " + a);
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (!o.state_file.empty() && !o.preset_file.empty()) throw UsageError("give --state or --preset, not both");
    o.resolve();
    return o;
}

// Prints audio outputs and MIDI inputs per API, because run_player() takes its MIDI from the same
// system as its audio. Without --audio both systems are listed.
void list_devices(const PlayOptions& o, std::ostream& out) {
    std::vector<RtAudio::Api> apis;
    if (o.audio.empty()) apis = {RtAudio::UNIX_JACK, RtAudio::LINUX_ALSA};
    else apis = {audio_api(o.audio)};
    for (RtAudio::Api api : apis) {
        out << "audio outputs (" << audio_api_name(api) << "):\n";
        // Each API has its own try, so one that fails still leaves its MIDI inputs and the other
        // API to be listed.
        try {
            RtAudio audio(api);
            audio.showWarnings(false);
            const unsigned count = audio.getDeviceCount();
            if (count == 0) out << "  none" << (api == RtAudio::UNIX_JACK ? " (no JACK server is running)" : "") << '\n';
            for (unsigned i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
                // Devices that could not be probed or have fewer than two output channels are not
                // offered.
                if (!info.probed || info.outputChannels < 2) continue;
                out << "  " << info.name << "  (" << info.outputChannels << " channels";
                if (info.preferredSampleRate != 0) out << ", " << info.preferredSampleRate << " Hz";
                out << (info.isDefaultOutput ? ", default)" : ")") << '\n';
            }
        } catch (const RtAudioError& e) {
            out << "  none (" << e.getMessage() << ")\n";
        }
        out << "MIDI inputs (" << audio_api_name(api) << "):\n";
        // When the MIDI system cannot be read, this holds one line in parentheses with the reason,
        // printed below like a port name.
        const std::vector<std::string> ports = midi_port_names(api == RtAudio::UNIX_JACK ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA);
        if (ports.empty()) out << "  none\n";
        for (const std::string& p : ports) out << "  " << p << '\n';
    }
}

// Set by the signal handler and tested by the loop in run_player(); volatile sig_atomic_t is the
// type the language lets a handler write.
volatile std::sig_atomic_t g_stop = 0;

void catch_stop_signals() {
    struct sigaction action{};
    // Does no more than set the flag: closing the editor and saving the sound are not things a
    // handler may do, so the loop's end does them.
    action.sa_handler = [](int) { g_stop = 1; };
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

// For example, 256 frames at 48000 Hz are 256 * 1000 / 48000, about 5.3 ms.
double milliseconds_of(double frames, unsigned rate) { return frames * 1000.0 / rate; }

// The sound to start with: the options', else the one the last run left.
void load_first_sound(const PlayOptions& o, ClapEditorSession& session, const PlayerStateFile& saved, std::ostream& log) {
    // A sound named in the options wins, and the saved file is not even read. It is still replaced
    // when the run ends, by whatever is playing then.
    if (!o.state_file.empty() || !o.preset_file.empty()) {
        o.load_sound([&](const std::vector<std::uint8_t>& bytes) { return session.load_state(bytes); });
        return;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = saved.read();
    // On a first run there is no file, and the plug-in keeps the sound it starts with.
    if (!bytes) return;
    if (session.load_state(*bytes)) {
        log << "morvane play: the sound of the last session, from \"" << brisk::utf8_of(saved.path()) << "\"\n";
        return;
    }
    // Has to happen before any save, since those write to the same path. If the rename fails, the
    // HostError ends the run before anything is overwritten.
    const std::filesystem::path aside = saved.set_aside();
    log << "morvane play: the plug-in refused the sound saved in \"" << brisk::utf8_of(saved.path())
        << "\"; it is kept as \"" << brisk::utf8_of(aside) << "\", and the initial sound plays\n";
}

// Runs until the window closes, a signal comes or the output is lost;
// returns the exit status.
int run_player(const PlayOptions& o, std::ostream& log) {
    // Sets up in order of dependence: sound, audio output, engine, MIDI, callbacks, editor. The
    // locals are destroyed in reverse, so each goes before the things it was built on.
    const PlayerStateFile saved(PlayerStateFile::default_path());
    ClapEditorSession session(o.plugin);
    load_first_sound(o, session, saved, log);
    // Applied after the first sound is loaded, so --set changes that sound rather than being
    // overwritten by it.
    change_settings(o.settings, [&] { return session.save_state(); },
                    [&](const std::vector<std::uint8_t>& bytes) { return session.load_state(bytes); });

    const RtAudio::Api api = o.audio.empty() ? default_audio_api() : audio_api(o.audio);
    std::unique_ptr<AudioOutput> opened;
    try {
        opened = std::make_unique<AudioOutput>(api, o.device, o.rate, o.buffer);
    } catch (const HostError& e) {
        // With an API named by the user the error stands as it is; the added words only suit a
        // choice made here.
        if (!o.audio.empty()) throw;
        throw HostError(std::string(e.what()) + ", and no JACK server is running");
    }
    AudioOutput& audio = *opened;
    const std::unique_ptr<RenderPlayer> player = clap_player_of(session.hosted);
    // Uses the opened output's figures, not the options': o.rate may be 0, meaning the device's
    // own rate.
    player->start(audio.rate(), audio.buffer());
    LiveEngine engine(*player, audio.rate(), audio.buffer(), o.tempo);

    MidiInputs midi(api == RtAudio::UNIX_JACK ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA, engine, o.midi);
    for (const std::string& line : midi.refresh()) log << "morvane play: " << line << '\n';
    if (o.midi.empty() && midi.open_ports().empty())
        log << "morvane play: no MIDI device yet; one that appears is connected as it comes\n";
    for (const std::string& w : midi.unmatched())
        log << "morvane play: no MIDI input matches \"" << w << "\" yet; it is connected when it appears\n";

    audio.start(engine);
    // However this function ends, the callbacks stop before the engine and
    // the inputs that feed it go.
    struct StopAudio {
        AudioOutput& audio;
        // Declared after engine and midi, so it runs before their destructors, also when an
        // exception leaves the function. On the normal path stop() has already been called below,
        // so it must bear a second call.
        ~StopAudio() { audio.stop(); }
    } stop_audio{audio};
    // A key may wait up to a whole buffer before it is processed, then the output's latency
    // follows. With 256 and 512 frames at 48000 Hz that makes 768 frames, or 16.0 ms.
    const double key_to_sound = audio.buffer() + static_cast<double>(audio.output_latency());
    char figures[160];
    std::snprintf(figures, sizeof figures, "%u Hz, %u frames per buffer (%.1f ms); from key to sound %.1f ms",
                  audio.rate(), audio.buffer(), milliseconds_of(audio.buffer(), audio.rate()),
                  milliseconds_of(key_to_sound, audio.rate()));
    log << "morvane play: playing through " << audio_api_name(api) << " \"" << audio.device_name() << "\" at "
        << figures << '\n';

    std::unique_ptr<ToolWindow> window;
    if (o.editor) {
        // The editor is optional: a HostError here is logged and the player goes on without a
        // window.
        try {
            window = std::make_unique<ToolWindow>(static_cast<int>(Morvane::Editor::kWidth),
                                                  static_cast<int>(Morvane::Editor::kHeight), "Morvane3");
            session.hosted.loop.add_fd(window->event_fd(), [&] { window->dispatch_events(); });
            session.open_editor(window->handle());
            // The window follows the editor's zoom: the one it opens at, and the user's picks.
            if (const std::optional<qor::Size> size = session.editor_size()) window->resize(size->width, size->height);
        } catch (const HostError& e) {
            // The loop's callback uses window, so it is removed before the window is destroyed.
            // window is null if its own construction threw.
            if (window) session.hosted.loop.remove_fd(window->event_fd());
            window.reset();
            log << "morvane play: " << e.what() << "; playing without the editor\n";
        }
    }
    // The computer keyboard plays into the window as well.
    ComputerKeyboard keys;
    if (window) {
        // Uses a slot of its own, because a LiveMidiQueue allows one writer and the port slots are
        // filled by RtMidi's callbacks.
        auto send = [&engine](const ComputerKeyboard::Message& m) {
            engine.input(LiveEngine::kComputerKeyboardInput).push({steady_now_ns(), {m[0], m[1], m[2]}});
        };
        // Copies send, which ends with this block, but refers to keys, which lives as long as the
        // function.
        window->on_key = [&keys, send](char key, bool pressed) {
            // Keys that yield no message send nothing.
            if (const auto m = pressed ? keys.press(key) : keys.release(key)) send(*m);
        };
        // Without the keyboard the window no longer learns of releases, so notes still held would
        // sound on.
        window->on_keyboard_lost = [&keys, send] {
            for (const auto& m : keys.release_all()) send(m);
        };
        log << "morvane play: the computer keyboard plays in the window: A W S E D F T G Y H U J K O L P ; '"
               " from C4, Z X an octave down or up, C V softer or louder\n";
    }
    log << "morvane play: " << (window ? "close the window" : "press Ctrl-C") << " to stop\n";

    // From here a signal ends the loop and the sound is saved; before, it had its default effect.
    catch_stop_signals();
    int status = kOk;
    auto next_rescan = Clock::now() + kMidiRescan;
    auto next_save = Clock::now() + kAutosave;
    const auto settled = Clock::now() + kSettling;
    // Already due, so the first overload after settling is reported at once.
    auto next_overload_report = Clock::now();
    std::uint64_t reported_gaps = 0, reported_drops = 0;
    // Changes made up to here do not count as unsaved for the autosave; the save at the end covers
    // them.
    int saved_marks = session.hosted.dirty_marks;
    while (!g_stop && !(window && window->close_requested())) {
        // Runs the window's and the plug-in's events; the checks below follow after each turn.
        session.hosted.loop.turn(milliseconds(50));
        if (const std::optional<qor::Size> size = session.take_resize_request(); size && window)
            window->resize(size->width, size->height);
        const auto now = Clock::now();
        // Leaves by break, not return, so the editor is still closed and the sound saved below.
        if (const std::optional<std::string> lost = audio.watch()) {
            log << "morvane play: the audio output stopped: " << *lost << '\n';
            status = kFailed;
            break;
        }
        if (engine.plugin_failed()) {
            log << "morvane play: the plug-in failed to process; stopping\n";
            status = kFailed;
            break;
        }
        const std::uint64_t gaps = audio.underflows() + audio.overloads();
        // While the stream settles the baseline follows the count, so those gaps are never
        // reported.
        if (now < settled) reported_gaps = gaps;
        if (gaps != reported_gaps && now >= next_overload_report) {
            // Both counts are running totals, so the difference is the news. With 3 reported and 5
            // now, the line says 2; gaps that come within the next five seconds are added to the
            // following line.
            const std::uint64_t late = gaps - reported_gaps;
            log << "morvane play: audio overload: " << late << (late == 1 ? " late buffer" : " late buffers")
                << ", the sound had gaps (a larger --buffer than " << audio.buffer() << " helps)\n";
            reported_gaps = gaps;
            next_overload_report = now + kOverloadReport;
        }
        if (const std::uint64_t drops = engine.messages_dropped(); drops != reported_drops) {
            log << "morvane play: MIDI came faster than it could be played: " << drops - reported_drops
                << " messages left out\n";
            reported_drops = drops;
        }
        if (now >= next_rescan) {
            for (const std::string& line : midi.refresh()) log << "morvane play: " << line << '\n';
            next_rescan = now + kMidiRescan;
        }
        // Kept now and then as well, so that a crash or a power cut loses little.
        if (now >= next_save && session.hosted.dirty_marks != saved_marks) {
            // A failed save does not stop the music. saved_marks keeps its old value then, so the
            // save is tried again after the next interval.
            try {
                saved.write(session.save_state());
                saved_marks = session.hosted.dirty_marks;
            } catch (const HostError& e) {
                log << "morvane play: " << e.what() << '\n';
            }
            // Moved on only after an attempt. If nothing changed for a minute the save stays due,
            // and the first change is written on that turn; further ones wait at least 30 seconds.
            next_save = now + kAutosave;
        }
    }

    // Stops the callbacks before the editor closes and the final state is taken.
    audio.stop();
    if (window) {
        // The editor sits in the window's handle, so it closes while the window still exists.
        session.close_editor();
        session.hosted.loop.remove_fd(window->event_fd());
    }
    // Saves whether or not anything changed, also after lost audio or a plug-in failure. If it
    // fails, even a normal stop returns kFailed.
    try {
        saved.write(session.save_state());
        log << "morvane play: the sound is kept in \"" << brisk::utf8_of(saved.path()) << "\"\n";
    } catch (const HostError& e) {
        log << "morvane play: " << e.what() << '\n';
        status = kFailed;
    }
    return status;
}

} // namespace

// Runs the command and turns exceptions into exit statuses. The device list goes to out; the
// player's messages and errors go to err.
int play(const std::vector<std::string>& args, const char* usage, std::ostream& out, std::ostream& err) {
    try {
        const PlayOptions o = parse(args);
        if (o.list) {
            list_devices(o, out);
            return kOk;
        }
        return run_player(o, err);
    } catch (const UsageError& e) {
        const std::string_view synopsis(usage);
        // Prints usage up to its first blank line, keeping one newline: "usage: x\n\nmore" gives
        // "usage: x\n". The text must contain a blank line, as npos + 1 is 0 and would leave
        // nothing.
        err << "morvane play: " << e.what() << "\n" << synopsis.substr(0, synopsis.find("\n\n") + 1);
        return kUsage;
    } catch (const std::exception& e) {
        err << "morvane play: " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace morvane_tool
