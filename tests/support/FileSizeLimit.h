#pragma once

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace devadire::test {

// A full disk for this process while the object lives: writes to regular files beyond `bytes`
// fail with EFBIG (SIGXFSZ is ignored meanwhile). The previous limit and handler come back when
// it goes. Pipes and terminals are not limited, so test output still flows.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(uint64_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool active() const { return m_set; }

private:
    struct rlimit m_previous
    {
    };
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace devadire::test
