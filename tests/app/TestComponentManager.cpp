/*
 * Tests CAppComponentManager through RecordingComponent, which logs every notification as
 * "<id>:<code>" into a shared Log. Each test can then compare the exact sequence of codes,
 * together with the "before" and "after" entries from the layout callbacks. The fixture registers
 * ids 10 and 11 as exclusive views, 12 as an overlay and 13 as a launcher, initialises them and
 * puts 10 in front. The tests cover switching, showing and hiding the overlay, the close vote,
 * sending by id or title, settings, destruction and icons. The last tests use the standard
 * components with attached IComponentView objects, whose hooks and answers show how views follow
 * the switching.
 */
#include "app/CAppComponentManager.h"
#include "app/CViewComponent.h"
#include "app/IComponentView.h"
#include "app/IIconList.h"
#include "app/StandardComponents.h"
#include "platform/ScriptedUserInterface.h"
#include "values/CValueSet.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace devadire;

namespace {

using Log = std::vector<std::string>;

// Records every notification as "<id>:<code>" and answers 24 and 414 as told.
class RecordingComponent final : public CAppComponent
{
public:
    // Titles follow "Component <id>", which the SendByTitle and FindByTitle checks rely on.
    RecordingComponent(CommandId id, ComponentKind kind, Log& log, std::string icon = {})
        : CAppComponent(id, kind, "Component " + std::to_string(id), std::move(icon))
        , m_log(log)
    { }

    uint32_t HandleNotification(NotificationCode code, void* data, uint32_t length) override
    {
        // The entry is written before the base class handles the code, so codes the base ignores
        // still appear, in the order the manager sent them.
        m_log.push_back(std::to_string(Id()) + ":" + std::to_string(code));
        uint32_t result = CAppComponent::HandleNotification(code, data, length);
        auto answer = answers.find(code);
        // An entry in answers overrides the base result for that code; erasing it restores the
        // base behaviour.
        return answer != answers.end() ? answer->second : result;
    }

    std::map<NotificationCode, uint32_t> answers;

private:
    // Refers to the fixture's log, which is declared before the manager and so outlives the
    // components.
    Log& m_log;
};

class ComponentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Adding order fixes list order, ids 10 to 13, and every broadcast below follows it. The
        // log is cleared after InitAll and SetInitial so each test starts from an empty log.
        explorer = add(COMMAND_EXPLORER, ComponentKind::ExclusiveView);
        keyLink = add(COMMAND_KEYLINK_3D, ComponentKind::ExclusiveView);
        passwords = add(COMMAND_PASSWORD_MANAGEMENT, ComponentKind::OverlayView);
        vault = add(COMMAND_VAULT, ComponentKind::Launcher);
        manager.SetLayoutCallbacks([this] { log.push_back("before"); }, [this] { log.push_back("after"); });
        manager.InitAll();
        manager.SetInitial(COMMAND_EXPLORER);
        log.clear();
    }

    RecordingComponent* add(CommandId id, ComponentKind kind)
    {
        auto component = std::make_unique<RecordingComponent>(id, kind, log);
        // The manager owns the component; the raw pointer stays usable until DestroyAll or the end
        // of the fixture.
        RecordingComponent* raw = component.get();
        manager.Add(std::move(component));
        return raw;
    }

    Log log;
    platform::ScriptedUserInterface ui;
    CAppComponentManager manager{ui};
    RecordingComponent* explorer = nullptr;
    RecordingComponent* keyLink = nullptr;
    RecordingComponent* passwords = nullptr;
    RecordingComponent* vault = nullptr;
};

TEST_F(ComponentManagerTest, InitAllSetsOwnersAndInitialisesInOrder)
{
    // A separate manager shows Owner as null before InitAll; InitAll then sends code 20 to each
    // component in adding order and makes the manager their owner.
    Log freshLog;
    platform::ScriptedUserInterface otherUi;
    CAppComponentManager fresh(otherUi);
    fresh.Add(std::make_unique<RecordingComponent>(10, ComponentKind::ExclusiveView, freshLog));
    fresh.Add(std::make_unique<RecordingComponent>(13, ComponentKind::Launcher, freshLog));
    EXPECT_EQ(fresh.At(0).Owner(), nullptr);
    fresh.InitAll();
    EXPECT_EQ(freshLog, (Log{"10:20", "13:20"}));
    for (size_t i = 0; i < fresh.Count(); ++i) {
        EXPECT_EQ(fresh.At(i).Owner(), &fresh);
        EXPECT_TRUE(fresh.At(i).IsInitialised());
    }
}

