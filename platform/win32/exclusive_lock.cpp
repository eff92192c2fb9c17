/*
 * Builds an exclusive lock on a Windows SRWLOCK, which is not recursive: a thread that already
 * holds it must not lock it again.
 */
#include "platform/exclusive_lock.h"

#include <windows.h>

namespace platform {

// srw() treats the void* storage as an SRWLOCK, so the sizes must match.
static_assert(sizeof(SRWLOCK) == sizeof(void*));

namespace {

SRWLOCK* srw(void*& storage) { return reinterpret_cast<SRWLOCK*>(&storage); }

} // namespace

void ExclusiveLock::lock() { ::AcquireSRWLockExclusive(srw(srw_)); }

bool ExclusiveLock::try_lock() { return ::TryAcquireSRWLockExclusive(srw(srw_)) != 0; }

void ExclusiveLock::unlock() { ::ReleaseSRWLockExclusive(srw(srw_)); }

} // namespace platform
