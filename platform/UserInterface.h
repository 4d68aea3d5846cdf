#pragma once

#include <cstdint>
#include <string>

namespace devadire::platform {

// Answers of a message box, with the values the callers pass on and compare against.
inline constexpr int ANSWER_OK = 1;
inline constexpr int ANSWER_YES = 6;
inline constexpr int ANSWER_NO = 7;

enum class MessageButtons {
    Ok, // answer ANSWER_OK
    YesNo, // answer ANSWER_YES or ANSWER_NO
};

enum class MessageIcon {
    None,
    Information,
    Question,
    Warning,
    Error,
};

struct MessageStyle
{
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// Buttons and icon from the flag word of the message-box style that engine callbacks carry:
// button set in the low nibble (4 = Yes/No, 3 = Yes/No/Cancel shown as Yes/No, anything else OK),
// icon in the next (0x10 error, 0x20 question, 0x30 warning, 0x40 information).
MessageStyle messageStyleFromFlags(uint32_t flags);

// What core code asks of the user interface. The command-line tool, the desktop application and
// the tests each supply one. All calls come from the one thread that runs the program.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    // Shows `text` (UTF-8) and returns ANSWER_OK, ANSWER_YES or ANSWER_NO. An empty caption
    // means the application's title.
    virtual int messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                           const std::string& caption = {})
        = 0;

    // The wait cursor during a long step without a progress display. Calls nest.
    virtual void showWaitCursor() = 0;
    virtual void hideWaitCursor() = 0;

    // A progress display with a text; `done` out of `total` units (total 0: no share known).
    virtual void showProgress(const std::string& text) = 0;
    virtual void setProgress(uint64_t done, uint64_t total) = 0;
    virtual void hideProgress() = 0;

    // Handles the events that are waiting, so the window stays alive during long operations.
    // Returns at once when none wait; a no-op where there is no window.
    virtual void pumpMessages() = 0;
};

// Answers every message box without showing anything: OK boxes with ANSWER_OK, questions with
// ANSWER_NO, so that nothing is done on the user's behalf that the user was not asked about.
class SilentUserInterface final : public IUserInterface
{
public:
    int messageBox(const std::string& text, MessageButtons buttons, MessageIcon icon,
                   const std::string& caption = {}) override;
    void showWaitCursor() override { }
    void hideWaitCursor() override { }
    void showProgress(const std::string&) override { }
    void setProgress(uint64_t, uint64_t) override { }
    void hideProgress() override { }
    void pumpMessages() override { }
};

// The process-wide port for code that cannot be handed one. Prefer passing an IUserInterface&.
// Until one is set (and after setting nullptr) it is a SilentUserInterface. The caller keeps
// ownership and keeps the object alive while it is set.
IUserInterface& currentUserInterface();
void setCurrentUserInterface(IUserInterface* userInterface);

// Shows the wait cursor for the lifetime of the object.
class WaitCursor
{
public:
    explicit WaitCursor(IUserInterface& userInterface)
        : m_userInterface(userInterface)
    {
        m_userInterface.showWaitCursor();
    }
    ~WaitCursor() { m_userInterface.hideWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    IUserInterface& m_userInterface;
};

} // namespace devadire::platform