TEST_F(ComponentManagerTest, SetInitialMarksOnlyThatExclusiveViewActive)
{
    EXPECT_EQ(manager.Current(), COMMAND_EXPLORER);
    EXPECT_TRUE(explorer->IsActive());
    EXPECT_FALSE(keyLink->IsActive());
    // SetInitial moves the active flag from one exclusive view to another without sending any
    // notification.
    manager.SetInitial(COMMAND_KEYLINK_3D);
    EXPECT_FALSE(explorer->IsActive());
    EXPECT_TRUE(keyLink->IsActive());
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentManagerTest, SwitchingTellsBothViewsInBothDirections)
{
    manager.Send(COMMAND_KEYLINK_3D, NOTIFY_CALLED);
    // After the 30 for the call, the old view gets 460 and the new one 450, sent in list order.
    // Then 410 goes to the old view before the layout callback pair, and 400 to the new view
    // between them.
    EXPECT_EQ(log, (Log{"11:30", "10:460", "11:450", "10:410", "before", "11:400", "after"}));
    EXPECT_EQ(manager.Current(), COMMAND_KEYLINK_3D);
    EXPECT_FALSE(explorer->IsActive());
    EXPECT_TRUE(keyLink->IsActive());

    // Back to a view that comes earlier in the list: the old one is still told it lost the front.
    log.clear();
    manager.Send(COMMAND_EXPLORER, NOTIFY_CALLED);
    EXPECT_EQ(log, (Log{"10:30", "10:450", "11:460", "11:410", "before", "10:400", "after"}));
    EXPECT_TRUE(explorer->IsActive());
    EXPECT_FALSE(keyLink->IsActive());
}

TEST_F(ComponentManagerTest, CallingTheViewInFrontChangesNothing)
{
    // Calling the view already in front records only the 30, and SwitchTo for it returns false.
    manager.Send(COMMAND_EXPLORER, NOTIFY_CALLED);
    EXPECT_EQ(log, (Log{"10:30"}));
    EXPECT_FALSE(manager.SwitchTo(COMMAND_EXPLORER));
    EXPECT_EQ(manager.Current(), COMMAND_EXPLORER);
}

TEST_F(ComponentManagerTest, SwitchingToSomethingThatIsNoExclusiveViewIsRefused)
{
    // A launcher, an overlay and an unknown id are all refused without any notification, leaving
    // the explorer in front.
    for (CommandId id : {COMMAND_VAULT, COMMAND_PASSWORD_MANAGEMENT, CommandId(99)}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(manager.SwitchTo(id));
        EXPECT_EQ(manager.Current(), COMMAND_EXPLORER);
        EXPECT_TRUE(explorer->IsActive());
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentManagerTest, CallingTheOverlayTwiceShowsAndHidesIt)
{
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
    // Showing the overlay keeps the explorer active. The explorer gets 410 before the layout
    // callback, then explorer and overlay both get 400 inside it.
    EXPECT_EQ(log, (Log{"12:30", "10:410", "before", "10:400", "12:400", "after"}));
    EXPECT_TRUE(passwords->IsActive());
    EXPECT_TRUE(explorer->IsActive());

    log.clear();
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
    // Hiding first asks the overlay with 414. With the base answer it goes on, sending 410 to both
    // before the layout callback and 400 only to the explorer inside it.
    EXPECT_EQ(log, (Log{"12:30", "12:414", "10:410", "12:410", "before", "10:400", "after"}));
    EXPECT_FALSE(passwords->IsActive());
    EXPECT_EQ(manager.Current(), COMMAND_EXPLORER);
}

TEST_F(ComponentManagerTest, AnOverlayThatRefusesToHideStaysShown)
{
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
    passwords->answers[NOTIFY_MAY_HIDE] = 0;
    log.clear();

    // With 414 answered by 0, the sequence stops after the question: there are no layout callbacks
    // and the overlay stays active.
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
    EXPECT_EQ(log, (Log{"12:30", "12:414"}));
    EXPECT_TRUE(passwords->IsActive());

    log.clear();
    // ShowOverlay with Hide asks the same question and reports the refusal as false.
    EXPECT_FALSE(manager.ShowOverlay(COMMAND_PASSWORD_MANAGEMENT, OverlayChange::Hide));
    EXPECT_EQ(log, (Log{"12:414"}));

    // Once it agrees, deactivation (32) hides it.
    passwords->answers.erase(NOTIFY_MAY_HIDE);
    log.clear();
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_DEACTIVATE);
    EXPECT_FALSE(passwords->IsActive());
    // The hide through 32 produces the same sequence as the hide through a second call.
    EXPECT_EQ(log, (Log{"12:32", "12:414", "10:410", "12:410", "before", "10:400", "after"}));
}

