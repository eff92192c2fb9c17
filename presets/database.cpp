#include "presets/database.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/system_error.h"
#include "presets/brisk/create_directories.h"
#include "presets/brisk/log.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets/preset_scan.h"

namespace Morvane {

namespace {

// A longer journal is rewritten as a snapshot when it is loaded.
constexpr std::size_t kMaxJournalOps = 10;
// Other processes hold presets.db only for a moment: a busy file is tried
// again this many times before the open fails.
constexpr int kBusyAttempts = 40;
constexpr auto kBusyPause = std::chrono::milliseconds(5);

std::atomic<std::int32_t> last_listener_id{0};   // shared by every Database of the process

struct Registry {
    std::mutex mutex;
    std::condition_variable gone;
    std::weak_ptr<Database> current;
    bool alive = false;   // the shared instance exists (possibly still being destroyed)
};

Registry& registry() {
    static Registry r;
    return r;
}

void write_u32(brisk::File& file, std::uint32_t v) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    file.write_all(bytes, 4);
}

// Reports a parsed presets.db the way a load does; false when its content
// must be discarded.
bool accept(const IndexFileContents& contents) {
    using Status = IndexFileContents::Status;
    if (contents.status == Status::NoRevision) return false;
    brisk::log_progress("Loading presets.db at revision " + std::to_string(contents.revision) + "\n");
    switch (contents.status) {
    case Status::Complete: return true;
    case Status::UnknownOpcode: brisk::log_error("Unknown opcode " + std::to_string(contents.bad_value) + "\n"); break;
    case Status::StringTooLong:
        brisk::log_error("String of " + std::to_string(contents.bad_value) + " bytes in presets.db\n");
        break;
    case Status::NoRevision: break;
    }
    return false;
}

// Opens presets.db, waiting a little while another handle holds it.
// Returns 0 or the system's error code.
int try_open_index_file(brisk::File& file, brisk::OpenMode mode) {
    for (int attempt = 1;; ++attempt) {
        const int code = file.try_open(presets_db_path(), mode);
        if (code == 0 || !platform::is_sharing_violation(code) || attempt == kBusyAttempts) return code;
        std::this_thread::sleep_for(kBusyPause);
    }
}

} // namespace

std::shared_ptr<Database> Database::shared() {
    Registry& r = registry();
    std::unique_lock guard(r.mutex);
    if (auto db = r.current.lock()) return db;
    // The last one may still be finishing on another thread; one at a time.
    r.gone.wait(guard, [&] { return !r.alive; });
    auto db = std::make_shared<Database>();
    db->registered_ = true;
    r.alive = true;
    r.current = db;
    return db;
}

Database::Database() {
    brisk::create_directories(presets_folder());
    brisk::log_progress("New Database\n");
    try {
        load();
    } catch (const brisk::IOError& e) {
        brisk::log_error("Error reading DB file: " + std::string(e.what()) + "\n");
    }
    brisk::log_progress("Finished reading presets.db. Revision is now " + std::to_string(revision_) + "\n");
    file_thread_ = std::thread([this] { file_thread_main(); });
}

Database::~Database() {
    brisk::log_progress("Quitting\n");
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (file_thread_.joinable()) file_thread_.join();
    if (registered_) {
        Registry& r = registry();
        std::lock_guard guard(r.mutex);
        r.alive = false;
        r.gone.notify_all();
    }
}

void Database::add_preset(const std::string& folder, const std::string& name) {
    if (name == "INIT") return;
    // presets.db holds strings of at most 256 bytes; keep to what the scan takes.
    if (folder.size() > kMaxFolderNameBytes || name.size() > kMaxPresetNameBytes) {
        brisk::log_error("Skipping " + folder + " - " + name + "\n");
        return;
    }
    brisk::log_progress("Adding " + folder + " - " + name + "\n");
    {
        std::lock_guard guard(lock_);
        if (!presets_[folder].insert(name).second) return;
        ++revision_;
        pending_ops_.push_back({Op::kAdd, folder, name});
    }
    wake_.notify_all();
}

