#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

// The entries of one folder, read one at a time. Names starting with "." are
// never returned ("." and ".." included).
class DirectoryListing {
public:
    enum class Kind { File, Directory, Other };   // Other: devices, pipes, sockets, dangling links
    struct Entry {
        std::string name;   // UTF-8
        Kind kind = Kind::Other;
    };
    // Identifies a folder on this machine, so a walk can tell one it has seen.
    using FolderId = std::pair<std::uint64_t, std::uint64_t>;

    DirectoryListing() = default;
    ~DirectoryListing() { close(); }
    DirectoryListing(DirectoryListing&& other) noexcept;
    DirectoryListing& operator=(DirectoryListing&& other) noexcept;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // path in UTF-8; 0 or the system's error code.
    int open(const std::string& path);
    // Reads the next entry into entry; at_end is set after the last one.
    // Returns 0 or the system's error code. Links are followed.
    int next(Entry& entry, bool& at_end);
    FolderId id() const { return id_; }
    void close();

private:
    void* dir_ = nullptr;   // DIR*, or the Windows search state
    FolderId id_{};
};

} // namespace platform
