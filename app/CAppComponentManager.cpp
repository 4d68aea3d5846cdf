/*
 * Owns the app components in a vector, kept in insertion order, and routes notifications to one
 * component by id, to one by title, or to all of them by index. It also tracks the exclusive view
 * in front: SwitchTo and ShowOverlay update the active flags, send the exclusive and in-front
 * codes, and run the optional layout callbacks between them. InitAll must run before components
 * can activate themselves, because it hands them the owner pointer. DestroyAll, also run by the
 * destructor, tells every component to exit before releasing them.
 */
#include "app/CAppComponentManager.h"

#include "app/IIconList.h"
#include "values/CValueSet.h"

#include <cassert>
#include <utility>

namespace devadire {

CAppComponentManager::CAppComponentManager(platform::IUserInterface& userInterface)
    : m_userInterface(userInterface)
{ }

CAppComponentManager::~CAppComponentManager()
{
    DestroyAll();
}

void CAppComponentManager::Add(std::unique_ptr<CAppComponent> component)
{
    // A null component breaks a precondition; the assert checks it only in debug builds.
    assert(component);
    m_components.push_back(std::move(component));
    // The hook runs once the component is in the list but before it has an owner.
    m_components.back()->OnCreated();
}

CAppComponent* CAppComponentManager::Find(CommandId id) const
{
    for (const auto& component : m_components) {
        // Add does not check ids for uniqueness; with duplicates the first one added wins.
        if (component->Id() == id)
            return component.get();
    }
    return nullptr;
}

CAppComponent* CAppComponentManager::FindByTitle(const std::string& title) const
{
    for (const auto& component : m_components) {
        if (component->Title() == title)
            return component.get();
    }
    return nullptr;
}

uint32_t CAppComponentManager::Send(CommandId id, NotificationCode code, void* data, uint32_t length)
{
    // Id 0 means broadcast, so a component with command id 0 can only be reached by a broadcast or
    // by title; broadcast answers are discarded.
    if (id == 0) {
        // By index: a handler may look components up while the broadcast runs.
        for (size_t i = 0; i < m_components.size(); ++i)
            m_components[i]->HandleNotification(code, data, length);
        return 0;
    }
    CAppComponent* component = Find(id);
    return component ? component->HandleNotification(code, data, length) : 0;
}

uint32_t CAppComponentManager::SendByTitle(const std::string& title, NotificationCode code, void* data, uint32_t length)
{
    CAppComponent* component = FindByTitle(title);
    return component ? component->HandleNotification(code, data, length) : 0;
}

void CAppComponentManager::AddIcons(IIconList& icons) const
{
    for (const auto& component : m_components)
        icons.AppendIcon(component->IconName());
}

void CAppComponentManager::SetLayoutCallbacks(std::function<void()> before, std::function<void()> after)
{
    m_beforeSwitch = std::move(before);
    m_afterSwitch = std::move(after);
}

void CAppComponentManager::SetInitial(CommandId id)
{
    m_current = id;
    for (const auto& component : m_components) {
        if (component->Kind() == ComponentKind::ExclusiveView)
            component->SetActive(component->Id() == id);
    }
}

bool CAppComponentManager::SwitchTo(CommandId id)
{
    // Switching to the current view returns false; CAppComponent::Activate treats that case as
    // success by checking Current().
    if (id == m_current)
        return false;
    CAppComponent* target = Find(id);
    if (!target || target->Kind() != ComponentKind::ExclusiveView)
        return false;

    // The old view is remembered before the walk, so that it is told even when it comes after
    // the new one in the list.
    const CommandId previous = m_current;
    // Only exclusive views are touched, and each gets at most one of 460 or 450. E.g. going from
    // 10 to 12 sends 460 to 10 and 450 to 12, in whatever order the two appear in the list.
    for (size_t i = 0; i < m_components.size(); ++i) {
        CAppComponent& component = *m_components[i];
        if (component.Kind() != ComponentKind::ExclusiveView)
            continue;
        if (component.Id() == previous) {
            component.SetActive(false);
            component.HandleNotification(NOTIFY_STOPPED_EXCLUSIVE, nullptr, 0);
        } else if (component.Id() == id) {
            component.SetActive(true);
            component.HandleNotification(NOTIFY_BECAME_EXCLUSIVE, nullptr, 0);
        }
    }
    // Current changes only after both views were told, so their handlers still see the old id
    // through Current().
    m_current = id;

    // With no previous view (0) the not-in-front step is skipped by sendToView.
    sendToView(previous, NOTIFY_NOT_IN_FRONT);
    runCallback(m_beforeSwitch);
    sendToView(m_current, NOTIFY_IN_FRONT);
    runCallback(m_afterSwitch);
    return true;
}

bool CAppComponentManager::ShowOverlay(CommandId id, OverlayChange change)
{
    CAppComponent* overlay = Find(id);
    if (!overlay || overlay->Kind() != ComponentKind::OverlayView)
        return false;
    // Showing needs no consent; hiding needs a non-zero answer to 414, which the base class gives
    // as 1.
    if (change == OverlayChange::Hide && overlay->HandleNotification(NOTIFY_MAY_HIDE, nullptr, 0) == 0)
        return false;

    // In both branches the view in front gets 410 here and 400 later, with the overlay's own 400
    // or 410 in between.
    sendToView(m_current, NOTIFY_NOT_IN_FRONT);
    if (change == OverlayChange::Show) {
        // Show does not check whether the overlay is already active; an active one is sent the
        // same sequence again.
        overlay->SetActive(true);
        runCallback(m_beforeSwitch);
        sendToView(m_current, NOTIFY_IN_FRONT);
        overlay->HandleNotification(NOTIFY_IN_FRONT, nullptr, 0);
        runCallback(m_afterSwitch);
    } else {
        overlay->SetActive(false);
        overlay->HandleNotification(NOTIFY_NOT_IN_FRONT, nullptr, 0);
        runCallback(m_beforeSwitch);
        sendToView(m_current, NOTIFY_IN_FRONT);
        runCallback(m_afterSwitch);
    }
    return true;
}

bool CAppComponentManager::CanClose()
{
    // Every component is asked, even after a refusal.
    bool allAgree = true;
    for (size_t i = 0; i < m_components.size(); ++i) {
        // Any answer other than exactly 1 counts as a refusal, including values such as 2.
        if (m_components[i]->HandleNotification(NOTIFY_MAY_CLOSE, nullptr, 0) != 1)
            allAgree = false;
    }
    return allAgree;
}

void CAppComponentManager::InitAll()
{
    // Each owner is set just before that component's own 20, so a handler that reaches a later
    // component finds it without an owner yet.
    for (size_t i = 0; i < m_components.size(); ++i) {
        m_components[i]->SetOwner(this);
        m_components[i]->HandleNotification(NOTIFY_INITIALISE, nullptr, 0);
    }
}

void CAppComponentManager::BroadcastSettings(CValueSet& settings)
{
    // The settings travel as an untyped pointer with length 0, so receivers must cast data back to
    // CValueSet themselves.
    Send(0, NOTIFY_APPLY_SETTINGS, &settings, 0);
}

void CAppComponentManager::SettingsChanged(CValueSet& settings)
{
    Send(0, NOTIFY_COLLECT_SETTINGS, &settings, 0);
}

void CAppComponentManager::DestroyAll()
{
    Send(0, NOTIFY_EXIT);
    // Released after every component was told, so that an exit handler may still reach the
    // others.
    std::vector<std::unique_ptr<CAppComponent>> components = std::move(m_components);
    m_components.clear();
    m_current = 0;
    // Components are deleted here, after the member list is already empty and current is 0.
    components.clear();
}

void CAppComponentManager::sendToView(CommandId id, NotificationCode code)
{
    // Id 0 (no view in front yet) must not turn into a broadcast.
    if (id != 0)
        Send(id, code);
}

void CAppComponentManager::runCallback(const std::function<void()>& callback)
{
    // Empty callbacks are skipped, because calling an empty std::function throws
    // std::bad_function_call.
    if (callback)
        callback();
}

} // namespace devadire
