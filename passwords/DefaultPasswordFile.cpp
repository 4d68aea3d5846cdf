/*
 * Reads and writes the default-file settings and decides two things about the default password
 * file: what to do when Password Management is first shown, and whether to offer the current file
 * as the new default.
 */
#include "passwords/DefaultPasswordFile.h"

#include "app/LocalisedStrings.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"

namespace devadire {

namespace {

constexpr uint32_t STRING_SET_DEFAULT = 134;
constexpr uint32_t STRING_WELCOME = 169;
constexpr uint32_t STRING_NOT_FOUND = 1195;
constexpr uint32_t STRING_OPEN_PASSWORD = 1288;

} // namespace

PasswordFileSettings ReadPasswordFileSettings(const CValueSet& settings)
{
    PasswordFileSettings values;
    // The path is converted from its stored text form here, and WritePasswordFileSettings converts
    // it back with toStoredText.
    values.defaultFile = platform::fromStoredText(settings.GetText(PasswordSettingsTag::DEFAULT_FILE));
    values.askForDefaultFile = settings.GetByte(PasswordSettingsTag::ASK_DEFAULT_FILE);
    return values;
}

void WritePasswordFileSettings(const PasswordFileSettings& values, CValueSet& settings)
{
    settings.SetText(PasswordSettingsTag::DEFAULT_FILE, platform::toStoredText(values.defaultFile));
    settings.SetByte(PasswordSettingsTag::ASK_DEFAULT_FILE, values.askForDefaultFile);
}

bool IsExistingFile(const std::string& path)
{
    // An empty path is never an existing file, so an empty default always counts as missing to
    // ShouldOfferAsDefault.
    return !path.empty() && platform::exists(path) && !platform::isDirectory(path);
}

FirstOpeningDecision DecideFirstOpening(const std::string& defaultFile)
{
    // An empty default shows the welcome text without checking any file; a set but missing file
    // gives the not-found message naming the path.
    if (defaultFile.empty())
        return {FirstOpening::Welcome, GetString(STRING_WELCOME)};
    if (!IsExistingFile(defaultFile))
        return {FirstOpening::FileMissing, FormatString(GetString(STRING_NOT_FOUND), defaultFile)};
    return {FirstOpening::OpenFile, FormatString(GetString(STRING_OPEN_PASSWORD), defaultFile)};
}

bool ShouldOfferAsDefault(const std::string& defaultFile, const std::string& currentFile)
{
    return !IsExistingFile(defaultFile) && IsExistingFile(currentFile);
}

bool OfferAsDefault(platform::IUserInterface& ui, PasswordFileSettings& settings, const std::string& currentFile)
{
    if (!ShouldOfferAsDefault(settings.defaultFile, currentFile))
        return false;
    if (ui.messageBox(GetString(STRING_SET_DEFAULT), platform::MessageButtons::YesNo, platform::MessageIcon::Question)
        != platform::ANSWER_YES)
        return false;
    settings.defaultFile = currentFile;
    return true;
}

} // namespace devadire
