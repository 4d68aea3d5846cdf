/*
 * Best-effort protection for secrets: disableCoreDumps marks the process non-dumpable and zeroes
 * its core limit, and lockSecretMemory pins the whole pages spanning a block and keeps them out of
 * dumps.
 */
#include "platform/ProcessHardening.h"

#include <cstdint>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace devadire::platform {

bool disableCoreDumps()
{
    bool done = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    struct rlimit none
    {
        0, 0
    };
    // setrlimit runs even when prctl failed.
    done = ::setrlimit(RLIMIT_CORE, &none) == 0 && done;
    return done;
}

void lockSecretMemory(const void* block, size_t size)
{
    if (block == nullptr || size == 0)
        return;
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    // madvise needs a page-aligned start, so e.g. start 0x1234 with 4096-byte pages gives first
    // 0x1000 and length 0x234 + size.
    const uintptr_t first = start & ~(static_cast<uintptr_t>(pageSize) - 1);
    const size_t length = static_cast<size_t>(start - first) + size;
    void* page = reinterpret_cast<void*>(first);
    (void)::mlock(page, length);
    (void)::madvise(page, length, MADV_DONTDUMP);
}

} // namespace devadire::platform
