#pragma once

// Stand-ins for the desktop programs the preset browser starts, first on
// $PATH while the object lives: a save dialog (zenity) that answers with the
// proposed file's name followed by " Copy", and a file browser (xdg-open)
// that writes down what it was asked to show.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fake_desktop {

class Programs {
public:
    explicit Programs(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        write_script("zenity", R"(#!/bin/sh
for a in "$@"; do
  case "$a" in --filename=*) proposal="${a#--filename=}" ;; esac
done
printf '%s\n' "${proposal%.owp} Copy.owp"
)");
        // Written aside and renamed, so a reader never sees half a line.
        write_script("xdg-open", R"(#!/bin/sh
printf '%s' "$1" > "$(dirname "$0")/shown.tmp" && mv "$(dirname "$0")/shown.tmp" "$(dirname "$0")/shown"
)");
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (folder_.string() + ":" + old_path_).c_str(), 1);
    }
    ~Programs() { ::setenv("PATH", old_path_.c_str(), 1); }
    Programs(const Programs&) = delete;
    Programs& operator=(const Programs&) = delete;

    // What the file browser was asked to show, once it has run (it is
    // started without waiting for it); empty when it never ran.
    std::string shown_in_file_browser() const {
        const std::filesystem::path record = folder_ / "shown";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void forget_shown() const { std::filesystem::remove(folder_ / "shown"); }

private:
    void write_script(const char* name, const char* text) {
        const std::filesystem::path file = folder_ / name;
        std::ofstream(file) << text;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
    }

    std::filesystem::path folder_;
    std::string old_path_;
};

} // namespace fake_desktop
