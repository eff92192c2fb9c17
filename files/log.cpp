/*
 * Hands messages to the installed sink under one mutex; with none installed, errors go to stderr
 * and progress is dropped.
 */
#include "files/log.h"

#include <cstdio>
#include <mutex>

namespace brisk {

namespace {

// Built on first use, so static initialisers elsewhere can log.
std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}
LogSink* current_sink = nullptr;   // guarded by log_mutex

} // namespace

void log_progress(std::string_view text) {
    std::lock_guard guard(log_mutex());
    if (current_sink) current_sink->progress(text);
}

void log_error(std::string_view text) {
    std::lock_guard guard(log_mutex());
    if (current_sink)
        current_sink->error(text);
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

LogSink* set_log_sink(LogSink* sink) {
    // Waits for a message being delivered, so the previous sink gets no further calls once this
    // returns.
    std::lock_guard guard(log_mutex());
    LogSink* previous = current_sink;
    current_sink = sink;
    return previous;
}

} // namespace brisk
