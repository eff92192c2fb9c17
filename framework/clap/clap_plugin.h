/*
 * Translates between CLAP's C callbacks and a C++ plug-in core. The host calls static functions
 * that find the object through plugin_data, and get_extension hands out constant tables of further
 * such functions. In process, input events and transport are read first, then the block is
 * rendered, and last the values the editor changed go out as events; params_flush does the same
 * without transport or sound. The core and the AdapterCore around it hold the state these calls
 * share, and processing_ decides whether an edit waits for the next block or asks for a flush.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include "framework/adapter/adapter_core.h"
#include "framework/clap/clap_streams.h"
#include "framework/host.h"
#include "framework/params/parameter.h"

namespace qor::clap {

// Presents a plug-in core P to a CLAP host. The host sees a clap_plugin
// record whose plugin_data is this object; the object is the core's IHost.
// Every callback catches what the core throws and answers the host with the
// failure CLAP has for it.
template <adapter::AdaptablePlugin P>
class Plugin : public qor::IHost {
public:
    // Creates the adapter and the record the host keeps; null on failure.
    template <class Adapter = Plugin>
    static const clap_plugin_t* create(const clap_host_t* host, const clap_plugin_descriptor_t* descriptor) {
        try {
            auto* adapter = new Adapter(host);
            // plugin_data is a void* that from() casts back to Plugin*, so exactly that pointer
            // type has to go in; an Adapter* of a derived class could carry another address.
            auto* record = new clap_plugin_t{descriptor, static_cast<Plugin*>(adapter), init, destroy, activate,
                                             deactivate, start_processing, stop_processing, reset, process,
                                             get_extension, on_main_thread};
            return record;
        } catch (...) {
            return nullptr;
        }
    }

    // The core receives this object as its host before host_, shared_ and processing_ are set,
    // since core is declared first. Its constructor may keep the reference but must not call
    // through it yet.
    explicit Plugin(const clap_host_t* host) : core(*this), host_(host) {}
    ~Plugin() override = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // qor::IHost
    void parameter_edited(qor::Parameter&) override {
        // While processing runs, process reports edits at the end of a block. Otherwise no block
        // may come, so the host is asked to call params_flush, which reports them.
        if (!processing_.load() && host_params_ && host_params_->request_flush) host_params_->request_flush(host_);
    }
    qor::TransportInfo transport() override { return shared_.transport; }
    void mark_dirty() override {
        if (host_state_ && host_state_->mark_dirty) host_state_->mark_dirty(host_);
    }
    void values_changed() override {
        if (host_params_ && host_params_->rescan) host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    }

    // Declared before shared_, which is built from it: members are destroyed in reverse order, so
    // the core outlives shared_.
    P core;

protected:
    const clap_host_t* host() const { return host_; }

    // Hooks for the variant with an editor.
    virtual void parameter_changed(std::uint32_t) {}
    virtual void state_loaded() {}
    // Asked last in get_extension, so it sees only ids that no table here answered; null means not
    // supported.
    virtual const void* editor_extension(const char*) { return nullptr; }
    // Runs in destroy while the object is still whole; a virtual call from ~Plugin would no longer
    // reach the derived class.
    virtual void before_destroy() {}

private:
    static Plugin& from(const clap_plugin_t* p) { return *static_cast<Plugin*>(p->plugin_data); }

    // The event's cookie is the parameter get_info handed out; a host may
    // also leave it null and name the parameter by id only.
    qor::Parameter* parameter_of(void* cookie, clap_id id) const {
        return cookie ? static_cast<qor::Parameter*>(cookie) : shared_.find(id);
    }

    // ---- plug-in callbacks

    static bool init(const clap_plugin_t* p) {
        Plugin& self = from(p);
        return adapter::guarded(false, [&] {
            // The host's extensions are asked for here and not in the constructor, because CLAP
            // lets a plug-in query the host only from init on. A host that lacks one leaves the
            // pointer null, so the IHost methods test it before use.
            if (self.host_ && self.host_->get_extension) {
                self.host_state_ = static_cast<const clap_host_state_t*>(self.host_->get_extension(self.host_, CLAP_EXT_STATE));
                self.host_params_ = static_cast<const clap_host_params_t*>(self.host_->get_extension(self.host_, CLAP_EXT_PARAMS));
            }
            self.core.push_all_settings();
            return true;
        });
    }

    static void destroy(const clap_plugin_t* p) {
        // create made two allocations, the object and the record, and both end here. The object is
        // found through the record, so it is looked up before either goes.
        Plugin* self = &from(p);
        self->before_destroy();
        delete self;
        delete p;
    }

    static bool activate(const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t) {
        Plugin& self = from(p);
        // Written as a negated range so that NaN is refused too: both comparisons with NaN are
        // false, and the negation makes that a failure.
        if (!(rate > 0.0 && rate < 1e7)) return false;
        return adapter::guarded(false, [&] {
            // read_transport uses this whole number to turn seconds into samples, while the core
            // gets the rate unrounded: 44100.4 is kept here as 44100.
            self.sample_rate_ = static_cast<std::int32_t>(std::lround(rate));
            self.processing_ = false;
            self.core.set_sample_rate(rate);
            self.core.reset();
            return true;
        });
    }

    static void deactivate(const clap_plugin_t* p) { from(p).processing_ = false; }

    static bool start_processing(const clap_plugin_t* p) {
        Plugin& self = from(p);
        return adapter::guarded(false, [&] {
            self.processing_ = true;
            self.core.reset();
            return true;
        });
    }

    static void stop_processing(const clap_plugin_t* p) { from(p).processing_ = false; }
    static void reset(const clap_plugin_t* p) {
        adapter::guarded([&] { from(p).core.reset(); });
    }
    static void on_main_thread(const clap_plugin_t*) {}

    static clap_process_status process(const clap_plugin_t* p, const clap_process_t* block) {
        if (!block) return CLAP_PROCESS_ERROR;
        return adapter::guarded(CLAP_PROCESS_ERROR, [&] { return from(p).run(*block); });
    }

    static const void* get_extension(const clap_plugin_t* p, const char* id) {
        if (!id) return nullptr;
        auto is = [id](const char* name) { return std::strncmp(id, name, 64) == 0; };
        if (is(CLAP_EXT_AUDIO_PORTS)) return &kAudioPorts;
        if (is(CLAP_EXT_LATENCY)) return &kLatency;
        if (is(CLAP_EXT_NOTE_PORTS)) return &kNotePorts;
        if (is(CLAP_EXT_PARAMS)) return &kParams;
        if (is(CLAP_EXT_STATE)) return &kState;
        return from(p).editor_extension(id);
    }

    // ---- processing

    clap_process_status run(const clap_process_t& block) {
        // Clearing comes first so that events of an earlier block do not mix with this one's. The
        // transport has to be read before rendering, since the core can ask for it through
        // transport().
        core.clear_events();
        read_events(block.in_events);
        read_transport(block.transport);

        bool rendered = false;
        // Only the first output port is rendered, and only if both channel pointers are set.
        // 32-bit buffers win when both kinds are present.
        if (block.audio_outputs && block.audio_outputs_count >= 1 && block.audio_outputs[0].channel_count >= 2) {
            clap_audio_buffer_t& out = block.audio_outputs[0];
            if (out.data32 && out.data32[0] && out.data32[1]) {
                shared_.render(out.data32, 2, block.frames_count);
                rendered = true;
            } else if (out.data64 && out.data64[0] && out.data64[1]) {
                shared_.render(out.data64, 2, block.frames_count);
                rendered = true;
            }
            // A set bit would tell the host that a channel holds one constant value for the whole
            // block.
            if (rendered) out.constant_mask = 0;
        }
        // Without a usable output nothing is rendered, so apply_pending takes in what the events
        // above have left waiting.
        if (!rendered) core.apply_pending();
        write_edited_values(block.out_events);
        return CLAP_PROCESS_CONTINUE;
    }

    void read_events(const clap_input_events_t* in) {
        if (!in || !in->size || !in->get) return;
        const std::uint32_t n = in->size(in);
        for (std::uint32_t i = 0; i < n; ++i) {
            const clap_event_header_t* e = in->get(in, i);
            // Type numbers have a meaning only within their event space, so an event from another
            // space must not reach the switch.
            if (e && e->space_id == CLAP_CORE_EVENT_SPACE_ID) read_event(*e);
        }
    }

    void read_event(const clap_event_header_t& e) {
        using qor::Event;
        using qor::EventType;
        // The CLAP event structs begin with their header, so once the type is known the header
        // reference can be cast to the whole event.
        switch (e.type) {
        case CLAP_EVENT_NOTE_ON: {
            const auto& note = reinterpret_cast<const clap_event_note_t&>(e);
            if (const auto key = adapter::midi_key(note.key))
                core.push_event(Event::note_on(e.time, *key, adapter::to_7bit(note.velocity)));
            return;
        }
        case CLAP_EVENT_NOTE_OFF: {
            const auto& note = reinterpret_cast<const clap_event_note_t&>(e);
            if (const auto key = adapter::midi_key(note.key)) core.push_event(Event::note_off(e.time, *key));
            return;
        }
        case CLAP_EVENT_NOTE_EXPRESSION: {
            const auto& x = reinterpret_cast<const clap_event_note_expression_t&>(e);
            if (x.expression_id != CLAP_NOTE_EXPRESSION_PRESSURE) return;
            // Pressure on one key becomes PolyPressure; key -1, CLAP's wildcard, becomes
            // ChannelPressure. The finite test is needed because clamp lets NaN through; a value
            // of 1.5 ends as 1.0.
            if (const auto key = adapter::midi_key(x.key))
                core.push_event(Event::with_bytes(e.time, EventType::PolyPressure, *key, adapter::to_7bit(x.value)));
            else if (x.key == -1 && std::isfinite(x.value))
                core.push_event(Event::with_value(e.time, EventType::ChannelPressure,
                                                  static_cast<float>(std::clamp(x.value, 0.0, 1.0))));
            return;
        }
        case CLAP_EVENT_PARAM_VALUE: {
            const auto& v = reinterpret_cast<const clap_event_param_value_t&>(e);
            qor::Parameter* param = parameter_of(v.cookie, v.param_id);
            // The hook runs only when automate answers true; the variant with an editor uses it to
            // mark the id for its window.
            if (param && shared_.automate(*param, v.value)) parameter_changed(param->id);
            return;
        }
        case CLAP_EVENT_PARAM_MOD: {
            const auto& m = reinterpret_cast<const clap_event_param_mod_t&>(e);
            if (qor::Parameter* param = parameter_of(m.cookie, m.param_id)) shared_.modulate(*param, m.amount);
            return;
        }
        case CLAP_EVENT_MIDI: read_midi(e.time, reinterpret_cast<const clap_event_midi_t&>(e).data); return;
        default: return;
        }
    }

    void read_midi(std::uint32_t time, const std::uint8_t* data) {
        using qor::Event;
        using qor::EventType;
        constexpr float kOver127 = 0.007874016f;
        const std::uint8_t status = data[0];
        // Only channel messages pass: a byte below 0x80 is no status byte, and system messages
        // start at 0xF0.
        if (status < 0x80 || status >= 0xF0) return;
        const std::uint8_t d1 = data[1] & 0x7F;
        const std::uint8_t d2 = data[2] & 0x7F;
        // The low four bits hold the channel, which is dropped: 0x93 is handled like 0x90.
        switch (status & 0xF0) {
        case 0x80: core.push_event(Event::note_off(time, d1)); break;
        // In MIDI a note-on with velocity 0 stands for a note-off.
        case 0x90: core.push_event(d2 == 0 ? Event::note_off(time, d1) : Event::note_on(time, d1, d2)); break;
        case 0xA0: core.push_event(Event::with_bytes(time, EventType::PolyPressure, d1, d2)); break;
        case 0xB0:
            // The wheel is scaled from 0..127 to about 0..1, while the sustain pedal is a switch
            // that counts as down from 64 on.
            if (d1 == 1) core.push_event(Event::with_value(time, EventType::ModWheel, d2 * kOver127));
            else if (d1 == 64) core.push_event(Event::with_flag(time, EventType::Sustain, d2 > 63));
            else if (d1 == 123 || d1 == 126) core.push_event(Event::with_bytes(time, EventType::AllNotesOff, 0));
            break;
        case 0xD0: core.push_event(Event::with_value(time, EventType::ChannelPressure, d1 * kOver127)); break;
        case 0xE0:
            // Two 7-bit halves, the low one first, make 0 to 16383. Dividing by 8192 and taking
            // away 1 puts the centre at 0: bytes 0 and 64 give 8192, then 1 - 1 = 0. The lowest
            // value gives -1, the highest just under 1.
            core.push_event(Event::with_value(time, EventType::PitchBend,
                                              static_cast<float>(d1 + d2 * 128) * 0x1p-13f - 1.0f));
            break;
        default: break;
        }
    }

    void read_transport(const clap_event_transport_t* t) {
        qor::TransportInfo& info = shared_.transport;
        // Reset first, so that a field whose flag is not set, or a block without transport, shows
        // the default and not an earlier block's value.
        info = {};
        if (!t) return;
        info.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        if (t->flags & CLAP_TRANSPORT_HAS_TEMPO) adapter::set_tempo(info, t->tempo);
        if (t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) {
            // CLAP stores seconds as fixed point with 31 fraction bits: 2^32 means 2 s, which at
            // 48000 Hz is sample 96000.
            const double samples = sample_rate_ * (static_cast<double>(t->song_pos_seconds) * 0x1p-31);
            // Converting a double that does not fit the integer type is undefined behaviour, so a
            // negative or too large position becomes 0.
            info.position_samples = samples > 0.0 && samples < 4294967295.0 ? static_cast<std::uint32_t>(samples) : 0;
        }
        if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
            adapter::set_beat_position(info, static_cast<double>(t->song_pos_beats) * 0x1p-31);
    }

    // Tells the host the values of the parameters the editor changed, as
    // edits it may record. Values a state load changed are not among them:
    // the host rescans those (values_changed).
    void write_edited_values(const clap_output_events_t* out) {
        if (!out || !out->try_push) return;
        shared_.for_each_edited_parameter([out](const qor::Parameter& param) {
            clap_event_param_value_t e{};
            // Time 0 puts the edit at the start of the block, and the live flag marks it as a
            // user's action, not as played-back automation.
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_IS_LIVE};
            e.param_id = param.id;
            // The host finds the parameter by id alone. The -1 fields are wildcards: the value
            // belongs to no single note, port, channel or key.
            e.cookie = nullptr;
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = param.get();
            out->try_push(out, &e.header);
        });
    }

    // ---- extensions

    static std::uint32_t audio_ports_count(const clap_plugin_t*, bool is_input) { return is_input ? 0 : 1; }
    static bool audio_ports_get(const clap_plugin_t*, std::uint32_t index, bool is_input, clap_audio_port_info_t* info) {
        if (index != 0 || is_input || !info) return false;
        info->id = 0;
        copy_text(info->name, sizeof info->name, "Main");
        // The 64-bit flag matches run, which renders to data64 when there are no 32-bit buffers.
        info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
        info->channel_count = 2;
        info->port_type = CLAP_PORT_STEREO;
        info->in_place_pair = CLAP_INVALID_ID;
        return true;
    }

    static std::uint32_t note_ports_count(const clap_plugin_t*, bool is_input) { return is_input ? 1 : 0; }
    static bool note_ports_get(const clap_plugin_t*, std::uint32_t index, bool is_input, clap_note_port_info_t* info) {
        if (index != 0 || !is_input || !info) return false;
        info->id = 0;
        // These match read_event, which takes CLAP's own note events and passes raw MIDI on to
        // read_midi.
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        copy_text(info->name, sizeof info->name, "Main");
        return true;
    }

    // The sound has no latency.
    static std::uint32_t latency_get(const clap_plugin_t*) { return 0; }

    static std::uint32_t params_count(const clap_plugin_t* p) {
        return static_cast<std::uint32_t>(from(p).core.parameters().size());
    }
    static bool params_get_info(const clap_plugin_t* p, std::uint32_t index, clap_param_info_t* info) {
        const auto params = from(p).core.parameters();
        if (index >= params.size() || !info) return false;
        const qor::Parameter& param = *params[index];
        info->id = param.id;
        // Modulation is offered only where the sound follows value + mod.
        info->flags = (param.step_kind == 1 || param.step_kind == 2 ? std::uint32_t{CLAP_PARAM_IS_STEPPED} : 0u) |
                      (param.automatable ? std::uint32_t{CLAP_PARAM_IS_AUTOMATABLE} : 0u) |
                      (param.automatable && param.modulatable ? std::uint32_t{CLAP_PARAM_IS_MODULATABLE} : 0u);
        // Comes back as the cookie of parameter events, where parameter_of casts it to a non-const
        // Parameter*, hence the const_cast.
        info->cookie = const_cast<qor::Parameter*>(&param);
        copy_text(info->name, sizeof info->name, param.name);
        copy_text(info->module, sizeof info->module, "");
        info->min_value = param.min;
        info->max_value = param.max;
        info->default_value = param.default_value;
        return true;
    }
    static bool params_get_value(const clap_plugin_t* p, clap_id id, double* value) {
        const qor::Parameter* param = from(p).shared_.find(id);
        if (!param || !value) return false;
        *value = param->get();
        return true;
    }
    static bool params_value_to_text(const clap_plugin_t* p, clap_id id, double value, char* display, std::uint32_t size) {
        const qor::Parameter* param = from(p).shared_.find(id);
        if (!param || !display || size == 0) return false;
        return adapter::guarded(false, [&] {
            const std::string text = param->text(param->to_display(static_cast<float>(value)), true);
            // The terminating zero has to fit too, and a text that is too long is refused, not
            // cut: 8 characters need a size of 9.
            if (text.size() + 1 > size) return false;
            std::memcpy(display, text.c_str(), text.size() + 1);
            return true;
        });
    }
    static bool params_text_to_value(const clap_plugin_t* p, clap_id id, const char* display, double* value) {
        const qor::Parameter* param = from(p).shared_.find(id);
        if (!param || !display || !value) return false;
        float internal = 0.0f;
        if (!param->value_from_text(display, std::strlen(display), internal)) return false;
        *value = internal;
        return true;
    }
    static void params_flush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        Plugin& self = from(p);
        adapter::guarded([&] {
            // Follows the steps of run, with apply_pending in place of rendering. The transport
            // stays as it was, because a flush brings none.
            self.core.clear_events();
            self.read_events(in);
            self.core.apply_pending();
            self.write_edited_values(out);
        });
    }

    static bool state_save(const clap_plugin_t* p, const clap_ostream_t* stream) {
        if (!stream || !stream->write) return false;
        OutputStream out(stream);
        return from(p).shared_.save_state(out);
    }
    static bool state_load(const clap_plugin_t* p, const clap_istream_t* stream) {
        if (!stream || !stream->read) return false;
        Plugin& self = from(p);
        InputStream in(stream);
        if (!self.shared_.load_state(in)) return false;
        // The host reads the loaded values again; they are not edits to record.
        adapter::guarded([&] {
            // Only a successful load gets here. The editor is refreshed from the new values first,
            // then the host is asked to read them.
            self.state_loaded();
            self.values_changed();
        });
        return true;
    }

    static void copy_text(char* out, std::size_t size, const char* text) {
        // A longer text is cut: 300 bytes for a field of 256 leave 255 and the terminator. size
        // must be at least 1, or size - 1 would wrap around.
        std::size_t n = std::strlen(text);
        if (n >= size) n = size - 1;
        std::memcpy(out, text, n);
        out[n] = '\0';
    }

    static constexpr clap_plugin_audio_ports_t kAudioPorts{audio_ports_count, audio_ports_get};
    static constexpr clap_plugin_note_ports_t kNotePorts{note_ports_count, note_ports_get};
    static constexpr clap_plugin_latency_t kLatency{latency_get};
    static constexpr clap_plugin_params_t kParams{params_count,         params_get_info,      params_get_value,
                                                  params_value_to_text, params_text_to_value, params_flush};
    static constexpr clap_plugin_state_t kState{state_save, state_load};

    adapter::AdapterCore<P> shared_{core};
    const clap_host_t* host_;
    const clap_host_params_t* host_params_ = nullptr;
    const clap_host_state_t* host_state_ = nullptr;
    std::int32_t sample_rate_ = 0;
    // Atomic because CLAP starts and stops processing on the audio thread, while parameter_edited
    // may read the flag on another.
    std::atomic<bool> processing_{false};
};

// The variant a host gets. For a core without an editor it adds nothing;
// framework/clap/clap_plugin_with_editor.h gives a core with one "clap.gui".
template <adapter::AdaptablePlugin P>
class PluginWithEditor : public Plugin<P> {
public:
    using Plugin<P>::Plugin;
};

} // namespace qor::clap

#include "framework/clap/clap_plugin_with_editor.h"
