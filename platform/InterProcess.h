#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devadire::platform {

// Where per-user objects of a desktop session live: $XDG_RUNTIME_DIR when it is set, else the
// temporary folder.
std::string runtimeFolder();

// `base` with the user id appended ("DevadireSyncEvent-1000"), so that the objects of different
// users never meet.
std::string perUserName(const std::string& base);

// An exclusive flock on a file, held for the object's lifetime. The kernel drops the lock when the
// process ends, however it ends, so a left-over file never counts as "held".
class FileLock
{
public:
    enum class Wait {
        No, // fail with EWOULDBLOCK when another process holds the lock
        Yes, // block until the lock is free
    };

    // Creates `path` (mode 0600) when missing and locks it.
    static ErrorOr<FileLock> acquire(const std::string& path, Wait wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Unlocks early; the destructor then does nothing.
    void release();

private:
    explicit FileLock(int descriptor)
        : m_descriptor(descriptor)
    { }
    int m_descriptor = -1;
};

// A block of bytes in a POSIX shared memory object of the current user ("/name"), for handing
// data to a process started afterwards. The object is created with mode 0600.
//
// Writing replaces an object of that name left behind by an earlier run.
ErrorOr<void> writeSharedBlock(const std::string& name, const std::vector<uint8_t>& bytes);
// The whole object; fails with ENOENT when there is none, with EPERM when another user owns it and
// with EFBIG when it is larger than `maxBytes` (nothing is read then).
ErrorOr<std::vector<uint8_t>> readSharedBlock(const std::string& name, size_t maxBytes);
// Removes the object; a missing one is not an error.
void removeSharedBlock(const std::string& name);

// A named POSIX semaphore used as an event between processes: one side waits, the other sets it.
class NamedEvent
{
public:
    // Creates the event unset, replacing one of that name left behind by an earlier run.
    static ErrorOr<NamedEvent> create(const std::string& name);
    // Opens an existing event; ENOENT when nobody created it.
    static ErrorOr<NamedEvent> open(const std::string& name);
    // Removes the name; processes that have it open keep using it.
    static void remove(const std::string& name);

    NamedEvent(NamedEvent&& other) noexcept;
    NamedEvent& operator=(NamedEvent&& other) noexcept;
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;
    ~NamedEvent();

    ErrorOr<void> set();
    // True when the event was set within `timeoutMilliseconds`; consumes the setting.
    bool wait(int timeoutMilliseconds);

private:
    explicit NamedEvent(void* semaphore)
        : m_semaphore(semaphore)
    { }
    void* m_semaphore = nullptr;
};

} // namespace devadire::platform
