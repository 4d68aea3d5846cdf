/*
 * Obtains a password for a run from one of three sources, in fixed priority: a named file, an open
 * descriptor, or a prompt on the controlling terminal with echo off. readFirstLine reads one line
 * byte by byte into a SecretString up to a length cap. promptOnTerminal wraps that read with a
 * change of terminal settings and their restoring. For a new password, Obtain asks twice on the
 * terminal and requires both entries to match; Run rejects an empty password and stores the result
 * as stored text.
 */
#include "providers/CTerminalPasswordComponent.h"

#include "platform/Interrupt.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace devadire {

namespace {

// Reads up to the first line feed (a carriage return before it is dropped too), byte by byte so
// that nothing after the line is consumed from a shared descriptor.
ErrorOr<SecretString> readFirstLine(int fd, const std::string& what)
{
    SecretString line;
    line.str().reserve(CTerminalPasswordComponent::MAX_PASSWORD + 1); // no reallocation leaves copies behind
    char byte = 0;
    for (;;) {
        ssize_t got = ::read(fd, &byte, 1);
        if (got < 0) {
            // An interrupted read is retried unless an interrupt was requested; in that case the
            // EINTR is answered as an error.
            if (errno == EINTR && !platform::interruptRequested())
                continue;
            return Error::fromErrno("read password from " + what, errno);
        }
        // End of input also ends the line, so a file without a final line feed still gives its
        // content.
        if (got == 0 || byte == '\n')
            break;
        // The check comes before the append, so a line of exactly MAX_PASSWORD bytes is accepted
        // and one more byte fails.
        if (line.str().size() >= CTerminalPasswordComponent::MAX_PASSWORD) {
            byte = 0;
            return Error::withMessage("the password from " + what + " is too long");
        }
        line.str().push_back(byte);
    }
    byte = 0;
    if (!line.str().empty() && line.str().back() == '\r') {
        // The carriage return is overwritten before it is removed.
        line.str().back() = 0;
        line.str().pop_back();
    }
    return line;
}

ErrorOr<SecretString> promptOnTerminal(const std::string& prompt)
{
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return Error::withMessage("no terminal to ask for the password on: use --password-file or --password-fd");
    (void)!::write(tty, prompt.data(), prompt.size());
    struct termios saved
    {
    };
    // When the attributes cannot be read, the line is read with echo unchanged and nothing is
    // restored.
    bool restore = ::tcgetattr(tty, &saved) == 0;
    if (restore) {
        struct termios quiet = saved;
        // With ECHO cleared and ECHONL set, the typed characters stay hidden but the final line
        // feed still echoes; TCSAFLUSH discards input typed before the change.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    auto line = readFirstLine(tty, "the terminal");
    // The saved settings are restored whether or not the read succeeded.
    if (restore)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    return line;
}

} // namespace

CTerminalPasswordComponent::CTerminalPasswordComponent(TerminalPasswordInput input, ErrorReporter reporter)
    : m_input(std::move(input))
    , m_reporter(std::move(reporter))
{
    if (!m_reporter)
        m_reporter = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
}

ErrorOr<SecretString> CTerminalPasswordComponent::Obtain(bool newPassword, const std::string& prompt) const
{
    // A file takes precedence over a descriptor, and both take precedence over the terminal;
    // neither source asks for a repeat.
    if (!m_input.file.empty()) {
        int fd = ::open(m_input.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Error::fromErrno("open " + m_input.file, errno);
        auto line = readFirstLine(fd, m_input.file);
        ::close(fd);
        return line;
    }
    // The descriptor is read from but left open.
    if (m_input.fd >= 0)
        return readFirstLine(m_input.fd, "descriptor " + std::to_string(m_input.fd));

    auto first = promptOnTerminal(prompt);
    if (first.isError() || !newPassword)
        return first;
    auto second = promptOnTerminal("Repeat the password: ");
    if (second.isError())
        return second;
    // Only the terminal path asks for confirmation, and a mismatch gives no password.
    if (first.value().str() != second.value().str())
        return Error::withMessage("the two passwords differ");
    return first;
}

CTerminalPasswordComponent::RunAnswer CTerminalPasswordComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    // A stale answer must never pass for this run's.
    state.Remove(PasswordTag::TEXT);

    // EXISTING defaults to 1, so a new password is asked for only when the parameter is present
    // and is 0.
    const bool newPassword = parameters.GetByte(PasswordTag::EXISTING, 1) == 0;
    // TEXT carries the prompt in the parameters and the password in the state.
    std::string prompt = platform::fromStoredText(parameters.GetText(PasswordTag::TEXT));
    if (prompt.empty())
        prompt = "Password: ";

    auto password = Obtain(newPassword, prompt);
    if (password.isError()) {
        m_reporter(password.error().message);
        return {};
    }
    // An empty line, such as from an empty file or immediate end of input, counts as no password.
    if (password.value().str().empty()) {
        m_reporter("no password given");
        return {};
    }
    std::string stored = platform::toStoredText(password.value().str());
    state.SetText(PasswordTag::TEXT, stored);
    // The converted copy is wiped after SetText.
    WipeString(stored);
    return {1, true};
}

} // namespace devadire
