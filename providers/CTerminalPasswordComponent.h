#pragma once

#include "components/CDialogComponent.h"
#include "components/IPasswordComponent.h"
#include "platform/ErrorOr.h"
#include "platform/Wipe.h"

#include <functional>
#include <string>

namespace devadire {

// Where the command-line tool's password comes from: never the command line itself, where other
// users could see it.
struct TerminalPasswordInput
{
    std::string file; // when set: the first line of this file
    int fd = -1; // when set (and no file): the next line read from this descriptor
};

// The Password component of the command-line tool. Without a file or descriptor it prompts on
// the controlling terminal without echo, and asks twice for a new password (both must match).
// The prompt is the request's text, or "Password: " when that is empty. A failure (no terminal,
// unreadable file, mismatch, empty password) is reported through the error reporter and the run
// delivers no result, which the caller takes as cancelled.
class CTerminalPasswordComponent final : public CDialogComponent<IPasswordComponent>
{
public:
    // The longest password accepted, in bytes.
    static constexpr size_t MAX_PASSWORD = 4096;

    using ErrorReporter = std::function<void(const std::string& message)>;

    // An empty reporter writes the message and a line feed to standard error.
    explicit CTerminalPasswordComponent(TerminalPasswordInput input, ErrorReporter reporter = {});

    // Reads the password as the input says, or prompts on the terminal.
    ErrorOr<SecretString> Obtain(bool newPassword, const std::string& prompt) const;

private:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;

    TerminalPasswordInput m_input;
    ErrorReporter m_reporter;
};

} // namespace devadire
