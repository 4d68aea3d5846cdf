#pragma once

#include "platform/UserInterface.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace devadire::platform {

// A user interface for tests: questions take their answers from a script, and every call is
// recorded so that a test can check what the user would have seen.
class ScriptedUserInterface final : public IUserInterface
{
public:
    enum class CallKind {
        MessageBox,
        ShowWaitCursor,
        HideWaitCursor,
        ShowProgress,
        SetProgress,
        HideProgress,
        PumpMessages,
    };

    struct Call
    {
        CallKind kind = CallKind::MessageBox;
        std::string text; // message or progress text
        std::string caption;
        MessageButtons buttons = MessageButtons::Ok;
        MessageIcon icon = MessageIcon::None;
        int answer = 0; // the answer given to a message box
        uint64_t done = 0; // SetProgress
        uint64_t total = 0; // SetProgress
    };

    // Queues the answer to the next Yes/No question: ANSWER_YES or ANSWER_NO. OK boxes do not
    // take answers from the queue; they are always answered ANSWER_OK.
    void queueAnswer(int answer);

    // A question asked with an empty queue is answered ANSWER_NO and counted here, so that a
    // test can fail on questions it did not expect.
    size_t unscriptedQuestions() const { return m_unscriptedQuestions; }
    size_t pendingAnswers() const { return m_answers.size(); }

    const std::vector<Call>& calls() const { return m_calls; }
    // The recorded message boxes only.
    std::vector<Call> messageBoxes() const;
    // Forgets the record (not the queued answers).
    void clearCalls() { m_calls.clear(); }

    int messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                   const std::string& caption = {}) override;
    void showWaitCursor() override;
    void hideWaitCursor() override;
    void showProgress(const std::string& text) override;
    void setProgress(uint64_t done, uint64_t total) override;
    void hideProgress() override;
    void pumpMessages() override;

private:
    void record(CallKind kind, std::string text = {});

    std::deque<int> m_answers;
    std::vector<Call> m_calls;
    size_t m_unscriptedQuestions = 0;
};

} // namespace devadire::platform
