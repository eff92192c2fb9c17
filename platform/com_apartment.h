#pragma once

#include <memory>

namespace platform {

// Keeps COM initialised (apartment-threaded) on the thread that made the
// first plug-in instance, for the shell calls of the user interface, until
// the last instance goes. Nothing to do outside Windows.
class ComApartment {
public:
    // The process's one apartment, shared by every instance that holds it.
    static std::shared_ptr<ComApartment> shared();

    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_ = false;
    unsigned long thread_ = 0;
};

} // namespace platform
