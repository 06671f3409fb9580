// SPDX-License-Identifier: Zlib
#include "usage.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

// A FILETIME counts 100 ns steps.
static double Seconds(FILETIME t)
{
    // The high half is widened to 64 bits before the shift, which a 32-bit value could not take;
    // 10,000,000 steps give 1.0 second.
    return 1e-7 * (double)(((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime);
}

double Usage_ProcessorSeconds(void)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        return 0;
    }
    // Kernel and user time are counted apart, so the total needs both.
    return Seconds(kernel) + Seconds(user);
}

long Usage_PeakKiB(void)
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        return 0;
    }
    // The peak comes in bytes and the division rounds down: 1536 gives 1.
    return (long)(counters.PeakWorkingSetSize / 1024);
}
#else
#include <sys/resource.h>
#include <time.h>

double Usage_ProcessorSeconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

long Usage_PeakKiB(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux already counts ru_maxrss in KiB, so nothing is divided here.
    return usage.ru_maxrss;
}
#endif
