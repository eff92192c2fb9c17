/*
 * Runs timers and descriptor callbacks on the calling thread, one turn at a time. A turn sleeps
 * until a descriptor is ready, the nearest timer is due or the caller's limit is reached, then
 * calls the descriptors' callbacks before the timers'. run_until and run_for are built from
 * repeated turns, so callbacks fire during them as well.
 */
#include "tools/hosts/host_loop.h"

#include <algorithm>
#ifdef _WIN32
#include <thread>
#else
#include <poll.h>
#endif

namespace morvane_tool {

std::uint32_t HostLoop::add_timer(std::chrono::milliseconds period, Callback fire) {
    // A zero period would be due on every turn and keep the loop from ever sleeping.
    period = std::max(period, std::chrono::milliseconds(1));
    const std::uint32_t id = next_id_++;
    timers_.push_back({id, period, Clock::now() + period, std::move(fire)});
    return id;
}

bool HostLoop::remove_timer(std::uint32_t id) {
    return std::erase_if(timers_, [id](const Timer& t) { return t.id == id; }) != 0;
}

bool HostLoop::add_fd(int fd, Callback ready) {
    if (fd < 0 || has_fd(fd)) return false;
    fds_.push_back({fd, std::move(ready)});
    return true;
}

bool HostLoop::remove_fd(int fd) {
    return std::erase_if(fds_, [fd](const Watch& w) { return w.fd == fd; }) != 0;
}

bool HostLoop::has_timer(std::uint32_t id) const {
    return std::any_of(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
}

bool HostLoop::has_fd(int fd) const {
    return std::any_of(fds_.begin(), fds_.end(), [fd](const Watch& w) { return w.fd == fd; });
}

void HostLoop::turn(std::chrono::milliseconds max_wait) {
    auto now = Clock::now();
    auto until = now + max_wait;
    for (const Timer& t : timers_) until = std::min(until, t.due);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();

#ifdef _WIN32
    // Windows has no descriptors to wait on: plug-ins there drive their
    // editors from window messages, so only the timers come here.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<long long>(wait, 0)));
#else
    std::vector<pollfd> polled;
    polled.reserve(fds_.size());
    for (const Watch& w : fds_) polled.push_back({w.fd, POLLIN, 0});
    // An overdue timer makes the wait negative, which poll would take as no time limit, hence the
    // floor of 0.
    const int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(wait, 0)));
    // A callback may change the lists: each one is looked up again before it runs.
    if (ready > 0)
        for (const pollfd& p : polled) {
            // poll reports errors and hang-ups unasked; the callback runs for them too, so its
            // owner can notice.
            if (!(p.revents & (POLLIN | POLLERR | POLLHUP))) continue;
            const auto w = std::find_if(fds_.begin(), fds_.end(), [&](const Watch& x) { return x.fd == p.fd; });
            // Runs a copy, because a callback that removes its own descriptor destroys the stored
            // one.
            if (w != fds_.end()) Callback(w->ready)();
        }
#endif

    now = Clock::now();
    // Ids are collected first, so a timer fires at most once per turn and one added by a callback
    // waits for a later turn.
    std::vector<std::uint32_t> due;
    for (const Timer& t : timers_)
        if (t.due <= now) due.push_back(t.id);
    for (std::uint32_t id : due) {
        const auto t = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& x) { return x.id == id; });
        if (t == timers_.end()) continue;
        // The next firing follows the period from now: a slow turn skips
        // firings instead of bunching them up.
        t->due = now + t->period;
        ++firings_;
        // A copy again, and t is not used afterwards, since the callback may reallocate timers_.
        Callback(t->fire)();
    }
}

bool HostLoop::run_until(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // The cast rounds down, so 1 ms is added: 0.4 ms left waits 1 ms instead of spinning at 0.
        // The 50 ms cap has done() checked regularly even when nothing happens.
        turn(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1),
                      std::chrono::milliseconds(50)));
    }
    return true;
}

void HostLoop::run_for(std::chrono::milliseconds time) {
    const auto deadline = Clock::now() + time;
    // The extra millisecond lets the condition, not the patience, normally end the run.
    run_until([&] { return Clock::now() >= deadline; }, time + std::chrono::milliseconds(1));
}

} // namespace morvane_tool