void Database::rescan_filesystem() {
    brisk::log_progress("Database::rescan_filesystem()\n");
    {
        std::lock_guard guard(lock_);
        rescan_requested_ = true;
    }
    wake_.notify_all();
}

std::int32_t Database::add_listener(IListener& listener) {
    std::lock_guard guard(lock_);
    const std::int32_t id = ++last_listener_id;
    listeners_.emplace_back(id, &listener);
    return id;
}

void Database::remove_listener(std::int32_t id) {
    Lock lock(lock_);
    const auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l.first == id; });
    if (it != listeners_.end()) listeners_.erase(it);
    // A notification in progress may be about to call it; wait for the end
    // of that notification unless this call comes from inside it.
    if (std::this_thread::get_id() != file_thread_.get_id()) progress_.wait(lock, [this] { return !notifying_; });
}

std::string Database::wait_for_scan(std::chrono::milliseconds patience) {
    Lock lock(lock_);
    if (!rescan_requested_ && !scanning_) return last_scan_error_;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::uint64_t before = scan_attempts_;
        if (!progress_.wait_until(lock, deadline, [&] { return scan_attempts_ > before; }))
            return last_scan_error_.empty() ? "timed out waiting for the scan" : last_scan_error_;
        if (last_scan_error_.empty() || !last_scan_busy_) return last_scan_error_;
    }
}

std::string Database::wait_until_written(std::chrono::milliseconds patience) {
    Lock lock(lock_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::uint64_t failures = write_failures_;
        const bool ended = progress_.wait_until(
            lock, deadline, [&] { return (pending_ops_.empty() && !writing_) || write_failures_ > failures; });
        if (pending_ops_.empty() && !writing_) return {};
        if (!ended) return last_write_error_.empty() ? "timed out waiting for presets.db" : last_write_error_;
        if (!last_write_busy_) return last_write_error_;
    }
}

brisk::File Database::open_index_file(brisk::OpenMode mode) const {
    brisk::File file;
    if (const int code = try_open_index_file(file, mode); code != 0) throw brisk::IOError(code);
    return file;
}

void Database::load() {
    brisk::log_progress("Open DB at " + brisk::quoted(presets_db_path().string()) + "\n");
    // Opened for writing as well, so a compaction happens under the same
    // hold of the file; a file this user may only read is still read.
    brisk::File file;
    bool writable = true;
    int code = try_open_index_file(file, brisk::OpenMode::ReadWrite);
    if (code == EACCES || code == EROFS || code == EPERM) {
        writable = false;
        code = try_open_index_file(file, brisk::OpenMode::Read);
    }
    if (code != 0) throw brisk::IOError(code);

    const std::vector<std::uint8_t> bytes = file.read_to_end();
    if (bytes.size() < 4) return;
    {
        std::lock_guard guard(lock_);
        if (!pending_ops_.empty()) {
            brisk::log_error("ERROR: Cannot read presets.db while ops are pending\n");
            return;
        }
    }
    IndexFileContents contents = parse_index_file(bytes);
    if (!accept(contents)) return;
    if (contents.op_count > kMaxJournalOps) {
        brisk::log_progress(std::to_string(contents.op_count) +
                            " ops detected in presets.db => overwriting by snapshot\n");
        if (writable) {
            // A compaction that fails leaves a journal that is still good to use.
            try {
                write_snapshot(file, contents.revision, contents.presets);
            } catch (const brisk::IOError& e) {
                brisk::log_error("Error writing presets.db: " + std::string(e.what()) + "\n");
            }
        }
    }
    file.close();

    std::lock_guard guard(lock_);
    presets_ = std::move(contents.presets);
    revision_ = contents.revision;
    pending_ops_.clear();
}

void Database::write_snapshot(brisk::File& file, std::uint32_t revision, const FolderMap& presets) const {
    const std::vector<std::uint8_t> bytes = encode_snapshot(revision, presets);
    file.seek(0, brisk::SeekOrigin::Start);
    file.truncate(0);
    file.write_all(bytes.data(), bytes.size());
}

