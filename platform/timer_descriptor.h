#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// A file descriptor that becomes readable once per period, for a loop that
// watches descriptors but runs no timers (Linux timerfd; monotonic clock,
// never blocking). Used on the thread that made it.
class TimerDescriptor {
public:
    // fd() is -1 when the system gave no timer.
    explicit TimerDescriptor(std::chrono::milliseconds period);
    ~TimerDescriptor();
    TimerDescriptor(const TimerDescriptor&) = delete;
    TimerDescriptor& operator=(const TimerDescriptor&) = delete;

    int fd() const { return fd_; }
    // Takes the expirations since the last call, so the descriptor stops
    // being readable until the next one; how many there were (0 if none).
    std::uint64_t acknowledge();

private:
    int fd_ = -1;
};

} // namespace platform
