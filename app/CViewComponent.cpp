/*
 * Bridges a view component's notifications to an attached IComponentView. HandleNotification first
 * runs the base class handling, then, when a view is attached, calls the view hook that matches
 * the code. Only the may-close and may-hide codes let the view change the answer; every other code
 * returns what the base class gave.
 */
#include "app/CViewComponent.h"

#include "app/IComponentView.h"
#include "values/CValueSet.h"

#include <utility>

namespace devadire {

CViewComponent::CViewComponent(CommandId commandId, ComponentKind kind, std::string title, std::string iconName)
    : CAppComponent(commandId, kind, std::move(title), std::move(iconName))
{ }

uint32_t CViewComponent::HandleNotification(NotificationCode code, void* data, uint32_t length)
{
    // The base class always runs first, even without a view, so its switching logic is never
    // skipped.
    uint32_t result = CAppComponent::HandleNotification(code, data, length);
    if (!m_view)
        return result;
    switch (code) {
    case NOTIFY_INITIALISE:
        m_view->OnInitialise();
        break;
    case NOTIFY_APPLICATION_STARTED:
        m_view->OnApplicationStarted();
        break;
    case NOTIFY_MAY_CLOSE:
        // The view's answer replaces the base result outright: 1 allows closing, 0 keeps the
        // application open.
        result = m_view->MayCloseApplication() ? 1 : 0;
        break;
    case NOTIFY_EXIT:
        m_view->OnExit();
        break;
    case NOTIFY_LAYOUT_CHANGED:
        m_view->OnLayoutChanged();
        break;
    case NOTIFY_APPLY_SETTINGS:
        // The data is taken to be a CValueSet; a null pointer skips the hook rather than being
        // dereferenced.
        if (data)
            m_view->ApplySettings(*static_cast<CValueSet*>(data));
        break;
    case NOTIFY_COLLECT_SETTINGS:
        if (data)
            m_view->CollectSettings(*static_cast<CValueSet*>(data));
        break;
    case NOTIFY_IN_FRONT:
        m_view->OnInFront();
        break;
    case NOTIFY_NOT_IN_FRONT:
        m_view->OnNotInFront();
        break;
    case NOTIFY_MAY_HIDE:
        result = m_view->MayHide() ? 1 : 0;
        break;
    case NOTIFY_BECAME_EXCLUSIVE:
        m_view->OnBecameExclusive();
        break;
    case NOTIFY_STOPPED_EXCLUSIVE:
        m_view->OnStoppedBeingExclusive();
        break;
    case NOTIFY_WINDOW_MESSAGE:
        m_view->OnWindowMessage(data);
        break;
    default:
        break;
    }
    return result;
}

} // namespace devadire
