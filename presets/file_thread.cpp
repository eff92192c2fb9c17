// The database's file thread: appends pending operations, rescans the
// presets folder and notifies the listeners.
#include <algorithm>
#include <chrono>

#include "files/log.h"
#include "files/replace_file.h"
#include "presets/database.h"
#include "presets/preset_index_format.h"
#include "presets/preset_locations.h"
#include "presets/preset_scan.h"

namespace Morvane {

namespace {

// After a failed write or scan the thread pauses before the next attempt,
// longer after each failure in a row, so a broken library never spins.
constexpr auto kFirstRetryPause = std::chrono::milliseconds(50);
constexpr auto kLongestRetryPause = std::chrono::milliseconds(2000);
// While the database is being destroyed, operations that still cannot be
// written after this many attempts are dropped so the host is not held up.
constexpr int kAttemptsWhileQuitting = 10;

// Another process held presets.db: worth waiting for, not a broken library.
bool is_busy(const std::exception& e) {
    const auto* io = dynamic_cast<const brisk::IOError*>(&e);
    return io && io->is_sharing_violation();
}

} // namespace

void Database::file_thread_main() {
    Lock lock(lock_);
    int failures = 0;
    for (;;) {
        bool ok = true;
        if (!pending_ops_.empty()) {
            ok = write_pending(lock);
            // Other editors of this process show what was saved once it is on disk.
            if (ok) tell_listeners(lock, "Error notifying preset listeners: ");
        } else if (rescan_requested_) {
            ok = rescan(lock);
        } else if (quit_) {
            return;
        } else {
            wake_.wait(lock);
            brisk::log_progress("Notify file thread\n");
            continue;
        }
        progress_.notify_all();
        if (ok) {
            failures = 0;
            continue;
        }
        ++failures;
        if (quit_ && pending_ops_.empty() && !rescan_requested_) continue;   // nothing left to retry
        if (quit_ && failures >= kAttemptsWhileQuitting && !pending_ops_.empty()) {
            brisk::log_error("Dropping " + std::to_string(pending_ops_.size()) +
                             " ops that could not be written to presets.db\n");
            pending_ops_.clear();
            failures = 0;
            progress_.notify_all();
            continue;
        }
        const auto pause = quit_ ? kFirstRetryPause
                                 : std::min<std::chrono::milliseconds>(
                                       kLongestRetryPause, kFirstRetryPause * (1 << std::min(failures - 1, 6)));
        wake_.wait_for(lock, pause);
    }
}

bool Database::write_pending(Lock& lock) {
    try {
        update_db_file(lock);
        return true;
    } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        brisk::log_error("Error writing presets.db: " + std::string(e.what()) + "\n");
        ++write_failures_;
        last_write_error_ = e.what();
        last_write_busy_ = is_busy(e);
        return false;
    }
}

bool Database::rescan(Lock& lock) {
    rescan_requested_ = false;   // a request made while this scan runs asks for another one
    scanning_ = true;
    lock.unlock();
    try {
        // presets.db stays held from before the listing until the snapshot
        // is written, so no other process appends in between unseen.
        brisk::File file = open_index_file(brisk::OpenMode::ReadWriteCreate);
        // Snapshots are only written under this lock: any left beside the
        // file belong to a process that died writing one.
        brisk::remove_leftovers(presets_db_path());
        const IndexFileContents held = parse_index_file(file.read_to_end(kMaxIndexFileBytes + 1));
        ScanResult found = scan_presets_folder(presets_folder());
        std::uint32_t revision = held.revision;
        // A file that already holds what the folder holds stays untouched
        // (bytes and time stamp): every instance a host creates scans, and
        // the user's files change only when the library did.
        if (held.clean() && held.presets == found.presets) {
            brisk::log_progress("presets.db matches the presets folder\n");
        } else {
            {
                std::lock_guard guard(lock_);
                // One above the file's revision, so the revision in the file never goes down.
                const std::uint32_t written = revision_ - static_cast<std::uint32_t>(pending_ops_.size());
                revision = std::max(written, held.revision) + 1;
            }
            replace_index_file(file, revision, found.presets);
        }
        file.close();

        lock.lock();
        presets_ = std::move(found.presets);
        scan_skips_ = std::move(found.skipped);
        // Operations added during the scan are still to be appended.
        for (const Op& op : pending_ops_) apply_op(presets_, op);
        revision_ = revision + static_cast<std::uint32_t>(pending_ops_.size());
    } catch (const std::exception& e) {
        if (!lock.owns_lock()) lock.lock();
        brisk::log_error("Error scanning presets folder: " + std::string(e.what()) + "\n");
        scanning_ = false;
        ++scan_attempts_;
        last_scan_error_ = e.what();
        last_scan_busy_ = is_busy(e);
        // Once the database is going away a failing scan is not tried again.
        if (!quit_) rescan_requested_ = true;
        return false;
    }

    brisk::log_progress("Presets updated from filesystem\n");
    tell_listeners(lock, "Error scanning presets folder: ");
    // Counted once the listeners have run, so a waiter sees their effects.
    scanning_ = false;
    ++scan_attempts_;
    last_scan_error_.clear();
    return true;
}

void Database::tell_listeners(Lock& lock, const char* failure) {
    try {
        notify_listeners(lock);
    } catch (const std::exception& e) {   // skips the remaining listeners
        brisk::log_error(failure + std::string(e.what()) + "\n");
    }
}

void Database::notify_listeners(Lock& lock) {
    const auto listeners = listeners_;
    notifying_ = true;
    lock.unlock();
    auto finish = [&] {
        lock.lock();
        notifying_ = false;
        progress_.notify_all();
    };
    try {
        for (const auto& [id, listener] : listeners) {
            bool registered = false;
            {
                std::lock_guard guard(lock_);
                registered = std::any_of(listeners_.begin(), listeners_.end(),
                                         [id = id](const auto& l) { return l.first == id; });
            }
            if (registered) listener->presets_changed();
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace Morvane
