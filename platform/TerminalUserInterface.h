#pragma once

#include "platform/UserInterface.h"

#include <string>

namespace devadire::platform {

// The user interface of the command-line tool. Messages go to standard error; Yes/No questions
// are asked on the controlling terminal and answered "No" when there is none (a script, a cron
// job), so that nothing is done unasked. The progress bar is drawn only when standard error is
// a terminal, so redirected output holds the messages and nothing else.
class TerminalUserInterface final : public IUserInterface
{
public:
    // `errorFd` receives messages and the progress bar; `terminalPath` is opened for questions.
    // Both are there for tests; the tool uses the defaults. The descriptor stays the caller's.
    explicit TerminalUserInterface(std::string applicationTitle = "Devadire II", int errorFd = 2,
                                   std::string terminalPath = "/dev/tty");

    int messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                   const std::string& caption = {}) override;
    void showWaitCursor() override { }
    void hideWaitCursor() override { }
    void showProgress(const std::string& text) override;
    void setProgress(uint64_t done, uint64_t total) override;
    void hideProgress() override;
    void pumpMessages() override { }

private:
    int ask(const std::string& question);
    void clearProgressLine();
    void drawProgress(int percent);

    std::string m_applicationTitle;
    int m_errorFd;
    std::string m_terminalPath;
    bool m_errorIsTerminal;
    bool m_progressShown = false;
    bool m_progressDrawn = false;
    std::string m_progressText;
    int m_lastPercent = -1;
};

} // namespace devadire::platform
