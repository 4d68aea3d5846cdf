#pragma once

#include <cstddef>

namespace devadire::platform {

// Keeps secrets out of core dumps: the process is marked not dumpable (which also keeps other
// processes of the same user from attaching to it or reading its memory through /proc) and its
// core-size limit, soft and hard, is set to 0. Every program of the suite calls this first,
// before it reads a password. Best effort: returns false when a step failed, and the caller goes
// on (there is nothing better to do without the system's help).
bool disableCoreDumps();

// Asks the system to keep the pages holding [block, block + size) in memory and out of core
// dumps (mlock and MADV_DONTDUMP). Best effort, never a failure: the memory-lock limit is small
// for unprivileged users, and a refusal changes nothing for the caller. The pages stay locked
// until the process ends, as a page may hold several secrets and unlocking is not counted.
void lockSecretMemory(const void* block, size_t size);

} // namespace devadire::platform
