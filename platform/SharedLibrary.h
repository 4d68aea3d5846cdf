#pragma once

#include "platform/ErrorOr.h"

#include <string>

namespace devadire::platform {

// A shared library loaded at run time. The library is released when the object goes away.
class SharedLibrary
{
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // `name` with a '/' is a path; without one the system's library path is searched.
    static ErrorOr<SharedLibrary> open(const std::string& name);

    bool isOpen() const { return m_handle != nullptr; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    void close();

private:
    void* m_handle = nullptr;
};

} // namespace devadire::platform
