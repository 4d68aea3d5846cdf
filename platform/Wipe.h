#pragma once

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

// A string that wipes itself when it goes away: for passwords and other secrets.
class SecretString
{
public:
    SecretString() = default;
    explicit SecretString(std::string text)
        : m_text(std::move(text))
    { }
    SecretString(const SecretString& other) = default;
    SecretString& operator=(const SecretString& other)
    {
        if (this != &other) {
            WipeString(m_text);
            m_text = other.m_text;
        }
        return *this;
    }
    // Takes over `text`; the old secret is wiped first.
    SecretString& operator=(std::string text)
    {
        WipeString(m_text);
        m_text = std::move(text);
        return *this;
    }
    ~SecretString() { WipeString(m_text); }

    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }

private:
    std::string m_text;
};

} // namespace devadire
