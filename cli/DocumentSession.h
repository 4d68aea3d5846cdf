#pragma once

#include "app/ApplicationCallback.h"
#include "cli/PasswordSource.h"
#include "components/CComponentSet.h"
#include "document/CDevadireDoc.h"
#include "document/DocumentInputs.h"
#include "engine/StoredNames.h"
#include "platform/Interrupt.h"
#include "platform/TerminalUserInterface.h"
#include "platform/Wipe.h"
#include "providers/CPathCarrierCreator.h"
#include "shred/CSecureSpace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devadire::cli {

// Everything a command needs to work on one protected file from the terminal: the components
// (password from the terminal or the options, the carrier chooser on a given path), the user
// interface on standard error, the application's engine callback, and a document whose working
// folder is shredded when the session ends.
class DocumentSession
{
public:
    explicit DocumentSession(const PasswordOptions& password, CarrierChoiceOptions carrier = {});
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    // False when a component could not be started (the reason was shown).
    bool Ready() const { return m_ready; }

    CDevadireDoc& Document() { return *m_document; }
    CComponentSet& Components() { return m_components; }
    platform::IUserInterface& UserInterface() { return m_ui; }

    // The Password component reads from other options from now on (a new password).
    void SwitchPasswordSource(const PasswordOptions& password);

    // Opens `path` into the working folder. Shows what went wrong and returns the exit code.
    int Load(const std::string& path);

    // A new password for `target`, asked before anything is written. Empty when there is none
    // (the Password component said why).
    SecretString AskNewPassword(const std::string& target);
    // The password of the existing file at `path`, asked with `prompt`.
    SecretString AskPassword(const std::string& path, const std::string& prompt);

    // Whether the user interrupted; says so once. The command then returns EXIT_INTERRUPTED and
    // the session shreds the working folder on its way out.
    bool Interrupted();

    // Shows the message for a document result code (with the failing path where there is one)
    // and returns the tool's exit code for it.
    int Report(int32_t result);
    // The same for an operation outside the document, with the path it names, the names that
    // would not come back the same and the reason a target could not be locked.
    int Report(int32_t result, const std::string& failedPath, const std::vector<NameCheck>& names = {},
               const std::string& problem = {});

    // The engine's notices, shown on the terminal.
    const EngineCallback& Callback() const { return m_engineCallback; }

    // Says once on standard error that a file has no tamper protection, when it has none.
    void NoteProtection(Protection protection);

private:
    platform::InterruptGuard m_interrupts; // first: guards everything below
    CComponentSet m_components;
    platform::TerminalUserInterface m_ui;
    CApplicationCallback m_callback;
    CSecureSpace m_space;
    EngineCallback m_engineCallback;
    std::unique_ptr<CDevadireDoc> m_document;
    bool m_ready = false;
    bool m_unprotectedNoted = false;
};

// The carrier choice for a file that must exist already: never a new carrier.
CarrierChoiceOptions ExistingFile(const std::string& path);

// Parses --format sealed|classic into `format` (left alone when the option is missing); false
// after a message for any other value.
bool ParseFormatOption(const class Arguments& arguments, std::optional<ProtectionFormat>& format);

// The exit code for a document result code.
int ExitCodeForResult(int32_t result);

// Parses --password-file and --password-fd; false (after a message) when the descriptor is not a
// number.
bool ParsePasswordOptions(const class Arguments& arguments, PasswordOptions& options);

} // namespace devadire::cli
