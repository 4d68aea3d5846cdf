/*
 * Keeps the process-wide current user interface and converts flag words into a MessageStyle; while
 * none is set, or after null is set, the silent interface answers every box.
 */
#include "platform/UserInterface.h"

namespace devadire::platform {

namespace {

SilentUserInterface s_silent;
IUserInterface* s_current = nullptr;

} // namespace

MessageStyle messageStyleFromFlags(uint32_t flags)
{
    MessageStyle style;
    // The low four bits pick the buttons, 3 or 4 giving Yes/No and any other value OK; the next
    // four bits pick the icon.
    uint32_t buttons = flags & 0x0F;
    style.buttons = buttons == 3 || buttons == 4 ? MessageButtons::YesNo : MessageButtons::Ok;
    switch (flags & 0xF0) {
    case 0x10:
        style.icon = MessageIcon::Error;
        break;
    case 0x20:
        style.icon = MessageIcon::Question;
        break;
    case 0x30:
        style.icon = MessageIcon::Warning;
        break;
    case 0x40:
        style.icon = MessageIcon::Information;
        break;
    default:
        style.icon = MessageIcon::None;
    }
    return style;
}

int SilentUserInterface::messageBox(const std::string&, MessageButtons buttons, MessageIcon, const std::string&)
{
    return buttons == MessageButtons::YesNo ? ANSWER_NO : ANSWER_OK;
}

IUserInterface& currentUserInterface()
{
    return s_current ? *s_current : s_silent;
}

void setCurrentUserInterface(IUserInterface* userInterface)
{
    // Only the pointer is kept, so the caller must keep the object alive while it is current.
    s_current = userInterface;
}

} // namespace devadire::platform
