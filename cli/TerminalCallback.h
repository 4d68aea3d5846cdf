#pragma once

#include "engine/EngineCallback.h"

namespace devadire::cli {

// The engine callback of the command-line tool: messages in the user's language on standard
// error, yes/no questions on the terminal (answered "no" without one), and a progress bar on
// standard error when it is a terminal.
class TerminalCallback
{
public:
    TerminalCallback();
    ~TerminalCallback();

    EngineCallback callback();
    // Whether the engine said anything that explains a refusal.
    bool reported() const { return m_reported; }

private:
    int32_t handle(const EngineNotice& notice);
    void showProgress(int64_t total, int64_t done);
    void endProgress();

    bool m_progressTerminal = false;
    bool m_progressShown = false;
    int m_lastPercent = -1;
    bool m_reported = false;
};

} // namespace devadire::cli