TEST_F(ComponentManagerTest, ActivateAndDeactivateOnlyActWhenTheStateChanges)
{
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_DEACTIVATE); // not shown: nothing to hide
    manager.Send(COMMAND_EXPLORER, NOTIFY_DEACTIVATE); // exclusive views ignore 32
    manager.Send(COMMAND_VAULT, NOTIFY_CALLED); // the base launcher does nothing
    manager.Send(COMMAND_VAULT, NOTIFY_ACTIVATE);
    // Each code is recorded by the component that receives it, but none of these four sends
    // triggers anything further.
    EXPECT_EQ(log, (Log{"12:32", "10:32", "13:30", "13:31"}));

    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_ACTIVATE);
    log.clear();
    manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_ACTIVATE); // already shown
    // A second 31 to the shown overlay records only itself.
    EXPECT_EQ(log, (Log{"12:31"}));
}

TEST_F(ComponentManagerTest, CanCloseAsksEveryComponentAndNeedsEveryYes)
{
    // Each component is asked with 24 in list order, and all four agree through the base answer.
    EXPECT_TRUE(manager.CanClose());
    EXPECT_EQ(log, (Log{"10:24", "11:24", "12:24", "13:24"}));

    keyLink->answers[NOTIFY_MAY_CLOSE] = 0;
    log.clear();
    // One refusal makes CanClose false, yet all four components are still asked.
    EXPECT_FALSE(manager.CanClose());
    EXPECT_EQ(log.size(), 4u);

    // Only exactly 1 agrees.
    keyLink->answers[NOTIFY_MAY_CLOSE] = 2;
    EXPECT_FALSE(manager.CanClose());
}

TEST_F(ComponentManagerTest, SendAnswersOnlyForOneExistingComponent)
{
    // Send returns the target's answer, and an unknown id gives 0.
    EXPECT_EQ(manager.Send(COMMAND_EXPLORER, NOTIFY_MAY_CLOSE), 1u);
    EXPECT_EQ(manager.Send(99, NOTIFY_MAY_CLOSE), 0u);
    log.clear();
    // Id 0 sends to every component in list order and returns 0.
    EXPECT_EQ(manager.Send(0, NOTIFY_MAY_CLOSE), 0u);
    EXPECT_EQ(log, (Log{"10:24", "11:24", "12:24", "13:24"}));

    EXPECT_EQ(manager.SendByTitle("Component 11", NOTIFY_MAY_CLOSE), 1u);
    // Title matching is case-sensitive.
    EXPECT_EQ(manager.SendByTitle("component 11", NOTIFY_MAY_CLOSE), 0u);
    EXPECT_EQ(manager.FindByTitle("Component 12"), passwords);
    EXPECT_EQ(manager.Find(COMMAND_VAULT), vault);
    EXPECT_EQ(manager.Find(0), nullptr);
}

