#pragma once

#include <cstdint>
#include <string>

namespace devadire::platform {
class IUserInterface;
}

namespace devadire {

class CAppComponentManager;

// Command ids of the app components.
using CommandId = uint32_t;
inline constexpr CommandId COMMAND_EXPLORER = 10;
inline constexpr CommandId COMMAND_KEYLINK_3D = 11;
inline constexpr CommandId COMMAND_PASSWORD_MANAGEMENT = 12;
inline constexpr CommandId COMMAND_VAULT = 13;
inline constexpr CommandId COMMAND_WIPER = 14;
inline constexpr CommandId COMMAND_DESKLOCK = 15;
inline constexpr CommandId COMMAND_QUIET_PAD = 16;
inline constexpr CommandId COMMAND_HELP = 17;

// Notification codes. The handler receives a code, a data pointer and a length.
using NotificationCode = uint32_t;
inline constexpr NotificationCode NOTIFY_INITIALISE = 20; // sent once by the manager
inline constexpr NotificationCode NOTIFY_APPLICATION_STARTED = 21; // broadcast at the end of start-up
inline constexpr NotificationCode NOTIFY_MAY_CLOSE = 24; // answer 1 to let the application close
inline constexpr NotificationCode NOTIFY_EXIT = 25; // before the component is deleted
inline constexpr NotificationCode NOTIFY_CALLED = 30; // the user called the component
inline constexpr NotificationCode NOTIFY_ACTIVATE = 31;
inline constexpr NotificationCode NOTIFY_DEACTIVATE = 32;
inline constexpr NotificationCode NOTIFY_LAYOUT_CHANGED = 40; // the main view was re-laid out
inline constexpr NotificationCode NOTIFY_APPLY_SETTINGS = 60; // data: the settings CValueSet
inline constexpr NotificationCode NOTIFY_COLLECT_SETTINGS = 61; // data: the settings CValueSet
inline constexpr NotificationCode NOTIFY_IN_FRONT = 400;
inline constexpr NotificationCode NOTIFY_NOT_IN_FRONT = 410;
inline constexpr NotificationCode NOTIFY_MAY_HIDE = 414; // overlays: answer 1 to be hidden
inline constexpr NotificationCode NOTIFY_BECAME_EXCLUSIVE = 450;
inline constexpr NotificationCode NOTIFY_STOPPED_EXCLUSIVE = 460;
inline constexpr NotificationCode NOTIFY_DEBUG_OUTPUT = 1000; // shows the title and command id
inline constexpr NotificationCode NOTIFY_WINDOW_MESSAGE = 5000; // data: the window message

enum class ComponentKind : uint8_t {
    Launcher = 0, // does its work when called and shows no view
    ExclusiveView = 1, // exactly one is in front
    OverlayView = 2, // shown over the exclusive view and hidden again
};

// A feature of the suite that the user calls from the out-bar or the menu. The component
// manager owns the components and talks to them through numbered notifications.
class CAppComponent
{
public:
    // `iconName` names the out-bar and menu icon for the front end; empty when there is none.
    CAppComponent(CommandId commandId, ComponentKind kind, std::string title, std::string iconName = {});
    virtual ~CAppComponent() = default;
    CAppComponent(const CAppComponent&) = delete;
    CAppComponent& operator=(const CAppComponent&) = delete;

    CommandId Id() const { return m_commandId; }
    ComponentKind Kind() const { return m_kind; }
    const std::string& Title() const { return m_title; }
    const std::string& IconName() const { return m_iconName; }
    bool IsInitialised() const { return m_initialised; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // The manager; null until the manager initialises its components.
    CAppComponentManager* Owner() const { return m_owner; }
    void SetOwner(CAppComponentManager* owner) { m_owner = owner; }

    // Handles one notification and returns its result. The base handling: 20 calls OnInitialise,
    // 24 and 414 answer 1, 25 calls OnExit, 30 deactivates an active overlay and activates
    // everything else, 31 activates, 32 deactivates, 1000 shows the diagnostic box; every other
    // code answers 0. `data` and `length` belong to the caller and are only valid during the
    // call.
    virtual uint32_t HandleNotification(NotificationCode code, void* data, uint32_t length);

    // An exclusive view that is not active comes to the front through the manager; an overlay
    // that is not active is shown. Launchers do nothing here (they act in their handler).
    void Activate();
    // Only an active overlay reacts: it asks the manager to hide it.
    void Deactivate();

    // Hooks: after the manager took the component, on notification 20 and on notification 25.
    virtual void OnCreated() { }
    virtual void OnInitialise();
    virtual void OnExit();

protected:
    // The manager's user interface; the process-wide one while the component has no manager.
    platform::IUserInterface& UserInterface() const;

private:
    CAppComponentManager* m_owner = nullptr;
    bool m_initialised = false;
    std::string m_title;
    std::string m_iconName;
    CommandId m_commandId;
    ComponentKind m_kind;
    bool m_active = false;
};

} // namespace devadire
