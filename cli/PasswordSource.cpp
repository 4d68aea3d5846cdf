#include "cli/PasswordSource.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace devadire::cli {

namespace {

constexpr size_t MAX_PASSWORD = 4096;

// Reads up to the first line feed (a carriage return before it is dropped too).
ErrorOr<SecretString> readFirstLine(int fd, const std::string& what)
{
    SecretString line;
    char byte = 0;
    for (;;) {
        ssize_t got = ::read(fd, &byte, 1);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error::fromErrno("read password from " + what, errno);
        }
        if (got == 0 || byte == '\n')
            break;
        if (line.str().size() >= MAX_PASSWORD)
            return Error::withMessage("the password from " + what + " is too long");
        line.str().push_back(byte);
    }
    byte = 0;
    if (!line.str().empty() && line.str().back() == '\r')
        line.str().pop_back();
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
    bool restore = ::tcgetattr(tty, &saved) == 0;
    if (restore) {
        struct termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    auto line = readFirstLine(tty, "the terminal");
    if (restore)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    return line;
}

} // namespace

ErrorOr<SecretString> ObtainPassword(const PasswordOptions& options, PasswordPurpose purpose, const std::string& prompt)
{
    if (!options.file.empty()) {
        int fd = ::open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Error::fromErrno("open " + options.file, errno);
        auto line = readFirstLine(fd, options.file);
        ::close(fd);
        return line;
    }
    if (options.fd >= 0)
        return readFirstLine(options.fd, "descriptor " + std::to_string(options.fd));

    auto first = promptOnTerminal(prompt);
    if (first.isError() || purpose == PasswordPurpose::Existing)
        return first;
    auto second = promptOnTerminal("Repeat the password: ");
    if (second.isError())
        return second;
    if (first.value().str() != second.value().str())
        return Error::withMessage("the two passwords differ");
    return first;
}

} // namespace devadire::cli
