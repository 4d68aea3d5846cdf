#pragma once

#include "engine/EngineCallback.h"
#include "platform/Environment.h"
#include "platform/UserInterface.h"

#include <string>
#include <vector>

namespace devadire {

// The decryptor of the old file formats, a sibling program that is only started.
inline constexpr const char* LEGACY_DECRYPTOR_NAMES[] = {"WD.EXE", "wd"};

// The arguments the legacy decryptor receives for a file: the path, "/v_15" and
// "/pwd=<password>".
std::vector<std::string> LegacyDecryptorArguments(const std::string& path, const std::string& password);

// How the application answers the engine: progress, messages and questions through the
// user-interface port, in the given language.
class CApplicationCallback
{
public:
    // `programFolder` is where sibling programs live ("ExeDir"); `hasMainWindow` decides whether
    // the slow-step and shredding progress is shown.
    CApplicationCallback(platform::IUserInterface& ui, platform::Language language, bool hasMainWindow,
                         std::string programFolder);

    EngineCallback Callback();
    int32_t Handle(const EngineNotice& notice);

private:
    void ShowProgress(uint32_t stringId);
    int32_t WrongPassword(const EngineNotice& notice);

    platform::IUserInterface& m_ui;
    platform::Language m_language;
    bool m_hasMainWindow;
    std::string m_programFolder;
};

} // namespace devadire
