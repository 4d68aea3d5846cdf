#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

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

std::string programFolder()
{
    char path[PATH_MAX + 1];
    ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return {};
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    if (slash == std::string::npos)
        return {};
    return program.substr(0, slash);
}

} // namespace devadire::platform
