#pragma once

#ifndef _WIN32
#include <mutex>
#endif

namespace platform {

// An exclusive-mode lock. The audio thread only ever calls try_lock on it;
// other threads may wait. Meets the standard Lockable requirements. On
// Windows it is a slim reader/writer lock taken exclusively.
class ExclusiveLock {
public:
#ifdef _WIN32
    ExclusiveLock() = default;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;
    void lock();
    bool try_lock();
    void unlock();

private:
    void* srw_ = nullptr;   // SRWLOCK: one pointer, all zero when free (SRWLOCK_INIT)
#else
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
#endif
};

} // namespace platform
