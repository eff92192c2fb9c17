// MidiFile over this tree's own reader, for the build that has no portSMF.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/formats/midi_file.h"
#include "tools/formats/smf_file.h"

namespace morvane_tool {

class MidiFile::Sequence : public SmfFile {
public:
    using SmfFile::SmfFile;
};

MidiFile::MidiFile(const std::string& path) {
    // The path's bytes are taken as UTF-8; passing them as char8_t makes std::filesystem convert
    // them from UTF-8 and not from the platform's narrow encoding.
    std::ifstream in(std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size())),
                     std::ios::binary);
    if (!in) throw MidiError("\"" + path + "\": cannot read the MIDI file");
    read(std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), path);
}

MidiFile::MidiFile(const std::vector<char>& bytes, const std::string& name) { read(bytes, name); }

// Defined here, where Sequence is a complete type, because unique_ptr needs that to delete it.
MidiFile::~MidiFile() = default;

void MidiFile::read(const std::vector<char>& bytes, const std::string& name) {
    // The sequence stays alive after its events are copied, since beat_at and tempo_at query its
    // tempo map.
    seq_ = std::make_unique<Sequence>(bytes, name);
    events_ = seq_->events();
}

double MidiFile::beat_at(double seconds) const { return seq_->beat_at(seconds); }

double MidiFile::tempo_at(double seconds) const { return seq_->tempo_at(seconds); }

} // namespace morvane_tool
