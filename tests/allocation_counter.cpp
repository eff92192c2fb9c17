/*
 * Replaces the program's global operator new and delete with versions built on malloc and free, so
 * that a test can count heap calls or make them fail. Thread-local flags pick the threads
 * concerned, while the totals are atomics shared between threads.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace allocation_counter {

thread_local bool counting = false;
std::atomic<long> allocations{0};
std::atomic<long> releases{0};
thread_local bool refusing = false;
std::atomic<long> refusals{0};

namespace {
void* allocate(std::size_t n) {
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
    if (refusing) {
        refusals.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for a failure, so zero bytes become one.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void release(void* p) {
    // Deleting null frees nothing and is not counted.
    if (counting && p) releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace

} // namespace allocation_counter

void* operator new(std::size_t n) { return allocation_counter::allocate(n); }
void* operator new[](std::size_t n) { return allocation_counter::allocate(n); }
void operator delete(void* p) noexcept { allocation_counter::release(p); }
void operator delete[](void* p) noexcept { allocation_counter::release(p); }
void operator delete(void* p, std::size_t) noexcept { allocation_counter::release(p); }
void operator delete[](void* p, std::size_t) noexcept { allocation_counter::release(p); }
