/*
 * Turns a Linux timerfd into a periodic wake-up: the constructor arms it, each elapsed period
 * makes the descriptor readable, and acknowledge() drains the counter. After a failed setup fd_ is
 * -1 and acknowledge() returns 0.
 */
#include "platform/timer_descriptor.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

TimerDescriptor::TimerDescriptor(std::chrono::milliseconds period) {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
    // tv_nsec must stay below one second, so 1500 ms becomes 1 s plus 500,000,000 ns.
    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(period - seconds);
    itimerspec spec{};
    spec.it_interval.tv_sec = static_cast<time_t>(seconds.count());
    spec.it_interval.tv_nsec = static_cast<long>(rest.count());
    spec.it_value = spec.it_interval;
    // An all-zero it_value would disarm the timer instead of firing it, so such a period counts as
    // a failure.
    if (period.count() <= 0 || timerfd_settime(fd_, 0, &spec, nullptr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TimerDescriptor::~TimerDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t TimerDescriptor::acknowledge() {
    std::uint64_t expirations = 0;
    // With no period elapsed the non-blocking read fails instead of waiting, which gives 0.
    if (fd_ < 0 || ::read(fd_, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return 0;
    return expirations;
}

} // namespace platform
