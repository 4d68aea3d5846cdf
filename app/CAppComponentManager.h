#pragma once

#include "app/CAppComponent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devadire::platform {
class IUserInterface;
}

namespace devadire {

class CValueSet;
class IIconList;

// Whether ShowOverlay shows or hides the overlay.
enum class OverlayChange { Show, Hide };

// Holds the app components in the order they were added, tells them about start-up, settings,
// switching and shutdown, and keeps track of the exclusive view in front ("current").
//
// Components may call back into the manager from their handlers (activating themselves, sending
// to others), but must not add components while a notification runs.
class CAppComponentManager
{
public:
    // The user interface is that of the components' messages; it must outlive the manager.
    explicit CAppComponentManager(platform::IUserInterface& userInterface);
    // DestroyAll().
    ~CAppComponentManager();
    CAppComponentManager(const CAppComponentManager&) = delete;
    CAppComponentManager& operator=(const CAppComponentManager&) = delete;

    platform::IUserInterface& UserInterface() const { return m_userInterface; }

    // Takes the component (appended at the end) and calls its created hook.
    void Add(std::unique_ptr<CAppComponent> component);
    size_t Count() const { return m_components.size(); }
    // index < Count().
    CAppComponent& At(size_t index) const { return *m_components.at(index); }

    // The component with that command id, or null.
    CAppComponent* Find(CommandId id) const;
    // The first component whose title equals `title` exactly, or null.
    CAppComponent* FindByTitle(const std::string& title) const;

    // Id 0 sends to every component in order and returns 0; any other id sends to the component
    // with that command id and returns its answer, or 0 when there is none.
    uint32_t Send(CommandId id, NotificationCode code, void* data = nullptr, uint32_t length = 0);
    // Sends to the component whose title equals `title` (an out-bar click); 0 when there is none.
    uint32_t SendByTitle(const std::string& title, NotificationCode code, void* data = nullptr, uint32_t length = 0);

    // Appends every component's icon to the list, in order (an empty name for a component
    // without an icon).
    void AddIcons(IIconList& icons) const;

    // The callbacks around a change of the view in front: `before` runs before the newly shown
    // view is told it is in front, `after` afterwards. Either may be empty.
    void SetLayoutCallbacks(std::function<void()> before, std::function<void()> after);

    // current = id; every exclusive view becomes active exactly when its id is `id`. Sends
    // nothing.
    void SetInitial(CommandId id);
    CommandId Current() const { return m_current; }

    // Brings the exclusive view `id` to the front: the old one gets 460, the new one 450, then
    // the old one 410, the before-callback runs, the new one gets 400 and the after-callback
    // runs. Nothing happens (false) when `id` is already in front or names no exclusive view.
    bool SwitchTo(CommandId id);

    // Shows or hides the overlay `id`. Hiding first asks the overlay (414); an answer of 0 keeps
    // it shown and sends nothing more. Otherwise the exclusive view in front gets 410; showing:
    // the overlay becomes active, the before-callback runs, the exclusive view and then the
    // overlay get 400, the after-callback runs; hiding: the overlay becomes inactive and gets
    // 410, the before-callback runs, the exclusive view gets 400, the after-callback runs.
    // False when the overlay refused or `id` names no overlay.
    bool ShowOverlay(CommandId id, OverlayChange change);

    // Asks every component (24); true only if every one answered 1.
    bool CanClose();

    // Sets every component's owner and sends it 20.
    void InitAll();
    // Sends 60 with the settings to every component (apply them).
    void BroadcastSettings(CValueSet& settings);
    // Sends 61 with the settings to every component (write your current values into them).
    void SettingsChanged(CValueSet& settings);

    // Sends 25 to every component, then deletes them all. Safe to call more than once.
    void DestroyAll();

private:
    void sendToView(CommandId id, NotificationCode code);
    void runCallback(const std::function<void()>& callback);

    platform::IUserInterface& m_userInterface;
    std::vector<std::unique_ptr<CAppComponent>> m_components;
    CommandId m_current = 0;
    std::function<void()> m_beforeSwitch;
    std::function<void()> m_afterSwitch;
};

} // namespace devadire
