/*
 * Implements the command-line user interface. Messages and a one-line progress bar share the error
 * descriptor, while each question opens the terminal path afresh. messageBox first erases any
 * drawn bar and prints the message; only for Yes/No does it go on to ask, which reads up to
 * QUESTION_ATTEMPTS lines. m_progressShown, m_progressDrawn and m_lastPercent tie the progress
 * calls together: the bar is redrawn only when its percentage changes and is erased before any
 * message.
 */
#include "platform/TerminalUserInterface.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace devadire::platform {

namespace {

constexpr int PROGRESS_WIDTH = 30;
constexpr int QUESTION_ATTEMPTS = 3;
constexpr size_t ANSWER_LIMIT = 64;

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return; // nowhere left to report to
        }
        done += static_cast<size_t>(put);
    }
}

// One line from `fd`, without its end; false at the end of input or on an error. Characters
// beyond ANSWER_LIMIT are read and dropped.
bool readLine(int fd, std::string& line)
{
    line.clear();
    for (;;) {
        char c;
        // Reading one byte at a time stops exactly at the newline, so typed-ahead input past the
        // answer stays unread on the terminal.
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        if (line.size() < ANSWER_LIMIT)
            line += c;
    }
}

std::string normalizedAnswer(const std::string& line)
{
    std::string answer;
    for (char c : line) {
        // Blanks and a carriage return are dropped and ASCII letters lowered, so " Yes\r" is read
        // as "yes".
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        answer += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return answer;
}

const char* iconLabel(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return "Error: ";
    case MessageIcon::Warning:
        return "Warning: ";
    default:
        return "";
    }
}

} // namespace

// Whether standard error is a terminal is decided once, here. It governs both drawing the bar and
// repeating questions on the terminal.
TerminalUserInterface::TerminalUserInterface(std::string applicationTitle, int errorFd, std::string terminalPath)
    : m_applicationTitle(std::move(applicationTitle))
    , m_errorFd(errorFd)
    , m_terminalPath(std::move(terminalPath))
    , m_errorIsTerminal(::isatty(errorFd) == 1)
{ }

int TerminalUserInterface::messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                      const std::string& caption)
{
    clearProgressLine();
    std::string message = (caption.empty() ? m_applicationTitle : caption) + ": " + iconLabel(icon) + text;
    // A newline is added unless the text already ends in one, so the bar or the next message
    // starts on a fresh line.
    if (message.empty() || message.back() != '\n')
        message += '\n';
    writeAll(m_errorFd, message);
    if (buttons == MessageButtons::Ok)
        return ANSWER_OK;
    return ask(message);
}

int TerminalUserInterface::ask(const std::string& question)
{
    int terminal = ::open(m_terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // A path that opens but is not a terminal counts as no terminal, so a file or pipe never
    // answers a question.
    if (terminal < 0 || ::isatty(terminal) != 1) {
        if (terminal >= 0)
            ::close(terminal);
        writeAll(m_errorFd, "No terminal to answer on; taking \"No\".\n");
        return ANSWER_NO;
    }
    // When standard error is redirected the question has not reached the user yet.
    if (!m_errorIsTerminal)
        writeAll(terminal, question);
    int answer = ANSWER_NO;
    // Unrecognised replies repeat the prompt; after the last attempt, or at end of input, the
    // answer stays No.
    for (int attempt = 0; attempt < QUESTION_ATTEMPTS; ++attempt) {
        writeAll(terminal, "[y/n] ");
        std::string line;
        if (!readLine(terminal, line))
            break;
        std::string reply = normalizedAnswer(line);
        if (reply == "y" || reply == "yes" || reply == "j" || reply == "ja") {
            answer = ANSWER_YES;
            break;
        }
        if (reply == "n" || reply == "no" || reply == "nein")
            break;
    }
    ::close(terminal);
    m_lastPercent = -1; // the bar, if any, is drawn afresh below the question
    return answer;
}

void TerminalUserInterface::showProgress(const std::string& text)
{
    m_progressShown = true;
    m_progressText = text;
    m_lastPercent = -1;
    drawProgress(0);
}

void TerminalUserInterface::setProgress(uint64_t done, uint64_t total)
{
    if (!m_progressShown)
        return;
    int percent = 0;
    // A zero total leaves 0%, and long double keeps done*100 from overflowing with large counts.
    // For example, 1 of 3 gives 33, drawn as 9 of 30 marks.
    if (total > 0)
        percent = done >= total ? 100 : static_cast<int>(static_cast<long double>(done) * 100 / total);
    // An unchanged percentage skips drawing, so frequent calls do not flood the terminal.
    if (percent != m_lastPercent)
        drawProgress(percent);
}

void TerminalUserInterface::hideProgress()
{
    clearProgressLine();
    m_progressShown = false;
}

void TerminalUserInterface::clearProgressLine()
{
    if (m_progressDrawn)
        writeAll(m_errorFd, "\r\033[K");
    m_progressDrawn = false;
    m_lastPercent = -1;
}

void TerminalUserInterface::drawProgress(int percent)
{
    m_lastPercent = percent;
    // m_lastPercent is still updated when nothing is drawn, so redirected output gets no bar and
    // the percentage check still skips repeats.
    if (!m_errorIsTerminal)
        return;
    int filled = percent * PROGRESS_WIDTH / 100;
    std::string line = "\r" + m_progressText + " [" + std::string(static_cast<size_t>(filled), '#')
        + std::string(static_cast<size_t>(PROGRESS_WIDTH - filled), ' ') + "] " + std::to_string(percent) + "%\033[K";
    writeAll(m_errorFd, line);
    m_progressDrawn = true;
}

} // namespace devadire::platform
