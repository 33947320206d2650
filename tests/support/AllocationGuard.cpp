#include "support/AllocationGuard.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
 #include <windows.h>
#endif

namespace
{
#if defined(_WIN32)
// MinGW's thread_local allocates its storage with malloc on first use, which would recurse into
// the counting malloc below: the count lives in a TLS slot of its own, taken on first use.
std::atomic<DWORD> countSlot { TLS_OUT_OF_INDEXES };

DWORD allocationSlot() noexcept
{
    auto slot = countSlot.load();

    if (slot == TLS_OUT_OF_INDEXES)
    {
        const auto fresh = TlsAlloc();

        if (countSlot.compare_exchange_strong (slot, fresh))
            slot = fresh;
        else
            TlsFree (fresh);
    }

    return slot;
}

std::size_t allocationsOnThisThread() noexcept { return (std::size_t) TlsGetValue (allocationSlot()); }
void countAllocation() noexcept { TlsSetValue (allocationSlot(), (void*) (allocationsOnThisThread() + 1)); }

// Windows locks (critical sections, SRW locks) are the system's own and cannot be replaced in the
// test executable: locks are counted on Linux only.
std::size_t locksOnThisThread() noexcept { return 0; }
#else
thread_local std::size_t allocationCount = 0;
thread_local std::size_t lockCount = 0;

std::size_t allocationsOnThisThread() noexcept { return allocationCount; }
[[maybe_unused]] void countAllocation() noexcept { ++allocationCount; }
std::size_t locksOnThisThread() noexcept { return lockCount; }
#endif
} // namespace

namespace lantern::test
{
AllocationGuard::AllocationGuard() noexcept : startCount (allocationsOnThisThread()), startLocks (locksOnThisThread()) {}
AllocationGuard::~AllocationGuard() = default;
std::size_t AllocationGuard::allocations() const noexcept { return allocationsOnThisThread() - startCount; }
std::size_t AllocationGuard::locks() const noexcept { return locksOnThisThread() - startLocks; }
std::size_t threadAllocationCount() noexcept { return allocationsOnThisThread(); }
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
void countHookedAllocation (const volatile void*, std::size_t) { countAllocation(); }
void ignoreFree (const volatile void*) {}

[[maybe_unused]] const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countHookedAllocation, ignoreFree) != 0;
} // namespace

#else

#if defined(_WIN32)
// The C runtime's own allocation functions, found in the DLL that holds them; this executable's
// malloc family (below) replaces the names the rest of it links against.
namespace
{
template <typename Function>
Function crtFunction (std::atomic<Function>& cache, const char* name) noexcept
{
    auto function = cache.load (std::memory_order_relaxed);

    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (GetModuleHandleA ("msvcrt.dll"), name)));
        cache.store (function, std::memory_order_relaxed);
    }

    return function;
}

std::atomic<void* (*) (std::size_t)> crtMalloc;
std::atomic<void* (*) (std::size_t, std::size_t)> crtCalloc;
std::atomic<void* (*) (void*, std::size_t)> crtRealloc;

void* systemMalloc (std::size_t size) noexcept { return crtFunction (crtMalloc, "malloc") (size); }
void* systemCalloc (std::size_t count, std::size_t size) noexcept { return crtFunction (crtCalloc, "calloc") (count, size); }
void* systemRealloc (void* p, std::size_t size) noexcept { return crtFunction (crtRealloc, "realloc") (p, size); }

void* systemAlignedAlloc (std::size_t align, std::size_t size) noexcept { return _aligned_malloc (size, align); }
void systemAlignedFree (void* p) noexcept { _aligned_free (p); }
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
void* systemMalloc (std::size_t size) noexcept { return __libc_malloc (size); }
void* systemCalloc (std::size_t count, std::size_t size) noexcept { return __libc_calloc (count, size); }
void* systemRealloc (void* p, std::size_t size) noexcept { return __libc_realloc (p, size); }

void* systemAlignedAlloc (std::size_t align, std::size_t size) noexcept
{
    void* p = nullptr;
    return posix_memalign (&p, align, size) == 0 ? p : nullptr;
}

void systemAlignedFree (void* p) noexcept { std::free (p); }
} // namespace
#endif

namespace
{
void* allocateOrThrow (std::size_t size)
{
    countAllocation();
    if (auto* p = systemMalloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto align = std::max<std::size_t> ((std::size_t) alignment, sizeof (void*));
    if (auto* p = systemAlignedAlloc (align, size == 0 ? align : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form of operator new funnels into the counter. malloc itself is counted through the
// C functions below, so that C allocations made by libraries show up as well.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return systemMalloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return systemMalloc (size == 0 ? 1 : size);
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
void operator delete (void* p, std::align_val_t) noexcept { systemAlignedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { systemAlignedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { systemAlignedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { systemAlignedFree (p); }

// C allocations: forward to the C library's implementation and count. Deallocation needs no
// counting.
extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return systemMalloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return systemCalloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return systemRealloc (p, size);
}
}

#if ! defined(_WIN32)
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

#endif
