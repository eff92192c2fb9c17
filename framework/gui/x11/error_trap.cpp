/*
 * Keeps one process-wide list of watched connections under watch_lock; record_error looks up each
 * error's display in it, and the first watch and the last unwatch swap the Xlib handler in and
 * out.
 */
#include "framework/gui/x11/error_trap.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace qor::x11 {

namespace {

std::mutex watch_lock;
std::vector<std::pair<Display*, ErrorLog*>> watched;
XErrorHandler previous_handler = nullptr;

int record_error(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(watch_lock);
        for (auto& [d, log] : watched)
            if (d == display) {
                ++log->count;
                log->last_code = event->error_code;
                log->last_request = event->request_code;
                return 0;
            }
        // Copied out so that the older handler runs after the lock is released; calling back into
        // these functions under it would deadlock.
        previous = previous_handler;
    }
    return previous ? previous(display, event) : 0;
}

} // namespace

void watch_errors(Display* display, ErrorLog* log) {
    std::lock_guard lock(watch_lock);
    if (watched.empty()) previous_handler = XSetErrorHandler(record_error);
    watched.emplace_back(display, log);
}

void unwatch_errors(Display* display, ErrorLog* log) {
    std::lock_guard lock(watch_lock);
    const auto it = std::find(watched.begin(), watched.end(), std::pair{display, log});
    if (it == watched.end()) return;
    watched.erase(it);
    if (!watched.empty()) return;
    // XSetErrorHandler returns the handler it replaces, so the current one is found by swapping
    // first and undoing the swap if needed.
    const XErrorHandler current = XSetErrorHandler(previous_handler);
    if (current != record_error) XSetErrorHandler(current);   // a handler installed after ours stays
    previous_handler = nullptr;
}

std::size_t watched_connections() {
    std::lock_guard lock(watch_lock);
    return watched.size();
}

} // namespace qor::x11
