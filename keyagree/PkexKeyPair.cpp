#include "keyagree/PkexKeyPair.h"

#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexEntryTags.h"
#include "keyagree/PkexGroup.h"
#include "platform/TextCodec.h"

namespace devadire {

void FillPkexKeyPairEntry(CValueSet& entry, const std::string& name, const std::string& info,
                          const KeyBlock& privateKey, const KeyBlock& publicKey)
{
    entry.RemoveAt(0, entry.Count());
    entry.SetByte(PkexEntryTag::TYPE, 0);
    entry.SetLong(PkexEntryTag::RESERVED, 0);
    entry.SetText(PkexEntryTag::NAME, "");
    entry.SetText(PkexEntryTag::INFO, "");
    entry.SetText(PkexEntryTag::PASSWORD, "");
    entry.SetByte(PkexEntryTag::TYPE, PKEX_KEY_PAIR_ENTRY_TYPE);
    entry.Set(PkexEntryTag::PRIVATE_KEY, CTypedValue::Block(0));
    entry.Set(PkexEntryTag::PUBLIC_KEY, CTypedValue::Block(0));

    entry.SetText(PkexEntryTag::NAME, platform::toStoredText(name));
    entry.SetText(PkexEntryTag::INFO, platform::toStoredText(info));
    entry.Set(PkexEntryTag::PRIVATE_KEY, CTypedValue::Block(privateKey.data(), privateKey.size()));
    entry.Set(PkexEntryTag::PUBLIC_KEY, CTypedValue::Block(publicKey.data(), publicKey.size()));
}

bool IsPkexKeyPairEntry(const CValueSet& entry)
{
    return entry.GetByte(PkexEntryTag::TYPE) == PKEX_KEY_PAIR_ENTRY_TYPE;
}

bool ReadEntryKeyBlock(const CValueSet& entry, ValueTag tag, KeyBlock& block)
{
    const CTypedValue* value = entry.Find(tag);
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
        if (!drawAgain || !drawAgain(random))
            return Error::withMessage("no random data for a usable private key");
    }

    KeyBlock privateBlock;
    KeyBlock publicBlock;
    if (auto result = TextToKeyBlock(pair.publicKeyText.str(), PKEX_KEY_RADIX, publicBlock); result.isError())
        return result.error();
    if (auto result = TextToKeyBlock(pair.privateKeyText.str(), PKEX_KEY_RADIX, privateBlock); result.isError())
        return result.error();
    FillPkexKeyPairEntry(entry, name, info, privateBlock, publicBlock);
    return pair;
}

} // namespace devadire
