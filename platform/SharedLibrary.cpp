/*
 * Owns one dlopen handle, moving it between objects and closing it once; a moved-from or closed
 * object holds null and does nothing more.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace devadire::platform {

SharedLibrary::~SharedLibrary()
{
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{ }

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

ErrorOr<SharedLibrary> SharedLibrary::open(const std::string& name)
{
    ::dlerror();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at first
    // use; RTLD_LOCAL keeps the library's symbols from serving later loads.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return Error::withMessage(reason ? reason : ("cannot load " + name));
    }
    SharedLibrary library;
    library.m_handle = handle;
    return library;
}

void* SharedLibrary::symbol(const char* name) const
{
    if (!m_handle)
        return nullptr;
    return ::dlsym(m_handle, name);
}

void SharedLibrary::close()
{
    if (m_handle)
        ::dlclose(std::exchange(m_handle, nullptr));
}

} // namespace devadire::platform
