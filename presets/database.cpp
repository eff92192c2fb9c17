#include "presets/database.h"
#include "text/path_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "files/create_directories.h"
#include "files/log.h"
#include "files/replace_file.h"
#include "platform/system_error.h"
#include "presets/index_names.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets/preset_scan.h"

namespace Morvane {

namespace {

// A longer journal is rewritten as a snapshot when it is loaded or written.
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

// Opens presets.db, waiting a little while another handle holds it.
// Returns 0 or the system's error code.
int try_open_index_file(brisk::File& file, brisk::OpenMode mode) {
    for (int attempt = 1;; ++attempt) {
        const int code = file.try_open(presets_db_path(), mode);
        if (code == 0 || !platform::is_sharing_violation(code) || attempt == kBusyAttempts) return code;
        std::this_thread::sleep_for(kBusyPause);
    }
}

// presets.db as the open handle holds it; a file too large to be an index
// is not read whole.
IndexFileContents read_index(brisk::File& file) {
    file.seek(0, brisk::SeekOrigin::Start);
    return parse_index_file(file.read_to_end(kMaxIndexFileBytes + 1));
}

} // namespace

// A new snapshot in place of presets.db, while the caller holds it. A new
// file is renamed over the old one, so that no moment leaves a half-written
// snapshot; other processes notice the replacement when they take their
// lock. Windows renames over no file that is open, so there the held file
// is rewritten instead: emptied first, so that a write cut short leaves a
// file that reads as cut off and is rebuilt from the folder, never a mix of
// two snapshots.
void Database::replace_index_file(brisk::File& held, std::uint32_t revision, const FolderMap& presets) {
#ifdef _WIN32
    const std::vector<std::uint8_t> bytes = encode_snapshot(revision, presets);
    held.truncate(0);
    held.seek(0, brisk::SeekOrigin::Start);
    held.write_all(bytes.data(), bytes.size());
    held.sync();
#else
    (void)held;
    brisk::replace_file(presets_db_path(), encode_snapshot(revision, presets));
#endif
}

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
    if (folder.size() > kMaxFolderNameBytes || name.size() > kMaxPresetNameBytes || !is_index_folder(folder) ||
        !is_index_preset_name(name)) {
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

bool Database::withdraw_preset(const std::string& folder, const std::string& name) {
    Lock lock(lock_);
    // A batch being written is back in pending_ops_ if its write failed.
    progress_.wait(lock, [this] { return !writing_; });
    const Op op{Op::kAdd, folder, name};
    const auto it = std::find(pending_ops_.begin(), pending_ops_.end(), op);
    if (it == pending_ops_.end()) return false;
    pending_ops_.erase(it);
    if (const auto entry = presets_.find(folder); entry != presets_.end()) entry->second.erase(name);
    --revision_;
    progress_.notify_all();
    return true;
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
    // The listeners hear of an append right after it, under the same hold of lock_.
    auto written = [this] { return pending_ops_.empty() && !writing_ && !notifying_; };
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const std::uint64_t failures = write_failures_;
        const bool ended = progress_.wait_until(
            lock, deadline, [&] { return written() || write_failures_ > failures; });
        if (written()) return {};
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
    brisk::log_progress("Open DB at " + brisk::quoted(brisk::utf8_of(presets_db_path())) + "\n");
    // Opened for writing as well, so a compaction happens under the same
    // hold of the file; a file this user may only read is still read.
    brisk::File file;
    bool writable = true;
    int code = try_open_index_file(file, brisk::OpenMode::ReadWrite);
    if (platform::is_access_denied(code)) {
        writable = false;
        code = try_open_index_file(file, brisk::OpenMode::Read);
    }
    // No index yet is every new library's first start: the scan writes one.
    if (platform::is_not_found(code)) return;
    if (code != 0) throw brisk::IOError(code);

    const std::vector<std::uint8_t> bytes = file.read_to_end(kMaxIndexFileBytes + 1);
    if (bytes.size() < 4) return;
    {
        std::lock_guard guard(lock_);
        if (!pending_ops_.empty()) {
            brisk::log_error("ERROR: Cannot read presets.db while ops are pending\n");
            return;
        }
    }
    IndexFileContents contents = parse_index_file(bytes);
    brisk::log_progress("Loading presets.db at revision " + std::to_string(contents.revision) + "\n");
    if (const std::string damage = describe_damage(contents); !damage.empty()) brisk::log_error(damage);
    // A damaged file is not rewritten here: the scan that follows rebuilds it.
    if (!contents.usable()) return;
    if (contents.clean() && contents.op_count > kMaxJournalOps) {
        brisk::log_progress(std::to_string(contents.op_count) +
                            " ops detected in presets.db => overwriting by snapshot\n");
        if (writable) {
            // A compaction that fails leaves a journal that is still good to use.
            try {
                replace_index_file(file, contents.revision, contents.presets);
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

void Database::update_db_file(Lock& lock) {
    std::vector<Op> ops = std::move(pending_ops_);
    pending_ops_.clear();
    const std::uint32_t revision = revision_;
    writing_ = true;
    lock.unlock();
    try {
        write_ops(ops, revision);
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
}

// Every write starts from the file as it is: this process's memory only
// contributes the batch. revision is this process's revision with the batch
// applied, so revision - ops.size() is what it last saw in the file.
void Database::write_ops(const std::vector<Op>& ops, std::uint32_t revision) {
    brisk::File file = open_index_file(brisk::OpenMode::ReadWriteCreate);
    const IndexFileContents held = read_index(file);
    const auto n = static_cast<std::uint32_t>(ops.size());
    FolderMap merged;
    std::uint32_t written = 0;

    if (held.clean()) {
        if (held.revision != revision - n) brisk::log_progress("presets.db was updated externally, merging\n");
        merged = held.presets;
        for (const Op& op : ops) apply_op(merged, op);
        written = held.revision + n;
        if (held.op_count + ops.size() <= kMaxJournalOps) {
            std::vector<std::uint8_t> records;
            for (const Op& op : ops) append_op_record(records, op);
            brisk::log_progress("Updating presets.db with " + std::to_string(ops.size()) + " ops\n");
            file.seek(0, brisk::SeekOrigin::End);
            try {
                // Records first, then the revision: a process killed in
                // between leaves records that stand under the old revision.
                file.write_all(records.data(), records.size());
                file.seek(0, brisk::SeekOrigin::Start);
                write_u32(file, written);
                file.sync();
            } catch (const brisk::IOError&) {
                // Put the file back as it was, so no half record is ever read.
                try {
                    file.truncate(held.end);
                    file.seek(0, brisk::SeekOrigin::Start);
                    write_u32(file, held.revision);
                } catch (const brisk::IOError&) {
                }
                throw;
            }
        } else {
            brisk::log_progress(std::to_string(held.op_count + ops.size()) +
                                " ops in presets.db => overwriting by snapshot\n");
            replace_index_file(file, written, merged);
        }
    } else {
        // Missing, empty, damaged or cut off: what the folder holds is the
        // truth, not what this process happens to remember.
        if (const std::string damage = describe_damage(held); !damage.empty()) brisk::log_error(damage);
        brisk::log_error("presets.db cannot be appended to => rebuilding it from the presets folder\n");
        try {
            ScanResult scan = scan_presets_folder(presets_folder());
            merged = std::move(scan.presets);
            std::lock_guard guard(lock_);
            scan_skips_ = std::move(scan.skipped);
        } catch (const std::filesystem::filesystem_error& e) {
            // Without a listing, keep every record the file still holds; a
            // file that cannot be read at all stays until a scan can replace it.
            brisk::log_error("Error scanning presets folder: " + std::string(e.what()) + "\n");
            if (!held.usable() && held.status != IndexFileContents::Status::NoRevision) throw;
            if (held.usable()) merged = held.presets;
        }
        for (const Op& op : ops) apply_op(merged, op);
        written = std::max(held.revision, revision) + 1;
        replace_index_file(file, written, merged);
    }
    file.close();

    std::lock_guard guard(lock_);
    // Operations added meanwhile are still to be written.
    presets_ = std::move(merged);
    for (const Op& op : pending_ops_) apply_op(presets_, op);
    revision_ = written + static_cast<std::uint32_t>(pending_ops_.size());
}

} // namespace Morvane
