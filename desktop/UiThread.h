#pragma once

#include "platform/UserInterface.h"

#include <functional>

namespace devadire::desktop {

// Runs `work` on the user-interface thread and returns when it is done: directly there, through
// a blocking queued call from any other thread. Calls from one worker arrive in order.
void RunOnUiThread(const std::function<void()>& work);

// The user-interface port for work that runs off the user-interface thread: message boxes and
// questions are answered on the user-interface thread in order, progress goes there without
// waiting, and pumping does nothing because the user-interface thread runs its own event loop.
class WorkerUserInterface final : public platform::IUserInterface
{
public:
    explicit WorkerUserInterface(platform::IUserInterface& target)
        : m_target(target)
    { }

    int messageBox(const std::string& text, platform::MessageButtons buttons, platform::MessageIcon icon,
                   const std::string& caption = {}) override;
    void showWaitCursor() override;
    void hideWaitCursor() override;
    void showProgress(const std::string& text) override;
    void setProgress(uint64_t done, uint64_t total) override;
    void hideProgress() override;
    void pumpMessages() override;

    // From now on progress and the wait cursor go nowhere: the window that shows them is going.
    void dropProgress() { m_progressDropped = true; }

private:
    void post(std::function<void()> call);

    platform::IUserInterface& m_target;
    bool m_progressDropped = false;
};

} // namespace devadire::desktop
