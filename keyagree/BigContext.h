#pragma once

#include "keyagree/BigError.h"
#include "keyagree/WipingAllocator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace devadire {

// Text conversion works in chunks of `digits` characters, whose value is below `power`
// (radix^digits, kept in 16 bits): one single-limb operation per chunk.
struct BigRadixChunk
{
    int32_t digits = 0;
    uint16_t power = 0;
};

// The state that the big-number operations share during one computation: the sticky error, the
// radix table, the buffer that big_to_text() writes into, and an optional message pump for long
// operations.
//
// The first failure of any operation is recorded here and never cleared for the life of the
// context: every later operation on it does nothing and returns that error, so a chain of
// operations can be checked once at the end. A fresh context starts without error, so one failed
// computation cannot spoil the next. Not thread-safe; one context per computation.
class BigContext
{
public:
    static constexpr int MIN_RADIX = 2;
    static constexpr int MAX_RADIX = 36;

    // Ready for use, as after big_library_init().
    BigContext();
    // Wipes the text buffer, as big_library_free() does.
    ~BigContext();
    BigContext(const BigContext&) = delete;
    BigContext& operator=(const BigContext&) = delete;

    // The sticky error; BigError::None while every operation has succeeded.
    BigError error() const { return m_error; }
    // Records `error` unless an earlier failure is already recorded.
    void recordFailure(BigError error);

    // Chunk size for a radix in MIN_RADIX..MAX_RADIX.
    const BigRadixChunk& radixChunk(int radix) const;
    void rebuildRadixTable();

    // Called between steps of big_powmod() so that an interactive caller can keep its user
    // interface alive. The pump must not use this context.
    void setMessagePump(std::function<void()> pump) { m_messagePump = std::move(pump); }
    void pumpMessages() const
    {
        if (m_messagePump)
            m_messagePump();
    }

    // The text buffer, wiped and holding at least `size` characters; its contents stay until the
    // next call or releaseTextBuffer().
    char* textBuffer(size_t size);
    void releaseTextBuffer();

private:
    BigError m_error = BigError::None;
    BigRadixChunk m_radixTable[MAX_RADIX + 1];
    std::vector<char, WipingAllocator<char>> m_textBuffer;
    std::function<void()> m_messagePump;
};

} // namespace devadire
