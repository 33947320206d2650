#pragma once

#include <ctime>

namespace lantern::bench
{
// CPU time of the calling thread, so that other processes on a busy machine do not count.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace lantern::bench
