// Password list records on a memory card: the input is what the card holds from the list offset
// on, before encryption; it is encrypted with the card password onto an emulated card whose
// memory ends where the input ends, and the list is loaded from there.

#include "engine/CStreamCipher.h"
#include "fuzz/FuzzSupport.h"
#include "passwords/CPasswordListCard.h"
#include "platform/ScriptedUserInterface.h"

#include <cstdlib>

#ifndef FUZZ_CARD_LIBRARY
#error "FUZZ_CARD_LIBRARY names the emulated card driver"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    constexpr const char* PASSWORD = "card password";
    fuzz::ClearScratch();

    fuzz::Bytes card(CPasswordListCard::LIST_OFFSET, 0);
    card.insert(card.end(), data, data + size);
    CStreamCipher cipher;
    cipher.SetKey(PASSWORD);
    cipher.CryptBuffer(card.data() + CPasswordListCard::LIST_OFFSET, size);
    const std::string cardFile = fuzz::WriteScratchFile("card.bin", card.data(), card.size());
    ::setenv("DEVADIRE_SCARD_FILE", cardFile.c_str(), 1);
    ::setenv("DEVADIRE_SCARD_MEMSIZE", std::to_string(card.size()).c_str(), 1);

    platform::ScriptedUserInterface ui;
    CSmartCardDevice device(ui, FUZZ_CARD_LIBRARY, [](unsigned) {});
    CPasswordListCard listCard(device, ui);
    const CardResult result = listCard.LoadFromCard(SecretString(PASSWORD));
    fuzz::Check(result == CardResult::Ok || result == CardResult::LoadFailed, "the emulated card did not open");
    fuzz::Check(listCard.Position() <= card.size(), "read past the end of the card");
    if (result == CardResult::Ok)
        fuzz::Check(listCard.List().IsValid(), "a loaded list is not valid");
    else
        fuzz::Check(listCard.List().IsValid() && listCard.List().GetCount() == 0, "a failed load kept a list");
    return 0;
}
