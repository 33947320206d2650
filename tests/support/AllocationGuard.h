#pragma once

#include <atomic>
#include <cstddef>

namespace lantern::test
{
// Counts every heap allocation and every mutex lock taken on the thread that armed it while the
// guard lives. The global operator new/delete, the malloc family and (on Linux) pthread_mutex_lock of
// the test executables report to it; in a sanitizer build (LANTERN_SANITIZE), the sanitizer's
// allocation hooks count allocations and locks are not counted. Windows locks are the system's own
// and are not counted either.
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    std::size_t allocations() const noexcept;
    std::size_t locks() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t startCount, startLocks;
};

// Allocations counted so far on this thread, whether or not a guard is armed.
std::size_t threadAllocationCount() noexcept;
} // namespace lantern::test
