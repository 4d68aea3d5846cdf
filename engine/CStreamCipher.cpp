#include "engine/CStreamCipher.h"

#include "engine/CSha1.h"
#include "platform/TextCodec.h"
#include "platform/Wipe.h"

namespace devadire {

CStreamCipher::~CStreamCipher()
{
    m_i = 0;
    m_j = 0;
    WipeBuffer(m_s, sizeof m_s);
    WipeBuffer(m_k, sizeof m_k);
}

void CStreamCipher::SetKey(std::string password)
{
    if (password.empty())
        password = "KZ";
    std::string stored = platform::toStoredText(password);
    Sha1Digest digest = CSha1::Hash(stored);
    SetKeyBytes(digest.data());
    WipeBuffer(digest.data(), digest.size());
    WipeString(stored);
    WipeString(password);
}

void CStreamCipher::SetKeyBytes(const uint8_t* key16)
{
    for (int n = 0; n < 256; ++n)
        m_k[n] = key16[n % 16];
    for (int n = 0; n < 256; ++n)
        m_s[n] = static_cast<uint8_t>(n);
    int32_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + m_s[i] + m_k[i]) & 0xFF;
        uint8_t swap = m_s[i];
        m_s[i] = m_s[j];
        m_s[j] = swap;
    }
    m_i = 0;
    m_j = 0;
}

namespace {

// One keystream byte onto *byte; `State` is the byte table or its word-sized working copy.
template <typename State> inline void cryptByte(State* state, uint32_t& i, uint32_t& j, uint8_t* byte)
{
    i = (i + 1) & 0xFF;
    uint32_t atI = state[i];
    j = (j + atI) & 0xFF;
    uint32_t atJ = state[j];
    state[i] = static_cast<State>(atJ);
    state[j] = static_cast<State>(atI);
    *byte ^= static_cast<uint8_t>(state[(atI + atJ) & 0xFF]);
}

// From this many bytes on, the table is worked on as a local copy of 32-bit words: no byte
// written through the caller's pointer can alias it, and word loads and stores avoid the
// partial-register stalls of byte ones. About 1.4 times as fast; the copy is wiped afterwards.
constexpr size_t WORD_TABLE_FROM = 256;

} // namespace

void CStreamCipher::CryptBuffer(uint8_t* bytes, size_t count)
{
    uint32_t i = static_cast<uint32_t>(m_i);
    uint32_t j = static_cast<uint32_t>(m_j);
    if (count < WORD_TABLE_FROM) {
        for (size_t index = 0; index < count; ++index)
            cryptByte(m_s, i, j, bytes + index);
    } else {
        uint32_t table[256];
        for (size_t n = 0; n < 256; ++n)
            table[n] = m_s[n];
        for (size_t index = 0; index < count; ++index)
            cryptByte(table, i, j, bytes + index);
        for (size_t n = 0; n < 256; ++n)
            m_s[n] = static_cast<uint8_t>(table[n]);
        WipeBuffer(table, sizeof table);
    }
    m_i = static_cast<int32_t>(i);
    m_j = static_cast<int32_t>(j);
}

} // namespace devadire
