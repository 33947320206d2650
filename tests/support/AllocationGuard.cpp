#include "support/AllocationGuard.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;
} // namespace

namespace lantern::test
{
AllocationGuard::AllocationGuard() noexcept : startCount (allocationCount), startLocks (lockCount) {}
AllocationGuard::~AllocationGuard() = default;
std::size_t AllocationGuard::allocations() const noexcept { return allocationCount - startCount; }
std::size_t AllocationGuard::locks() const noexcept { return lockCount - startLocks; }
std::size_t threadAllocationCount() noexcept { return allocationCount; }
} // namespace lantern::test

#if LANTERN_SANITIZER_ALLOCATOR
 #if __has_include(<sanitizer/allocator_interface.h>)
  #include <sanitizer/allocator_interface.h>
 #else
// GCC installs no header for it, but its sanitizer runtimes export the function all the same.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));
 #endif

// The sanitizer owns malloc and operator new and refuses replacements, but reports every
// allocation, on the allocating thread, to hooks installed at start-up.
namespace
{
void countAllocation (const volatile void*, std::size_t) { ++allocationCount; }
void ignoreFree (const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree) != 0;
} // namespace

#else

#include <pthread.h>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
// glibc's own entry points, kept for binary compatibility under these versions.
int glibcMutexLock (pthread_mutex_t*);
int glibcMutexTrylock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver glibcMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
}

namespace
{
void countAllocation() noexcept { ++allocationCount; }

void* allocateOrThrow (std::size_t size)
{
    countAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto align = std::max<std::size_t> ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;
    if (posix_memalign (&p, align, size == 0 ? align : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

// Every form of operator new funnels into the counter. malloc itself is counted through the
// glibc hooks below, so that C allocations made by libraries show up as well.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// C allocations: forward to glibc's implementation and count. Deallocation needs no counting.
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
    ++allocationCount;
    return __libc_realloc (p, size);
}
}
// Mutexes (JUCE's CriticalSection, std::mutex): forward to glibc's implementation and count. The
// sanitizers intercept these themselves, so there locks are not counted.
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    ++lockCount;
    return glibcMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    ++lockCount;
    return glibcMutexTrylock (mutex);
}
}

#endif
