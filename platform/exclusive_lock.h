#pragma once

#include <mutex>

namespace platform {

// An exclusive-mode lock. The audio thread only ever calls try_lock on it;
// other threads may wait. Meets the standard Lockable requirements.
class ExclusiveLock {
public:
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

} // namespace platform
