/*
 * Gives each app component its default reaction to the manager's numbered notifications and turns
 * activation requests into calls back to the owning manager. Exclusive views switch through
 * SwitchTo, overlays through ShowOverlay, and launchers do nothing on activation. The active flag
 * is set both here and by the manager. Until InitAll sets the owner, activation does nothing and
 * messages go to the process-wide user interface.
 */
#include "app/CAppComponent.h"

#include "app/CAppComponentManager.h"
#include "app/LocalisedStrings.h"
#include "platform/UserInterface.h"

#include <utility>

namespace devadire {

CAppComponent::CAppComponent(CommandId commandId, ComponentKind kind, std::string title, std::string iconName)
    : m_title(std::move(title))
    , m_iconName(std::move(iconName))
    , m_commandId(commandId)
    , m_kind(kind)
{ }

uint32_t CAppComponent::HandleNotification(NotificationCode code, void*, uint32_t)
{
    switch (code) {
    case NOTIFY_INITIALISE:
        OnInitialise();
        return 0;
    case NOTIFY_MAY_CLOSE:
    case NOTIFY_MAY_HIDE:
        return 1;
    case NOTIFY_EXIT:
        OnExit();
        return 0;
    case NOTIFY_CALLED:
        // Being called acts as a toggle only for overlays: an active overlay is hidden, and
        // anything else is activated.
        if (m_kind == ComponentKind::OverlayView && m_active)
            Deactivate();
        else
            Activate();
        return 0;
    case NOTIFY_ACTIVATE:
        Activate();
        return 0;
    case NOTIFY_DEACTIVATE:
        Deactivate();
        return 0;
    case NOTIFY_DEBUG_OUTPUT: {
        // The title fills %s first; FormatInteger then fills the remaining %i with the command id.
        std::string text = FormatString("AppComponentObject Debug output:\nTitle: %s\n dwCmdID = %i", m_title);
        text = FormatInteger(text, m_commandId);
        UserInterface().messageBox(text, platform::MessageButtons::Ok, platform::MessageIcon::None);
        return 0;
    }
    default:
        return 0;
    }
}

void CAppComponent::Activate()
{
    if (m_active || !m_owner)
        return;
    switch (m_kind) {
    case ComponentKind::ExclusiveView:
        // Set before SwitchTo runs, so the handlers it triggers already see this view as active.
        m_active = true;
        // Stays marked only if it did come to the front (or already was there).
        if (!m_owner->SwitchTo(m_commandId) && m_owner->Current() != m_commandId)
            m_active = false;
        break;
    case ComponentKind::OverlayView:
        m_owner->ShowOverlay(m_commandId, OverlayChange::Show);
        break;
    case ComponentKind::Launcher:
        break;
    }
}

void CAppComponent::Deactivate()
{
    // Exclusive views and launchers ignore deactivation; an exclusive view loses its active flag
    // only when the manager switches to another view.
    if (m_kind == ComponentKind::OverlayView && m_active && m_owner)
        m_owner->ShowOverlay(m_commandId, OverlayChange::Hide);
}

void CAppComponent::OnInitialise()
{
    m_initialised = true;
}

void CAppComponent::OnExit()
{
    m_initialised = false;
}

platform::IUserInterface& CAppComponent::UserInterface() const
{
    return m_owner ? m_owner->UserInterface() : platform::currentUserInterface();
}

} // namespace devadire
