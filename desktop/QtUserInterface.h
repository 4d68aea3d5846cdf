#pragma once

#include "platform/UserInterface.h"

#include <QObject>
#include <QString>
#include <deque>
#include <string>
#include <vector>

namespace devadire::desktop {

// The user-interface port of the desktop: message boxes, the wait cursor, progress in the main
// window's status bar and event pumping.
//
// Tests switch it to scripted answers: no box is shown, each message is recorded and answered
// from the queue of next answers, or with OK / No when the queue is empty.
class QtUserInterface final : public QObject, public platform::IUserInterface
{
    Q_OBJECT

public:
    struct ShownMessage
    {
        std::string text;
        platform::MessageButtons buttons;
        platform::MessageIcon icon;
        std::string caption;
    };

    int messageBox(const std::string& text, platform::MessageButtons buttons, platform::MessageIcon icon,
                   const std::string& caption = {}) override;
    void showWaitCursor() override;
    void hideWaitCursor() override;
    void showProgress(const std::string& text) override;
    void setProgress(uint64_t done, uint64_t total) override;
    void hideProgress() override;
    void pumpMessages() override;

    // Test hooks.
    void setScripted(bool scripted) { m_scripted = scripted; }
    void setNextAnswer(int answer) { m_nextAnswers.push_back(answer); }
    const std::vector<ShownMessage>& shownMessages() const { return m_shown; }
    void clearShownMessages() { m_shown.clear(); }

signals:
    void progressShown(const QString& text);
    void progressChanged(quint64 done, quint64 total);
    void progressHidden();

private:
    bool m_scripted = false;
    std::deque<int> m_nextAnswers;
    std::vector<ShownMessage> m_shown;
    int m_waitCursors = 0;
};

} // namespace devadire::desktop
