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

void CStreamCipher::CryptBuffer(uint8_t* bytes, size_t count)
{
    // The indices live in registers for the whole buffer: written through `bytes`, the members
    // would otherwise be reloaded after every byte, since a byte pointer may alias them.
    uint32_t i = static_cast<uint32_t>(m_i);
    uint32_t j = static_cast<uint32_t>(m_j);
    uint8_t* state = m_s;
    for (size_t index = 0; index < count; ++index) {
        i = (i + 1) & 0xFF;
        uint8_t atI = state[i];
        j = (j + atI) & 0xFF;
        uint8_t atJ = state[j];
        state[i] = atJ;
        state[j] = atI;
        bytes[index] ^= state[(atI + atJ) & 0xFF];
    }
    m_i = static_cast<int32_t>(i);
    m_j = static_cast<int32_t>(j);
}

} // namespace devadire
