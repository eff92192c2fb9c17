// Counts every heap allocation of the process while the audio path runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "test_host.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(AudioAllocation, ProcessNeverAllocatesInSteadyState) {
    for (bool oversampling : {false, true}) {
        SCOPED_TRACE(oversampling);
        morvane_test::PluginFixture f;
        auto& p = f.p();
        {
            std::lock_guard lock(p.command_lock());
            p.set_oversampling(oversampling);
        }
        f.host.transport_info = {true, true, true, 120.0f, 0, 0.0};
        auto one_block = [&](int i) {
            p.clear_events();
            p.push_event(qor::Event::note_on(static_cast<std::uint32_t>(i % 7), static_cast<std::uint8_t>(40 + i % 40), 100));
            p.push_event(qor::Event::with_value(5, qor::EventType::ModWheel, 0.5f));
            p.push_event(qor::Event::note_off(11, static_cast<std::uint8_t>(40 + (i + 20) % 40)));
            // Editor edits and automation between blocks go through the pending sets.
            p.tune.set_display(static_cast<float>(i % 24));
            p.parameter_edited(p.tune);
            p.apply(Morvane::key::Filter1Cutoff);
            f.block(static_cast<std::uint32_t>(1 + (i * 37) % 600));
        };
        for (int i = 0; i < 20; ++i) one_block(i);   // warm-up

        allocations = 0;
        counting = true;
        for (int i = 0; i < 1000; ++i) one_block(i);
        counting = false;
        EXPECT_EQ(allocations.load(), 0);
    }
}

} // namespace
