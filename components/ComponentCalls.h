#pragma once

#include "components/CComponentSet.h"
#include "platform/UserInterface.h"
#include "platform/Wipe.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace devadire {

// The calls the system makes to its external components, with the answers it relies on. Each
// call uses the component as it is in `components` (created or not) and never creates one.
// Texts are UTF-8 here; in the value sets they travel as stored bytes.

enum class PasswordPurpose {
    Existing, // the password of existing data: open, decrypt
    New, // a new password: hide, encrypt, create
};

struct PasswordRequest
{
    std::string file; // the file the password is for
    PasswordPurpose purpose = PasswordPurpose::Existing;
    std::string prompt; // shown in the dialog
    uint8_t option = 0; // an option of the calling operation, passed through
    std::string extraText; // an additional text from the caller
};

// The password the user gave. Empty when the user cancelled (the run delivered no result) or
// there is no Password component.
SecretString AskPassword(CComponentSet& components, const PasswordRequest& request);

enum class GeneratorCaller : uint8_t {
    ManagementView = 0,
    EntryEditor = 1,
};

// A generated password; empty unless the generator's run returned 1.
SecretString GeneratePassword(CComponentSet& components, GeneratorCaller caller);

// Fills `buffer` with `count` random bytes from the Random component. True only when its run
// returned 1 with a block of exactly `count` bytes; otherwise `buffer` is left as it was.
bool CollectRandom(CComponentSet& components, uint8_t* buffer, size_t count);

// The carrier chooser's operations; true when the chooser answers CHOICE_OK. After a failure the
// output paths are empty.
// Mode 0: choose an existing carrier.
bool ChooseExistingCarrier(CComponentSet& components, const std::string& text, CarrierPaths& paths);
// Mode 1: choose or create a carrier for `bytes` data bytes.
bool ChooseCarrierForBytes(CComponentSet& components, uint32_t bytes, CarrierPaths& paths);
// Mode 2.
bool UpdateChosenCarrier(CComponentSet& components, const std::string& path, uint32_t number,
                         const std::string& secondPath, std::string& updatedPath);
// The check operation: true when the chooser answers CHECK_USABLE for `path` holding
// `neededBytes` data bytes (0 for the plain access and capacity tests).
bool CheckChosenCarrier(CComponentSet& components, const std::string& path, uint32_t neededBytes, uint32_t second,
                        std::string& updatedPath, std::string& secondPath);

// Results of ConvertGraphic besides the converter's own result bytes.
inline constexpr uint8_t CONVERT_REFUSED = 238; // nothing to do, nothing that can be done, or no converter
inline constexpr uint8_t CONVERT_SOURCE_UNUSABLE = 64; // the converter's query refused the source

// Converts the picture at `source` into `target` with the graphic converter, chosen by the last
// three characters of both paths (case ignored): a GIF or PCX source into a BMP or DIB target
// gives the converter's result byte; equal endings, other pairs and unknown sources give
// CONVERT_REFUSED; a source that the converter's query refuses gives CONVERT_SOURCE_UNUSABLE.
// Without a converter it shows "INTERNAL ERROR: GConvert API not initialized" with a stop icon
// through `userInterface` and returns CONVERT_REFUSED.
uint8_t ConvertGraphic(CComponentSet& components, platform::IUserInterface& userInterface, const std::string& source,
                       const std::string& target);

} // namespace devadire
