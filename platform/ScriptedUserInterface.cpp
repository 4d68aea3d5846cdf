/*
 * Records every IUserInterface call into m_calls in order and answers Yes/No questions from the
 * front of m_answers. Only messageBox reads the queue. The other methods only record: through
 * record, or directly for setProgress, because that call carries numbers instead of text.
 */
#include "platform/ScriptedUserInterface.h"

#include <cassert>

namespace devadire::platform {

void ScriptedUserInterface::queueAnswer(int answer)
{
    // Only the two Yes/No answers make sense in the queue; in builds without NDEBUG anything else
    // stops the test here.
    assert(answer == ANSWER_YES || answer == ANSWER_NO);
    m_answers.push_back(answer);
}

std::vector<ScriptedUserInterface::Call> ScriptedUserInterface::messageBoxes() const
{
    // Returns copies filtered from the full record, keeping their order.
    std::vector<Call> boxes;
    for (const Call& call : m_calls) {
        if (call.kind == CallKind::MessageBox)
            boxes.push_back(call);
    }
    return boxes;
}

int ScriptedUserInterface::messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                      const std::string& caption)
{
    int answer = ANSWER_OK;
    if (buttons == MessageButtons::YesNo) {
        if (m_answers.empty()) {
            ++m_unscriptedQuestions;
            answer = ANSWER_NO;
        } else {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    Call call;
    call.kind = CallKind::MessageBox;
    call.text = text;
    call.caption = caption;
    call.buttons = buttons;
    call.icon = icon;
    // The answer is stored with the call, so a test can see which box got which reply.
    call.answer = answer;
    m_calls.push_back(std::move(call));
    return answer;
}

void ScriptedUserInterface::showWaitCursor()
{
    record(CallKind::ShowWaitCursor);
}

void ScriptedUserInterface::hideWaitCursor()
{
    record(CallKind::HideWaitCursor);
}

void ScriptedUserInterface::showProgress(const std::string& text)
{
    record(CallKind::ShowProgress, text);
}

void ScriptedUserInterface::setProgress(uint64_t done, uint64_t total)
{
    Call call;
    call.kind = CallKind::SetProgress;
    call.done = done;
    call.total = total;
    m_calls.push_back(std::move(call));
}

void ScriptedUserInterface::hideProgress()
{
    record(CallKind::HideProgress);
}

void ScriptedUserInterface::pumpMessages()
{
    record(CallKind::PumpMessages);
}

void ScriptedUserInterface::record(CallKind kind, std::string text)
{
    Call call;
    call.kind = kind;
    call.text = std::move(text);
    m_calls.push_back(std::move(call));
}

} // namespace devadire::platform
