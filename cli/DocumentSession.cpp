/*
 * Builds and runs the per-command session. The constructor installs the Password component from
 * the options and a carrier-creator factory bound to the given carrier choice, creates both, and
 * builds the document on a secure working space. The destructor resets the document and reports
 * when its working folder could not be shredded. Load asks for a password only for an existing
 * file, then goes through Report, which turns the document's last result into messages and an exit
 * code. The free functions parse --format and the password options and map result codes to exit
 * codes.
 */
#include "cli/DocumentSession.h"

#include "platform/TerminalText.h"

#include "app/EngineMessages.h"
#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "app/StringTable.h"
#include "cli/Arguments.h"
#include "cli/ExitCodes.h"
#include "components/ComponentCalls.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace devadire::cli {

using namespace DocumentResult;

// m_callback and m_space take m_ui, which is already built here because it is declared before
// them.
DocumentSession::DocumentSession(const PasswordOptions& password, CarrierChoiceOptions carrier)
    : m_callback(m_ui, ActiveLanguage(), true, ReadExeDir())
    , m_space(WipeSettings{&m_ui, ActiveLanguage(), 0, {}})
{
    InstallPasswordComponent(m_components, password);
    // The carrier choice is copied into the factory, so every creator it makes works on the choice
    // given here.
    m_components.SetCarrierCreatorFactory([carrier] {
        return std::make_shared<CPathCarrierCreator>(
            carrier, [](const std::string& message) { std::fprintf(stderr, "devadire-cli: %s\n", message.c_str()); });
    });
    // && stops at the first failure, so no carrier creator is made when the Password component
    // fails.
    m_ready = m_components.Create(ComponentKind::Password) && m_components.Create(ComponentKind::CarrierCreator);
    if (!m_ready)
        std::fprintf(stderr, "devadire-cli: INTERNAL ERROR: the components could not be started\n");
    m_engineCallback = m_callback.Callback();
    // The document is built even when the session is not ready, so the destructor always has one
    // to reset.
    m_document = std::make_unique<CDevadireDoc>(m_components, m_space, m_ui, m_engineCallback);
}

DocumentSession::~DocumentSession()
{
    // A failed Reset can only be reported here, since a destructor cannot return an exit code.
    if (!m_document->Reset())
        std::fprintf(stderr, "devadire-cli: the working folder %s could not be shredded completely\n",
                     m_space.Folder().c_str());
}

void DocumentSession::SwitchPasswordSource(const PasswordOptions& password)
{
    // The old component is released before the new one is installed under the same kind.
    m_components.Release(ComponentKind::Password);
    InstallPasswordComponent(m_components, password);
    if (!m_components.Create(ComponentKind::Password))
        std::fprintf(stderr, "devadire-cli: INTERNAL ERROR: the Password component could not be started\n");
}

SecretString DocumentSession::AskNewPassword(const std::string& target)
{
    PasswordRequest request{target, PasswordPurpose::New, "New password for " + target + ": ", 0, {}};
    // Qualified because the member AskPassword would otherwise hide the free function of that
    // name.
    return devadire::AskPassword(m_components, request);
}

SecretString DocumentSession::AskPassword(const std::string& path, const std::string& prompt)
{
    return AskExistingPassword(m_components, path, prompt);
}

bool DocumentSession::Interrupted()
{
    if (!platform::interruptRequested())
        return false;
    std::fprintf(stderr, "devadire-cli: interrupted; nothing more is written and what was written goes again\n");
    return true;
}

int DocumentSession::Load(const std::string& path)
{
    CDevadireDoc::LoadRequest request;
    request.path = path;
    if (platform::exists(path)) // a missing file is reported without asking for its password
        request.password = AskPassword(path, "Password for " + path + ": ");
    int loaded = Report(m_document->Load(request));
    if (loaded == EXIT_OK)
        NoteProtection(m_document->LastProtection());
    return loaded;
}

void DocumentSession::NoteProtection(Protection protection)
{
    // m_unprotectedNoted keeps the note to one per session, however many files are loaded or
    // checked.
    if (protection != Protection::Unprotected || m_unprotectedNoted)
        return;
    m_unprotectedNoted = true;
    std::fprintf(stderr, "devadire-cli: %s\n", GetString(STRING_NO_TAMPER_PROTECTION).c_str());
}

bool ParseFormatOption(const Arguments& arguments, std::optional<ProtectionFormat>& format)
{
    auto value = arguments.value("format");
    if (!value)
        return true;
    if (*value == "sealed") {
        format = ProtectionFormat::Sealed;
    } else if (*value == "classic") {
        format = ProtectionFormat::Classic;
    } else {
        std::fprintf(stderr, "devadire-cli: --format takes sealed or classic\n");
        return false;
    }
    return true;
}

int DocumentSession::Report(int32_t result)
{
    return Report(result, m_document->FailedPath(), m_document->NameProblems(), m_document->Problem());
}

int DocumentSession::Report(int32_t result, const std::string& failedPath, const std::vector<NameCheck>& names,
                            const std::string& problem)
{
    if (result == OK)
        return EXIT_OK;
    // The engine has explained a refusal already, and a missing password was explained by the
    // Password component.
    ShowEngineError(result, true, m_ui, ActiveLanguage());
    for (const auto& name : names)
        std::fprintf(stderr, "devadire-cli: %s\n", NameProblemText(name).c_str());
    // Problem text and paths go through EscapeForTerminal before they are printed.
    if (!problem.empty())
        std::fprintf(stderr, "devadire-cli: %s\n", platform::EscapeForTerminal(problem).c_str());
    else if (!failedPath.empty() && result != REFUSED && names.empty())
        std::fprintf(stderr, "devadire-cli: %s\n", platform::EscapeForTerminal(failedPath).c_str());
    return ExitCodeForResult(result);
}

CarrierChoiceOptions ExistingFile(const std::string& path)
{
    CarrierChoiceOptions choice;
    choice.path = path;
    choice.createWhenMissing = false;
    return choice;
}

int ExitCodeForResult(int32_t result)
{
    switch (result) {
    case OK:
        return EXIT_OK;
    case NO_PASSWORD:
        return EXIT_PASSWORD;
    case NO_CARRIER:
    case REFUSED:
    case DAMAGED:
    case CHANGED:
    case WRONG_PASSWORD_OR_CHANGED:
    case CHECK_FAILED:
    case CARRIER_NOT_READY:
    case UNSTORABLE_NAME:
        return EXIT_REFUSED;
    // Any result not listed, including unknown codes, counts as a reading or writing failure.
    default:
        return EXIT_IO;
    }
}

bool ParsePasswordOptions(const Arguments& arguments, PasswordOptions& options)
{
    // Both options may be given, and each is stored as found.
    if (auto file = arguments.value("password-file"))
        options.file = *file;
    if (auto fd = arguments.value("password-fd")) {
        char* end = nullptr;
        long number = std::strtol(fd->c_str(), &end, 10);
        // strtol skips leading blanks and accepts a sign, so " 3" and "+3" give 3. "", "3x", "-1"
        // and anything above 1048576 (1 << 20) are refused, including values strtol clamps on
        // overflow.
        if (fd->empty() || *end != '\0' || number < 0 || number > (1 << 20)) {
            std::fprintf(stderr, "devadire-cli: --password-fd needs a descriptor number\n");
            return false;
        }
        options.fd = static_cast<int>(number);
    }
    return true;
}

} // namespace devadire::cli
