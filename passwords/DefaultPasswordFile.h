#pragma once

#include "platform/UserInterface.h"
#include "values/CValueSet.h"

#include <cstdint>
#include <string>

namespace devadire {

// The settings of Password Management in the settings broadcast.
namespace PasswordSettingsTag {
inline constexpr ValueTag DEFAULT_FILE = 300; // text: path of the default password file
inline constexpr ValueTag ASK_DEFAULT_FILE = 301; // byte: "AskForDefaultPWManagementFile"
} // namespace PasswordSettingsTag

struct PasswordFileSettings
{
    std::string defaultFile; // UTF-8
    uint8_t askForDefaultFile = 0;
};

// Reads the two settings from a settings value set (missing elements keep the defaults).
PasswordFileSettings ReadPasswordFileSettings(const CValueSet& settings);
// Writes them back into a settings value set.
void WritePasswordFileSettings(const PasswordFileSettings& values, CValueSet& settings);

// Whether a file of that name is found and it is not a folder.
bool IsExistingFile(const std::string& path);

// What Password Management does when it is first shown with a local file.
enum class FirstOpening {
    Welcome, // no default file: show the welcome text, open nothing
    FileMissing, // the default file is not there: say so, open nothing
    OpenFile, // open the default file, asking for its password with the prompt
};

struct FirstOpeningDecision
{
    FirstOpening action = FirstOpening::Welcome;
    std::string text; // the welcome text, the missing-file message, or the password prompt
};

FirstOpeningDecision DecideFirstOpening(const std::string& defaultFile);

// Whether to offer the current file as the default one: when no existing file is named by the
// default path while the current list file exists.
bool ShouldOfferAsDefault(const std::string& defaultFile, const std::string& currentFile);

// After the list was saved, when the component closes: asks (string 134) whether the current
// file becomes the default one. True on Yes, and `settings` then names the current file; the
// caller writes the settings at once.
bool OfferAsDefault(platform::IUserInterface& ui, PasswordFileSettings& settings, const std::string& currentFile);

} // namespace devadire
