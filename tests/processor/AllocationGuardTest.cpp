#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
// Keeps allocations observable, so the compiler cannot drop a new/delete or malloc/free pair.
void* volatile sink = nullptr;

// The real-time tests rest on the guard; it must keep counting in every build, the sanitizer's
// included, where the counting goes through the sanitizer's hooks instead of replaced functions.
TEST (AllocationGuard, CountsEveryKindOfAllocationOnItsOwnThreadOnly)
{
    lantern::test::AllocationGuard guard;
    EXPECT_EQ (guard.allocations(), 0u);

    struct Step
    {
        const char* what;
        void (*allocate)();
    };

    const Step steps[] = {
        { "new", [] { auto p = std::make_unique<double> (1.0); sink = p.get(); } },
        { "new[]", [] { auto p = std::make_unique<float[]> (64); sink = p.get(); } },
        { "malloc", [] { sink = std::malloc (32); std::free (sink); } },
        { "calloc", [] { sink = std::calloc (4, 8); std::free (sink); } },
        { "realloc", [] { sink = std::realloc (nullptr, 16); std::free (sink); } },
    };

    for (const auto& step : steps)
    {
        const auto before = guard.allocations();
        step.allocate();
        EXPECT_EQ (guard.allocations(), before + 1) << step.what;
    }

    std::atomic<bool> go { false };
    std::thread other ([&go]
    {
        while (! go.load())
            std::this_thread::yield();

        for (int i = 0; i < 100; ++i)
        {
            auto p = std::make_unique<int> (i);
            sink = p.get();
        }
    });

    const auto before = guard.allocations();
    go = true;
    other.join();
    EXPECT_EQ (guard.allocations(), before) << "another thread's allocations are its own";
}
} // namespace
