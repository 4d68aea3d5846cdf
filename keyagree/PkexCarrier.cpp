/*
 * Completes a key agreement from a received carrier. It reads the partner's public key block,
 * which an answer carrier prefixes with a check byte, and computes the shared value with the own
 * private key. From that value it derives the session password and stores it in the entry. When a
 * check byte is expected, it is compared with the one computed from the password, and the user is
 * told the outcome. A working copy is wiped with the file wiper after use.
 */
#include "keyagree/PkexCarrier.h"

#include "app/LocalisedStrings.h"
#include "app/ReferenceCodes.h"
#include "keyagree/DiffieHellman.h"
#include "keyagree/PkexGroup.h"
#include "passwords/EntryTags.h"
#include "shred/Wiper.h"

namespace devadire {

bool OpenPkexCarrier(CCryptedCarrier& carrier, const std::string& path, OpenMode mode, size_t payloadSize,
                     bool allowConversion, const EngineCallback& callback)
{
    // Every carrier opens with the same fixed password and extension, and the payload size is
    // given by the caller.
    return carrier.Open(path, mode, callback, PKEX_CARRIER_PASSWORD, static_cast<int64_t>(payloadSize), false,
                        PKEX_CARRIER_EXTENSION, 0, allowConversion);
}

bool AgreeFromCarrier(PkexServices& services, std::string_view privateKeyText, CValueSet& entry,
                      const ReceivedCarrier& carrier, bool expectCheckByte)
{
    uint8_t receivedCheck = 0;
    KeyBlock partnerBlock;
    {
        CCryptedCarrier reader;
        // An answer payload holds one check byte in front of the 256-byte key block.
        const size_t payloadSize = expectCheckByte ? PKEX_ANSWER_PAYLOAD_SIZE : PKEX_START_PAYLOAD_SIZE;
        // Conversion is allowed only when the original carrier is read, not a working copy.
        if (!OpenPkexCarrier(reader, carrier.toRead, OpenMode::Read, payloadSize, !carrier.isWorkingCopy(),
                             services.engineCallback)) {
            reader.Close();
            return false;
        }
        // A short read of either field makes the call fail. The reader is closed on every path
        // before the result is used.
        bool complete = !expectCheckByte || reader.Read(&receivedCheck, 1) == 1;
        complete = complete && reader.Read(partnerBlock.data(), partnerBlock.size()) == partnerBlock.size();
        reader.Close();
        if (!complete)
            return false;
    }

    auto partnerText = KeyBlockToText(partnerBlock, PKEX_KEY_RADIX);
    if (partnerText.isError())
        return false;
    auto agreedText = ComputeSessionKey(privateKeyText, partnerText.value().str(), services.ui);
    if (agreedText.isError())
        return false;
    KeyBlock agreedBlock;
    // The agreed text is turned back into a block, because MakeSessionPassword works on its bytes.
    if (TextToKeyBlock(agreedText.value().str(), PKEX_KEY_RADIX, agreedBlock).isError())
        return false;
    SecretString password = MakeSessionPassword(agreedBlock);

    if (expectCheckByte) {
        // On a mismatch the error is shown with its reference code, and the entry is left
        // unchanged.
        if (SessionCheckByte(password.str()) != receivedCheck) {
            services.ui.messageBox(WithReferenceCode(GetString(STRING_CHECK_BYTE_MISMATCH), REFERENCE_PKEX0006),
                                   platform::MessageButtons::Ok, platform::MessageIcon::Error);
            return false;
        }
        services.ui.messageBox(GetString(STRING_CHECK_BYTE_MATCH), platform::MessageButtons::Ok,
                               platform::MessageIcon::Information);
    }

    // The result of the wipe is ignored: the password is stored whether or not the wipe succeeds.
    if (carrier.isWorkingCopy()) {
        WipeSettings settings;
        settings.userInterface = &services.ui;
        settings.language = ActiveLanguage();
        (void)WipeFile(carrier.toRead, {}, settings);
    }
    entry.SetText(EntryTag::PASSWORD, password.str());
    return true;
}

} // namespace devadire
