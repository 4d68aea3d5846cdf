#pragma once

#include "keyagree/KeyBlock.h"
#include "platform/ErrorOr.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"
#include "values/CValueSet.h"

#include <functional>
#include <string>

namespace devadire {

// Makes `entry` a PKEx key pair entry (CPasswordEntry::CreatePKExKeyPair) with the name and info
// (UTF-8, stored as entry texts) and the two key blocks: tags 10, 50, 1, 101, 200, 220, 221 in
// this order, the password empty.
void FillPkexKeyPairEntry(CValueSet& entry, const std::string& name, const std::string& info,
                          const KeyBlock& privateKey, const KeyBlock& publicKey);

// Whether `entry` is of the key pair type.
bool IsPkexKeyPairEntry(const CValueSet& entry);
// Reads a key block (EntryTag::PRIVATE_KEY or PUBLIC_KEY); false unless the element is a
// block of exactly 256 bytes.
bool ReadEntryKeyBlock(const CValueSet& entry, ValueTag tag, KeyBlock& block);

// Replaces `block` with fresh random bytes; false when none could be had.
using KeyBlockSource = std::function<bool(KeyBlock& block)>;

// The new key pair's private key text (hexadecimal), which the agreement of an answer needs.
struct PkexKeyPair
{
    SecretString privateKeyText;
    SecretString publicKeyText;
};

// Makes a key pair from the 256 random bytes in `random` and fills `entry` with it (see
// FillPkexKeyPairEntry). The bytes are the private key as they are; a value that cannot serve
// (below 2, or one whose public key lies outside 2 .. p - 2) is replaced by bytes from `drawAgain`
// until one can. Fails when `drawAgain` fails or the computation fails; `entry` is then untouched.
ErrorOr<PkexKeyPair> CreatePkexKeyPair(KeyBlock& random, const KeyBlockSource& drawAgain, const std::string& name,
                                       const std::string& info, CValueSet& entry, platform::IUserInterface& ui);

} // namespace devadire
