#pragma once

#include <cstdint>
#include <string>

namespace devadire {

// RC4 keyed with the first 16 bytes of the SHA-1 digest of a password. Encryption and
// decryption are the same operation: each Crypt XORs one keystream byte onto a byte.
class CStreamCipher
{
public:
    CStreamCipher() = default;
    virtual ~CStreamCipher();
    CStreamCipher(const CStreamCipher&) = delete;
    CStreamCipher& operator=(const CStreamCipher&) = delete;

    // Re-initialises the whole state from `password`, the user's text in UTF-8. The key is taken
    // over its stored bytes (platform/TextCodec.h), so "Passwört" keys with the Windows-1252 byte
    // 0xF6. An empty password keys the cipher as "KZ". The private copies are wiped afterwards.
    void SetKey(std::string password);

    // Keys the cipher directly with a 16-byte RC4 key (the first 16 digest bytes in SetKey).
    void SetKeyBytes(const uint8_t* key16);

    // byte ^= next keystream byte; returns the same reference. Pass 0 to draw raw keystream.
    uint8_t& Crypt(uint8_t& byte)
    {
        m_i = (m_i + 1) & 0xFF;
        m_j = (m_j + m_s[m_i]) & 0xFF;
        uint8_t swap = m_s[m_i];
        m_s[m_i] = m_s[m_j];
        m_s[m_j] = swap;
        byte ^= m_s[(m_s[m_i] + m_s[m_j]) & 0xFF];
        return byte;
    }

    // Crypt over a buffer, in order: the same bytes as calling Crypt on each one.
    void CryptBuffer(uint8_t* bytes, size_t count);

    // The suffix that keys the position cipher of a carrier after the password.
    static constexpr const char* POSITION_KEY_SUFFIX = "_DaDeR_SEED";

private:
    int32_t m_i = 0;
    int32_t m_j = 0;
    uint8_t m_s[256] = {};
    uint8_t m_k[256] = {};
};

} // namespace devadire
