/*
 * Writes the plug-in's initial state to a file and prints such a file as text. Both go through the
 * same chunk type, so preset_show can open what preset_init wrote. File errors are reported on err
 * and return kFailed.
 */
#include "tools/preset_commands.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>

#include "core/plugin.h"
#include "framework/chunk/chunk_format.h"
#include "framework/chunk/chunk_reader.h"
#include "framework/chunk/chunk_writer.h"

namespace morvane_tool {

namespace {

// The tool runs the plug-in core without a host.
class NoHost final : public qor::IHost {
public:
    // These calls need no answer here, as nobody listens.
    void latency_changed(std::int32_t) override {}
    void parameter_edited(qor::Parameter&) override {}
    qor::TransportInfo transport() override { return {}; }
    void parameter_touched(std::uint32_t) override {}
    void mark_dirty() override {}
};

} // namespace

int preset_init(const std::string& path, std::ostream&, std::ostream& err) {
    NoHost host;
    auto plugin = std::make_unique<Morvane::Plugin>(host);
    std::vector<std::uint8_t> bytes;
    {
        // The block ends the writer and its stream before bytes is used. The file is opened only
        // once the whole chunk is in memory.
        qor::VectorOutputStream stream(bytes);
        qor::chunk::ChunkWriter writer(stream, qor::chunk::kStateChunkType);
        writer.write_object(plugin->init_state);
    }
    try {
        qor::FileOutputStream file(path);
        file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (const platform::FileError& e) {
        err << "morvane: \"" << path << "\": " << e.what() << '\n';
        return kFailed;
    }
    return kOk;
}

int preset_show(const std::string& path, std::ostream& out, std::ostream& err) {
    qor::StateMap state;
    try {
        qor::FileInputStream file(path);
        qor::chunk::ChunkReader reader(file);
        reader.open(qor::chunk::kStateChunkType);
        // An object that cannot be read is reported like any other malformed chunk.
        if (!reader.read_object(state)) throw qor::chunk::FormatError();
    } catch (const platform::FileError& e) {
        err << "morvane: \"" << path << "\": " << e.what() << '\n';
        return kFailed;
    } catch (const qor::chunk::FormatError& e) {
        err << e.what() << '\n';
        return kFailed;
    }

    // Collected first and written to out in one piece, after the file has been read in full.
    std::ostringstream text;
    text << "version " << state.version << '\n';
    char number[64];
    for (const auto& [k, v] : state.values) {
        // Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001.
        std::snprintf(number, sizeof number, "%.9g", static_cast<double>(v));
        text << k << '\t' << number << '\n';
    }
    text << "blob " << state.blob.size() << " bytes\n";
    out << text.str();
    return kOk;
}

} // namespace morvane_tool
