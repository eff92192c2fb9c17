#pragma once

#include <atomic>

// The global operator new of a test program that counts the allocations of
// one thread (link allocation_counter.cpp into it, and run it on its own).
namespace allocation_counter {

// Counts allocations and releases on this thread while true.
extern thread_local bool counting;
extern std::atomic<long> allocations;
extern std::atomic<long> releases;
// Makes every allocation of this thread fail, as in a process out of memory.
extern thread_local bool refusing;
extern std::atomic<long> refusals;

} // namespace allocation_counter
