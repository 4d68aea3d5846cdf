#pragma once

#include "platform/ProcessHardening.h"

#include <cstddef>
#include <string>
#include <utility>

namespace devadire {

// Overwrites `length` bytes three times: 0x00, then 0xFF, then 0x00. Each pass writes whole
// 32-bit words first and the remaining bytes after them, through volatile stores that the
// optimiser cannot drop.
void WipeBuffer(void* block, size_t length);

// For every character from first to last: 0x00, 0xFF, 0x00. The string keeps its length and is
// left holding NUL characters. std::string never shares storage, so only this copy is touched.
void WipeString(std::string& text);

// A string that wipes itself when it goes away: for passwords and other secrets. Its storage is
// locked in memory and kept out of core dumps where the system allows it (see lockSecretMemory);
// text that grows through str() may move to storage that is not.
class SecretString
{
public:
    SecretString() = default;
    explicit SecretString(std::string text)
        : m_text(std::move(text))
    {
        lock();
    }
    SecretString(const SecretString& other)
        : m_text(other.m_text)
    {
        lock();
    }
    SecretString& operator=(const SecretString& other)
    {
        if (this != &other) {
            WipeString(m_text);
            m_text = other.m_text;
            lock();
        }
        return *this;
    }
    // Takes over `text`; the old secret is wiped first.
    SecretString& operator=(std::string text)
    {
        WipeString(m_text);
        m_text = std::move(text);
        lock();
        return *this;
    }
    ~SecretString() { WipeString(m_text); }

    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }

private:
    void lock() const
    {
        if (!m_text.empty())
            platform::lockSecretMemory(m_text.data(), m_text.capacity());
    }

    std::string m_text;
};

} // namespace devadire