TEST_F(ComponentManagerTest, SettingsBroadcastsCarryTheSet)
{
    CValueSet settings;
    struct Seen : IComponentView
    {
        void ApplySettings(const CValueSet& set) override { applied = set.GetByte(110, 99); }
        void CollectSettings(CValueSet& set) override { set.SetByte(110, 7); }
        int applied = -1;
    } view;
    // This CViewComponent, id 20, is added after the fixture's InitAll and passes ApplySettings
    // and CollectSettings on to the attached view.
    auto component = std::make_unique<CViewComponent>(20, ComponentKind::ExclusiveView, "View");
    component->AttachView(&view);
    manager.Add(std::move(component));

    settings.SetByte(110, 1);
    // BroadcastSettings hands the set to the view, which reads key 110, and SettingsChanged lets
    // the view write 7 into the same set. The recording components log 60 for the first call and
    // 61 for the second.
    manager.BroadcastSettings(settings);
    EXPECT_EQ(view.applied, 1);
    manager.SettingsChanged(settings);
    EXPECT_EQ(settings.GetByte(110), 7);
    EXPECT_EQ(log, (Log{"10:60", "11:60", "12:60", "13:60", "10:61", "11:61", "12:61", "13:61"}));
    manager.DestroyAll(); // before `view` goes
}

