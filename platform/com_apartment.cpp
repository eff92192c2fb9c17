#include "platform/com_apartment.h"

#include <mutex>

#ifdef _WIN32
#include <objbase.h>
#include <windows.h>
#endif

namespace platform {

std::shared_ptr<ComApartment> ComApartment::shared() {
    static std::mutex mutex;
    static std::weak_ptr<ComApartment> current;
    std::lock_guard guard(mutex);
    std::shared_ptr<ComApartment> apartment = current.lock();
    if (!apartment) {
        apartment = std::make_shared<ComApartment>();
        current = apartment;
    }
    return apartment;
}

#ifdef _WIN32
ComApartment::ComApartment() : thread_(::GetCurrentThreadId()) {
    // S_FALSE: already initialised on this thread, which still needs the
    // matching uninitialise. A thread in another apartment keeps its own.
    initialised_ = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment() {
    // COM is per thread: only the thread that initialised it may undo it.
    if (initialised_ && ::GetCurrentThreadId() == thread_) ::CoUninitialize();
}
#else
ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;
#endif

} // namespace platform
