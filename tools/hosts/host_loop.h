#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace morvane_tool {

// A host's main-thread loop for plug-in editors, whatever their format:
// periodic timers and file descriptors watched for reading, as the plug-ins
// register them through their host. Each turn waits on the descriptors no
// longer than until the next timer is due, then calls what is ready.
// Callbacks may register and unregister (themselves included) while running.
class HostLoop {
public:
    using Clock = std::chrono::steady_clock;
    using Callback = std::function<void()>;

    // Returns the timer's id (never 0).
    std::uint32_t add_timer(std::chrono::milliseconds period, Callback fire);
    bool remove_timer(std::uint32_t id);
    // One callback per descriptor; false when the descriptor is watched already.
    bool add_fd(int fd, Callback ready);
    bool remove_fd(int fd);

    std::size_t timer_count() const { return timers_.size(); }
    std::size_t fd_count() const { return fds_.size(); }
    bool has_timer(std::uint32_t id) const;
    bool has_fd(int fd) const;
    // How many times any timer fired so far.
    std::uint64_t timer_firings() const { return firings_; }

    // One turn, waiting at most max_wait for a descriptor or a timer.
    void turn(std::chrono::milliseconds max_wait = std::chrono::milliseconds(100));
    // Turns until done() holds or the patience runs out; false then.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds patience);
    // Turns for a while.
    void run_for(std::chrono::milliseconds time);

private:
    struct Timer {
        std::uint32_t id;
        std::chrono::milliseconds period;
        Clock::time_point due;
        Callback fire;
    };
    struct Watch {
        int fd;
        Callback ready;
    };

    std::vector<Timer> timers_;
    std::vector<Watch> fds_;
    std::uint32_t next_id_ = 1;
    std::uint64_t firings_ = 0;
};

} // namespace morvane_tool
