/*
 * Builds and reads the password-list entries that hold a PKEx key pair. CreatePkexKeyPair takes
 * random bytes as the private key and replaces them with fresh bytes until both keys are usable.
 * It then turns both key texts back into blocks for FillPkexKeyPairEntry, which rebuilds the entry
 * through CPasswordEntry. IsPkexKeyPairEntry and ReadEntryKeyBlock let later steps recognise such
 * an entry and take its 256-byte blocks out again.
 */
#include "keyagree/PkexKeyPair.h"

#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexGroup.h"
#include "passwords/CPasswordEntry.h"
#include "passwords/EntryTags.h"
#include "platform/TextCodec.h"

#include <vector>

namespace devadire {

void FillPkexKeyPairEntry(CValueSet& entry, const std::string& name, const std::string& info,
                          const KeyBlock& privateKey, const KeyBlock& publicKey)
{
    std::vector<uint8_t> privateBytes(privateKey.data(), privateKey.data() + privateKey.size());
    std::vector<uint8_t> publicBytes(publicKey.data(), publicKey.data() + publicKey.size());
    CPasswordEntry made;
    made.CreatePKExKeyPair(platform::toStoredText(name), platform::toStoredText(info), publicBytes, privateBytes);
    // Only the private copy is wiped, once CPasswordEntry has built the entry from it.
    WipeBuffer(privateBytes.data(), privateBytes.size());
    // Every element of `entry` is removed before appending, so `entry` ends up with exactly the
    // elements of the new entry, in CPasswordEntry's order.
    entry.RemoveAt(0, entry.Count());
    for (size_t index = 0; index < made.Count(); ++index)
        entry.Append(made.At(index));
}

bool IsPkexKeyPairEntry(const CValueSet& entry)
{
    return entry.GetByte(EntryTag::TYPE) == EntryType::PKEX_KEY_PAIR;
}

bool ReadEntryKeyBlock(const CValueSet& entry, ValueTag tag, KeyBlock& block)
{
    const CTypedValue* value = entry.Find(tag);
    // A missing tag, another value type or a size other than KEY_BLOCK_SIZE returns false and
    // leaves `block` unchanged.
    if (value == nullptr || value->Type() != ValueType::Block || value->Bytes().size() != KEY_BLOCK_SIZE)
        return false;
    std::copy(value->Bytes().begin(), value->Bytes().end(), block.data());
    return true;
}

ErrorOr<PkexKeyPair> CreatePkexKeyPair(KeyBlock& random, const KeyBlockSource& drawAgain, const std::string& name,
                                       const std::string& info, CValueSet& entry, platform::IUserInterface& ui)
{
    PkexKeyPair pair;
    for (;;) {
        auto privateText = KeyBlockToText(random, PKEX_KEY_RADIX);
        if (privateText.isError())
            return privateText.error();
        if (IsUsablePrivateKey(privateText.value().str())) {
            auto publicText = ComputePublicKey(privateText.value().str(), ui);
            if (publicText.isError())
                return publicText.error();
            if (IsUsablePublicKey(publicText.value().str())) {
                pair.privateKeyText = privateText.value();
                pair.publicKeyText = publicText.value();
                break;
            }
        }
        // `random` is refilled in place, so the next pass reads the new bytes. An empty
        // `drawAgain` ends the loop with an error at the first unusable value.
        if (!drawAgain || !drawAgain(random))
            return Error::withMessage("no random data for a usable private key");
    }

    KeyBlock privateBlock;
    KeyBlock publicBlock;
    if (auto result = TextToKeyBlock(pair.publicKeyText.str(), PKEX_KEY_RADIX, publicBlock); result.isError())
        return result.error();
    if (auto result = TextToKeyBlock(pair.privateKeyText.str(), PKEX_KEY_RADIX, privateBlock); result.isError())
        return result.error();
    // Runs only after every step that can fail, so an error above leaves `entry` untouched.
    FillPkexKeyPairEntry(entry, name, info, privateBlock, publicBlock);
    return pair;
}

} // namespace devadire