// Invariant kept by every write: the revision in presets.db plus the number
// of pending operations equals revision_ once this process has written the
// file, and the revision in the file never goes down. So an append that
// finds the file ahead of this process knows another process wrote it.
bool Database::update_db_file(Lock& lock) {
    std::vector<Op> ops = std::move(pending_ops_);
    pending_ops_.clear();
    const std::uint32_t revision = revision_;
    writing_ = true;
    lock.unlock();
    bool appended = false;
    try {
        appended = write_ops(ops, revision);
    } catch (...) {
        lock.lock();
        // The batch waits for the next attempt, ahead of newer operations.
        pending_ops_.insert(pending_ops_.begin(), std::make_move_iterator(ops.begin()),
                            std::make_move_iterator(ops.end()));
        writing_ = false;
        throw;
    }
    lock.lock();
    writing_ = false;
    return appended;
}

bool Database::write_ops(const std::vector<Op>& ops, std::uint32_t revision) {
    brisk::File file = open_index_file(brisk::OpenMode::ReadWriteCreate);
    std::uint8_t head[4];
    if (!file.read(head, 4).complete) {
        overwrite_with_index(file);
        return false;
    }
    const std::uint32_t file_revision = read_le32(head);
    const std::uint64_t expected = std::uint64_t{file_revision} + ops.size();

    if (expected == revision) {
        file.seek(0, brisk::SeekOrigin::Start);
        write_u32(file, revision);
        brisk::log_progress("Updating presets.db with " + std::to_string(ops.size()) + " ops\n");
        const std::uint64_t end = file.seek(0, brisk::SeekOrigin::End);
        std::vector<std::uint8_t> records;
        for (const Op& op : ops) append_op_record(records, op);
        try {
            file.write_all(records.data(), records.size());
        } catch (const brisk::IOError&) {
            // Put the file back as it was, so no half record is ever read.
            try {
                file.truncate(end);
                file.seek(0, brisk::SeekOrigin::Start);
                write_u32(file, file_revision);
            } catch (const brisk::IOError&) {
            }
            throw;
        }
        return true;
    }
    if (expected < revision) {   // older than this process's view
        overwrite_with_index(file);
        return false;
    }

    brisk::log_progress("presets.db was updated externally, merging\n");
    brisk::log_progress("Open DB at " + brisk::quoted(presets_db_path().string()) + "\n");
    file.seek(0, brisk::SeekOrigin::Start);
    IndexFileContents contents = parse_index_file(file.read_to_end());
    const bool valid = accept(contents);
    // The batch moves the file's revision on as an append would, so a
    // process whose view matched the file's revision sees the change.
    const std::uint32_t snapshot_revision = file_revision + static_cast<std::uint32_t>(ops.size());
    FolderMap snapshot;
    {
        std::lock_guard guard(lock_);
        if (valid) {
            // The file's content plus this batch. Operations added meanwhile
            // stay pending and are appended next.
            for (const Op& op : ops) apply_op(contents.presets, op);
            snapshot = contents.presets;
            presets_ = std::move(contents.presets);
            for (const Op& op : pending_ops_) apply_op(presets_, op);
        } else {
            // A file that cannot be read is replaced by this process's index.
            snapshot = presets_;
        }
        revision_ = snapshot_revision + static_cast<std::uint32_t>(pending_ops_.size());
    }
    brisk::log_error("update_db_file() failed => overwriting presets.db\n");
    write_snapshot(file, snapshot_revision, snapshot);
    return false;
}

void Database::overwrite_with_index(brisk::File& file) {
    FolderMap snapshot;
    std::uint32_t revision = 0;
    {
        std::lock_guard guard(lock_);
        snapshot = presets_;
        revision = revision_ - static_cast<std::uint32_t>(pending_ops_.size());
    }
    brisk::log_error("update_db_file() failed => overwriting presets.db\n");
    write_snapshot(file, revision, snapshot);
}

} // namespace Morvane
