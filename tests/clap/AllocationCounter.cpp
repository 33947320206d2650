/*
 * Counts heap allocations per thread, so a test can tell how many happened on its own thread
 * between two points. The count is a thread-local total. AllocationCounter snapshots it on
 * construction, and allocations() returns how far it has moved since then. In sanitizer builds,
 * malloc hooks raise the total. In other builds, operator new and the C allocation functions are
 * replaced by versions that count and then forward to glibc's own allocator.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so allocations made on other threads never show up in a counter on this one.
thread_local std::size_t allocationCount = 0;
} // namespace

namespace lantern::clap_test
{
AllocationCounter::AllocationCounter() noexcept : start (allocationCount) {}
std::size_t AllocationCounter::allocations() const noexcept { return allocationCount - start; }
} // namespace lantern::clap_test

#if LANTERN_SANITIZER_ALLOCATOR
// The sanitizer owns malloc and refuses replacements; its hooks see every allocation in the process,
// the plug-in's included, on the allocating thread.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));

namespace
{
// Installed during static initialisation. The free hook does nothing, since only allocations are
// counted.
[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (
    [] (const volatile void*, std::size_t) { ++allocationCount; }, [] (const volatile void*) {}) != 0;
} // namespace

#else

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
}

namespace
{
void* allocate (std::size_t size)
{
    ++allocationCount;

    // A zero-byte request asks for 1 byte, so operator new still returns a distinct pointer. A
    // null result throws std::bad_alloc, as operator new must.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    // The nothrow forms count the same way but return null on failure instead of throwing.
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationCount;
    return __libc_malloc (size == 0 ? 1 : size);
}
// Blocks from every counted path come from the libc allocator, so std::free releases all of them.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C"
{
void* malloc (std::size_t size)
{
    ++allocationCount;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++allocationCount;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Every call counts, including one that only shrinks or frees through realloc.
    ++allocationCount;
    return __libc_realloc (p, size);
}
}
#endif
