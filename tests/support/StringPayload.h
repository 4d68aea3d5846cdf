#pragma once

#include "engine/Payload.h"

#include <cstring>
#include <string>

namespace devadire::test {

// Keeps a payload in memory as it is written.
struct StringSink final : IPayloadSink
{
    bool Write(const void* data, size_t count) override
    {
        bytes.append(static_cast<const char*>(data), count);
        return true;
    }
    std::string bytes;
};

// Hands out the bytes of a payload held in memory; a read past their end fails.
class StringSource final : public IPayloadSource
{
public:
    explicit StringSource(std::string bytes)
        : m_bytes(std::move(bytes))
    { }
    bool Read(void* out, size_t count) override
    {
        if (count > m_bytes.size() - m_at)
            return false;
        std::memcpy(out, m_bytes.data() + m_at, count);
        m_at += count;
        return true;
    }
    uint64_t Remaining() const override { return m_bytes.size() - m_at; }

private:
    std::string m_bytes;
    size_t m_at = 0;
};

} // namespace devadire::test