TEST_F(ComponentManagerTest, DestroyingTellsEveryComponentBeforeDeletingThem)
{
    manager.DestroyAll();
    // Each component gets 25 in list order and the list is emptied; a second DestroyAll sends
    // nothing more.
    EXPECT_EQ(log, (Log{"10:25", "11:25", "12:25", "13:25"}));
    EXPECT_EQ(manager.Count(), 0u);
    manager.DestroyAll();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(ComponentManagerTest, DiagnosticShowsTitleAndCommandId)
{
    manager.Send(COMMAND_KEYLINK_3D, NOTIFY_DEBUG_OUTPUT);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    // The diagnostic text joins a fixed heading, the title and the command id, separated by
    // newlines.
    EXPECT_EQ(ui.messageBoxes()[0].text, "AppComponentObject Debug output:\nTitle: Component 11\n dwCmdID = 11");
}

TEST(ComponentIcons, EveryComponentHasAnImageAtItsPosition)
{
    struct Icons : IIconList
    {
        void AppendIcon(const std::string& name) override { names.push_back(name); }
        std::vector<std::string> names;
    } icons;
    Log log;
    platform::ScriptedUserInterface ui;
    CAppComponentManager manager(ui);
    manager.Add(std::make_unique<RecordingComponent>(10, ComponentKind::ExclusiveView, log, "explorer"));
    manager.Add(std::make_unique<RecordingComponent>(13, ComponentKind::Launcher, log));
    manager.Add(std::make_unique<RecordingComponent>(17, ComponentKind::Launcher, log, "help"));
    manager.AddIcons(icons);
    // One name per component in adding order, with an empty name where none was given, keeps each
    // image at its component's position.
    EXPECT_EQ(icons.names, (std::vector<std::string>{"explorer", "", "help"}));
}

// A view whose answers the test sets, recording the hooks it gets.
struct ScriptedView final : IComponentView
{
    // Each answer defaults to yes; the tests flip them to make the manager's questions fail.
    bool MayCloseApplication() override { return mayClose; }
    bool MayHide() override { return mayHide; }
    void OnInFront() override { hooks.push_back("in front"); }
    void OnNotInFront() override { hooks.push_back("not in front"); }
    void OnBecameExclusive() override { hooks.push_back("exclusive"); }
    void OnStoppedBeingExclusive() override { hooks.push_back("not exclusive"); }
    void OnExit() override { hooks.push_back("exit"); }
    bool mayClose = true;
    bool mayHide = true;
    std::vector<std::string> hooks;
};

TEST(StandardComponents, CreatedInOrderWithKindsAndTitles)
{
    struct Expected
    {
        CommandId id;
        ComponentKind kind;
        const char* english;
        const char* german;
    };
    // The English title of id 12 is left null here and checked by its prefix below.
    const Expected expected[] = {
        {10, ComponentKind::ExclusiveView, "Devadire Explorer", "Devadire Explorer"},
        {11, ComponentKind::ExclusiveView, "KeyLink 3D", "KeyLink 3D"},
        {12, ComponentKind::OverlayView, nullptr, "Passwort-Management"},
        {13, ComponentKind::Launcher, "Devadire Vault", "Devadire Vault"},
        {14, ComponentKind::Launcher, "Devadire Wiper", "Devadire Wiper"},
        {15, ComponentKind::Launcher, "Devadire DeskLock", "Devadire DeskLock"},
        {16, ComponentKind::Launcher, "Quiet Pad", "Quiet Pad"},
        {17, ComponentKind::Launcher, "Help and Tutorial", "Hilfe und Erste Schritte"},
    };
    // The second part of the argument is left empty here; the launcher tests pass a program-folder
    // function in its place.
    auto english = CreateStandardComponents({LanguageCode{LANGUAGE_CODE_ENGLISH, 0}, {}});
    auto german = CreateStandardComponents({LanguageCode{LANGUAGE_CODE_GERMAN, 0}, {}});
    ASSERT_EQ(english.size(), std::size(expected));
    ASSERT_EQ(german.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(english[i]->Id(), expected[i].id);
        EXPECT_EQ(english[i]->Kind(), expected[i].kind);
        // Every standard component, launchers included, has an icon name.
        EXPECT_FALSE(english[i]->IconName().empty());
        EXPECT_EQ(german[i]->Title(), expected[i].german);
        if (expected[i].english) {
            EXPECT_EQ(english[i]->Title(), expected[i].english);
        }
    }
    // rfind with start position 0 matches only at the beginning, so this checks that the English
    // overlay title starts with the given text.
    EXPECT_EQ(english[2]->Title().rfind("Password Management (", 0), 0u);
}

TEST(StandardComponents, AttachedViewsFollowTheSwitchingAndAnswerForTheComponent)
{
    platform::ScriptedUserInterface ui;
    ScriptedView explorerView;
    ScriptedView keyLinkView;
    ScriptedView passwordView;
    {
        CAppComponentManager manager(ui);
        AddStandardComponents(manager, {LanguageCode{}, {}});
        // Views are attached before InitAll and belong to the test, which declares them outside
        // the manager's scope so they outlive it.
        static_cast<CViewComponent*>(manager.Find(COMMAND_EXPLORER))->AttachView(&explorerView);
        static_cast<CViewComponent*>(manager.Find(COMMAND_KEYLINK_3D))->AttachView(&keyLinkView);
        static_cast<CViewComponent*>(manager.Find(COMMAND_PASSWORD_MANAGEMENT))->AttachView(&passwordView);
        manager.InitAll();
        manager.SetInitial(COMMAND_EXPLORER);

        // The out-bar sends by title.
        manager.SendByTitle("KeyLink 3D", NOTIFY_CALLED);
        // The explorer view hears that it stopped being exclusive and then that it left the front;
        // the new view hears the opposite pair in the same order.
        EXPECT_EQ(explorerView.hooks, (std::vector<std::string>{"not exclusive", "not in front"}));
        EXPECT_EQ(keyLinkView.hooks, (std::vector<std::string>{"exclusive", "in front"}));

        manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
        EXPECT_TRUE(manager.Find(COMMAND_PASSWORD_MANAGEMENT)->IsActive());
        // With the view's MayHide false, the second call leaves the overlay shown.
        passwordView.mayHide = false;
        manager.Send(COMMAND_PASSWORD_MANAGEMENT, NOTIFY_CALLED);
        EXPECT_TRUE(manager.Find(COMMAND_PASSWORD_MANAGEMENT)->IsActive());

        EXPECT_TRUE(manager.CanClose());
        // A view refusing to close makes CanClose false without showing any message box.
        keyLinkView.mayClose = false;
        EXPECT_FALSE(manager.CanClose());
        EXPECT_TRUE(ui.messageBoxes().empty());
    }
    // Leaving the scope destroys the manager, after which each attached view's last hook is exit.
    EXPECT_EQ(explorerView.hooks.back(), "exit");
    EXPECT_EQ(passwordView.hooks.back(), "exit");
}

} // namespace
