#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/file.h"
#include "presets/folder_map.h"
#include "presets/preset_scan.h"

namespace Morvane {

// The in-memory index of the preset library, backed by the journal file
// presets.db that every process using the library shares. After
// construction only the file thread touches presets.db; it appends the
// operations add_preset queues, rescans the presets folder on request and
// tells the listeners after every completed scan and every successful
// append.
//
// Several processes keep presets.db in step without losing each other's
// entries: every read-modify-write of the file (append, compaction, scan
// snapshot) happens while this process holds the file's exclusive lock, and
// every write starts from what the file holds, never from this process's
// memory: operations are appended to the file as it is, and the index in
// memory becomes the file's content plus what is still pending. A file that
// cannot be appended to (missing, damaged, cut off) is rebuilt from a scan
// of the folder. A scan lists the folder only once it holds the lock. Since
// a preset file is written before it is added, an entry another process
// appended earlier is found by the listing, and one appended later lands on
// top of the snapshot.
//
// Snapshots replace the file whole (a new file renamed over it), and appends
// go to the end of a file that reads cleanly to its last byte, so a process
// killed at any moment leaves a file whose every complete record stands.
class Database {
public:
    class IListener {
    public:
        virtual void presets_changed() = 0;   // runs on the file thread
        virtual ~IListener() = default;
    };

    // The process's database: made by the first caller, shared until the
    // last holder lets go; the next caller then gets a fresh one.
    static std::shared_ptr<Database> shared();

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Indexes a preset that was just saved. "INIT", names longer than the
    // scan takes and names the index cannot hold are left out.
    void add_preset(const std::string& folder, const std::string& name);
    // Takes back an add_preset whose operation has not reached presets.db
    // (waiting for a write in progress): true when taken back, false when it
    // is in the file already or was never queued.
    bool withdraw_preset(const std::string& folder, const std::string& name);
    // Asks the file thread for a full scan of the presets folder.
    void rescan_filesystem();

    // Ids start at 1 and are unique in the process.
    std::int32_t add_listener(IListener& listener);
    // Once this returns the listener is not called again, even when a
    // notification is running on the file thread (this waits for it), unless
    // it is called from inside that notification.
    void remove_listener(std::int32_t id);

    // Readers hold lock() while they read presets(), revision() or scan_skips().
    std::mutex& lock() { return lock_; }
    const FolderMap& presets() const { return presets_; }
    std::uint32_t revision() const { return revision_; }
    // What the last completed scan left out, and why.
    const std::vector<ScanSkip>& scan_skips() const { return scan_skips_; }

    // For callers that need the file thread to have caught up (tools, tests).
    // Attempts that failed only because another process held presets.db are
    // waited out until patience runs out. Empty text on success, else the
    // last failure's text.
    //
    // Waits for the end of the next scan (the one running or requested);
    // returns at once with the last result when none is.
    std::string wait_for_scan(std::chrono::milliseconds patience = kPatience);
    // Waits until every operation added so far is in presets.db and the
    // listeners have been told.
    std::string wait_until_written(std::chrono::milliseconds patience = kPatience);
    static constexpr std::chrono::milliseconds kPatience{30000};

private:
    using Lock = std::unique_lock<std::mutex>;

    void load();
    brisk::File open_index_file(brisk::OpenMode mode) const;
    static void replace_index_file(brisk::File& held, std::uint32_t revision, const FolderMap& presets);
    // Called and returning with lock held: writes pending_ops_ into presets.db
    // on top of what the file holds.
    void update_db_file(Lock& lock);
    void write_ops(const std::vector<Op>& ops, std::uint32_t revision);

    // File thread (file_thread.cpp).
    void file_thread_main();
    bool write_pending(Lock& lock);
    bool rescan(Lock& lock);
    void notify_listeners(Lock& lock);
    // The same, reporting a listener's failure with the failure text in front.
    void tell_listeners(Lock& lock, const char* failure);

    mutable std::mutex lock_;
    FolderMap presets_;
    std::vector<Op> pending_ops_;
    bool quit_ = false;
    bool rescan_requested_ = true;
    std::condition_variable wake_;
    std::uint32_t revision_ = 0;
    std::vector<std::pair<std::int32_t, IListener*>> listeners_;

    // Progress of the file thread, for waiters and remove_listener.
    std::condition_variable progress_;
    bool writing_ = false;
    bool scanning_ = false;
    bool notifying_ = false;
    std::uint64_t scan_attempts_ = 0;
    std::vector<ScanSkip> scan_skips_;
    std::string last_scan_error_;
    bool last_scan_busy_ = false;
    std::uint64_t write_failures_ = 0;
    std::string last_write_error_;
    bool last_write_busy_ = false;

    std::thread file_thread_;
    bool registered_ = false;   // the instance shared() hands out
};

} // namespace Morvane
