#pragma once

#include "app/CAppComponent.h"

namespace devadire {

class IComponentView;

// An exclusive or overlay view component. The switching logic is the base class's; the view
// itself is a hook that the front end attaches, and every notification the component gets is
// passed on to it after the base handling.
class CViewComponent : public CAppComponent
{
public:
    // `kind` is ExclusiveView or OverlayView.
    CViewComponent(CommandId commandId, ComponentKind kind, std::string title, std::string iconName = {});

    // The view is not owned; it must stay alive until it is detached (AttachView(nullptr)) or
    // the component is deleted. Without a view the component behaves as the base class.
    void AttachView(IComponentView* view) { m_view = view; }
    IComponentView* View() const { return m_view; }

    uint32_t HandleNotification(NotificationCode code, void* data, uint32_t length) override;

private:
    IComponentView* m_view = nullptr;
};

} // namespace devadire
