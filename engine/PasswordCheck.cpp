/*
 * Derives the one-byte password check from the password's stored bytes, wiping the converted copy
 * before returning.
 */
#include "engine/PasswordCheck.h"

#include "platform/TextCodec.h"
#include "platform/Wipe.h"

namespace devadire {

uint8_t PasswordCheckByte(const std::string& password)
{
    std::string stored = platform::toStoredText(password);
    uint8_t check = 0x58;
    for (size_t k = 0; k < stored.size(); ++k)
        check ^= static_cast<uint8_t>(static_cast<uint8_t>(stored[k]) * (k + 1));
    WipeString(stored);
    return check;
}

} // namespace devadire
