/*
 * Lists a folder through the Win32 find calls, giving names as UTF-8 and errors as Win32 codes,
 * with 0 for success. open() records the folder's identity, starts the search and keeps it on the
 * heap behind dir_; next() then hands out one entry per call until it reports the end. The first
 * entry arrives together with the handle, so the pending flag tells next() whether to use what is
 * already there or to fetch. close() frees the search and runs before each new open or move
 * assignment.
 */
#include "platform/directory_listing.h"

#include <memory>
#include <utility>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// FindFirstFileExW returns the first entry with the handle.
struct Search {
    HANDLE handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool pending = true;   // found holds an entry not yet returned
};

int last_error() { return static_cast<int>(::GetLastError()); }

// The volume and file index of the folder itself.
int folder_id(const std::wstring& path, DirectoryListing::FolderId& id) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. The full set of sharing
    // flags keeps this brief open from blocking others that use the folder.
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(h, &info);
    // The code is read before CloseHandle, which could replace it.
    const int code = ok ? 0 : last_error();
    ::CloseHandle(h);
    if (!ok) return code;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_DIRECTORY;
    // A high part of 1 and a low part of 2 give the index 0x100000002.
    id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return 0;
}

} // namespace

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : dir_(std::exchange(other.dir_, nullptr)), id_(other.id_) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
    if (this != &other) {
        close();
        dir_ = std::exchange(other.dir_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

int DirectoryListing::open(const std::string& path) {
    close();
    bool ok = false;
    std::wstring folder = win32::widen(path, &ok);
    if (!ok || folder.empty()) return ERROR_INVALID_NAME;
    // A plain file is turned away here with ERROR_DIRECTORY, before a search is started.
    if (const int code = folder_id(folder, id_); code != 0) return code;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    folder += L'*';
    auto search = std::make_unique<Search>();
    search->handle = ::FindFirstFileExW(folder.c_str(), FindExInfoBasic, &search->found, FindExSearchNameMatch,
                                        nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search->handle == INVALID_HANDLE_VALUE) {
        const int code = last_error();
        if (code != ERROR_FILE_NOT_FOUND) return code;
        search->pending = false;   // an empty folder (not even "." listed)
    }
    dir_ = search.release();
    return 0;
}

int DirectoryListing::next(Entry& entry, bool& at_end) {
    // Set first, so that an error return also reports the end.
    at_end = true;
    if (!dir_) return ERROR_INVALID_HANDLE;
    Search& search = *static_cast<Search*>(dir_);
    for (;;) {
        if (!search.pending) {
            // Only an empty folder, as open() found it, has a search without a handle.
            if (search.handle == INVALID_HANDLE_VALUE) return 0;
            if (!::FindNextFileW(search.handle, &search.found)) {
                const int code = last_error();
                return code == ERROR_NO_MORE_FILES ? 0 : code;
            }
        }
        search.pending = false;
        const WIN32_FIND_DATAW& found = search.found;
        // Drops "." and ".." and, with them, every name that starts with a dot.
        if (found.cFileName[0] == L'.') continue;
        bool ok = false;
        entry.name = win32::narrow(found.cFileName, &ok);
        if (!ok) continue;   // a name that is not valid UTF-16 cannot be named in UTF-8
        const DWORD attributes = found.dwFileAttributes;
        entry.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Directory
                     : attributes & FILE_ATTRIBUTE_DEVICE  ? Kind::Other
                                                           : Kind::File;
        at_end = false;
        return 0;
    }
}

void DirectoryListing::close() {
    if (dir_) {
        auto* search = static_cast<Search*>(dir_);
        if (search->handle != INVALID_HANDLE_VALUE) ::FindClose(search->handle);
        delete search;
        dir_ = nullptr;
    }
}

} // namespace platform
