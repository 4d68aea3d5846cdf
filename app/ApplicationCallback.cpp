/*
 * Translates engine notices into user-interface actions. The lambda from Callback forwards each
 * notice to Handle, which picks by kind between updating progress, hiding it, showing message
 * boxes in the configured language and pumping messages, and returns the value the engine gets
 * back. Only a localised message with style flags returns the user's answer; every other path
 * answers 0. A wrong-password notice goes to WrongPassword, which looks for a legacy decryptor in
 * the program folder and, if the user agrees, starts it detached with the file's path and
 * password, then wipes its copy of the password.
 */
#include "app/ApplicationCallback.h"

#include "app/EngineText.h"
#include "app/LocalisedStrings.h"
#include "app/ReferenceCodes.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Wipe.h"

namespace devadire {

std::vector<std::string> LegacyDecryptorArguments(const std::string& path, const std::string& password)
{
    return {path, "/v_15", "/pwd=" + password};
}

CApplicationCallback::CApplicationCallback(platform::IUserInterface& ui, platform::Language language,
                                           bool hasMainWindow, std::string programFolder)
    : m_ui(ui)
    , m_language(language)
    , m_hasMainWindow(hasMainWindow)
    , m_programFolder(std::move(programFolder))
{ }

EngineCallback CApplicationCallback::Callback()
{
    // The lambda captures this, so the returned callback must not be called after this object is
    // destroyed.
    return [this](const EngineNotice& notice) { return Handle(notice); };
}

void CApplicationCallback::ShowProgress(uint32_t stringId)
{
    m_ui.showProgress(GetString(stringId, m_language));
}

int32_t CApplicationCallback::Handle(const EngineNotice& notice)
{
    switch (notice.kind) {
    case EngineKind::PROGRESS:
        // A zero total is skipped, so the progress bar never gets a zero denominator; first is the
        // total and second the amount done, e.g. first 200 and second 50 shows 50 of 200.
        if (notice.first > 0)
            m_ui.setProgress(static_cast<uint64_t>(notice.second), static_cast<uint64_t>(notice.first));
        return 0;
    case EngineKind::SLOW_STEP:
        // First 1 starts the slow step (shown only with a main window) and 0 ends it; any other
        // value changes nothing.
        if (notice.first == 1 && m_hasMainWindow)
            ShowProgress(1247);
        else if (notice.first == 0)
            m_ui.hideProgress();
        return 0;
    case EngineKind::MESSAGE: {
        m_ui.hideProgress();
        // Engine message codes that map to string id 0 are dropped without a box, after the
        // progress was already hidden.
        uint32_t id = EngineMessageStringId(notice.first);
        if (id == 0)
            return 0;
        std::string text = GetString(id, m_language);
        // A non-zero second carries message-box style flags, and the user's answer goes back to
        // the engine; without flags a plain warning is shown and 0 is returned.
        if (notice.second != 0) {
            auto style = platform::messageStyleFromFlags(static_cast<uint32_t>(notice.second));
            return m_ui.messageBox(text, style.buttons, style.icon);
        }
        m_ui.messageBox(text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
        return 0;
    }
    case EngineKind::OPERATION_BEGIN:
        // First 1 selects string 1229; any other value selects 1230.
        ShowProgress(notice.first == 1 ? 1229 : 1230);
        return 0;
    case EngineKind::OPERATION_END:
    case EngineKind::OPERATION_DONE:
        m_ui.hideProgress();
        return 0;
    case EngineKind::SHREDDING:
        if (notice.first == 1 && m_hasMainWindow)
            ShowProgress(1260);
        else if (notice.first == 0)
            m_ui.hideProgress();
        return 0;
    case EngineKind::WRONG_PASSWORD:
        return WrongPassword(notice);
    case EngineKind::PUMP:
        m_ui.pumpMessages();
        return 0;
    default:
        return 0;
    }
}

int32_t CApplicationCallback::WrongPassword(const EngineNotice& notice)
{
    m_ui.hideProgress();
    std::string path(notice.path);
    std::string text = FormatString(GetString(1346, m_language), platform::fileName(path));
    std::string decryptor;
    for (const char* name : LEGACY_DECRYPTOR_NAMES) {
        // An empty program folder yields no candidate, so no decryptor is found. Otherwise the
        // names are tried in order and the first regular file wins; the name is appended directly,
        // so the folder must already end with its separator.
        std::string candidate = m_programFolder.empty() ? std::string() : m_programFolder + name;
        if (!candidate.empty() && platform::isRegularFile(candidate)) {
            decryptor = candidate;
            break;
        }
    }
    if (decryptor.empty()) {
        // No decryptor for the old formats is installed: explain, without offering to start it.
        m_ui.messageBox(text.substr(0, text.find("\n\n")), platform::MessageButtons::Ok,
                        platform::MessageIcon::Warning);
        return 0;
    }
    // Here the full text, including the part after the blank line, is asked as a yes/no question;
    // any answer but yes ends without starting anything.
    int answer = m_ui.messageBox(text, platform::MessageButtons::YesNo, platform::MessageIcon::Question);
    if (answer != platform::ANSWER_YES)
        return 0;
    std::string password(notice.password);
    auto result
        = platform::startProcess(decryptor, LegacyDecryptorArguments(path, password), platform::ProcessWait::Detach);
    // The local copy of the password is wiped right after the start attempt, whether or not it
    // succeeded.
    WipeString(password);
    if (!result.started) {
        m_ui.messageBox(GetString(1345, m_language) + "\n\n" + REFERENCE_K1VB6667, platform::MessageButtons::Ok,
                        platform::MessageIcon::Error);
    }
    return 0;
}

} // namespace devadire
