/*
 * Turns engine notices into terminal output. Progress becomes a single bar on standard error that
 * is redrawn in place, messages become localised text, and questions are asked on the controlling
 * terminal, with "no" as the answer when there is none. callback() hands the engine a lambda bound
 * to this object, so the object must outlive every engine call that uses it.
 */
#include "cli/TerminalCallback.h"

#include "app/EngineText.h"
#include "app/LocalisedStrings.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace devadire::cli {

namespace {

int32_t askOnTerminal(const std::string& question)
{
    // /dev/tty is opened directly so that the question still reaches the user when standard input
    // and output are redirected; if it cannot be opened, the answer is no.
    int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return ANSWER_NO;
    std::string text = question + " [y/N] ";
    (void)!::write(tty, text.data(), text.size());
    char answer[16] = {};
    ssize_t got = ::read(tty, answer, sizeof answer - 1);
    ::close(tty);
    // Only the first character counts: y, Y, j or J mean yes; anything else, an empty line or a
    // failed read means no.
    if (got > 0 && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J'))
        return ANSWER_YES;
    return ANSWER_NO;
}

} // namespace

TerminalCallback::TerminalCallback()
    : m_progressTerminal(::isatty(STDERR_FILENO) == 1)
{ }

TerminalCallback::~TerminalCallback()
{
    endProgress();
}

EngineCallback TerminalCallback::callback()
{
    return [this](const EngineNotice& notice) { return handle(notice); };
}

void TerminalCallback::showProgress(int64_t total, int64_t done)
{
    if (!m_progressTerminal || total <= 0)
        return;
    // e.g. total 200 and done 50 give 25 percent and 10 of 40 cells filled; the bar is redrawn
    // only when the percent changes, and a carriage return draws it over the old one.
    int percent = static_cast<int>(done * 100 / total);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    m_progressShown = true;
    constexpr int WIDTH = 40;
    int filled = percent * WIDTH / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(), std::string(WIDTH - filled, '.').c_str(),
                 percent);
    std::fflush(stderr);
}

void TerminalCallback::endProgress()
{
    // Ends the bar's line so that the next text starts on its own line, and resets m_lastPercent
    // so that a later bar draws from its first value.
    if (m_progressShown) {
        std::fputc('\n', stderr);
        m_progressShown = false;
        m_lastPercent = -1;
    }
}

int32_t TerminalCallback::handle(const EngineNotice& notice)
{
    switch (notice.kind) {
    case EngineKind::PROGRESS:
        showProgress(notice.first, notice.second);
        return 0;
    case EngineKind::MESSAGE: {
        endProgress();
        uint32_t id = EngineMessageStringId(notice.first);
        // Messages without a string id are dropped and do not count as reported.
        if (id == 0)
            return 0;
        m_reported = true;
        std::string text = GetString(id);
        // A nonzero second field makes the message a yes/no question, and its answer goes back to
        // the engine as the return value.
        if (notice.second != 0)
            return askOnTerminal(text);
        std::fprintf(stderr, "%s\n", text.c_str());
        return 0;
    }
    case EngineKind::WRONG_PASSWORD: {
        endProgress();
        m_reported = true;
        // There is no decryptor for the old formats on this system: show the explanation only,
        // not the question that offers one.
        std::string text
            = FormatString(GetString(1346), platform::EscapeForTerminal(platform::fileName(std::string(notice.path))));
        auto question = text.find("\n\n");
        std::fprintf(stderr, "%s\n", text.substr(0, question).c_str());
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace devadire::cli
