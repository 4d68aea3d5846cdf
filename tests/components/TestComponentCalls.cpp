// The system side of the component calls: the call protocol, use counts and the documented answers.

#include "components/CComponentSet.h"
#include "components/ComponentCalls.h"
#include "components/ScriptedComponents.h"
#include "platform/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace devadire;

namespace {

// A Password component that shows what the system does with the sets: it keeps its own state,
// writes the answer there, and may deliver a different set (or none) as the run's result.
class ProtocolProbe final : public IPasswordComponent
{
public:
    // One call as the probe received it. parameters holds a copy, or nothing when the system
    // passed null, so it stays valid after the call.
    struct Received
    {
        int32_t command;
        int32_t flags;
        std::optional<CValueSet> parameters;
    };

    std::vector<Received> received;
    bool stateOnInitialise = true; // false: the initialisation delivers nothing
    std::optional<std::string> answerInState; // written to the state's tag 1 by a run
    std::optional<std::string> answerInResult; // a separate result set with this tag 1 (none if empty)
    CValueSet state;
    CValueSet result;

    // Records each call and clears out. On INITIALISE it copies the parameters into its own state
    // and, unless stateOnInitialise is false, hands that state back. On any other command it may
    // write the answer into the state and may hand back a separate result set. Both paths return
    // 1.
    int32_t Call(int32_t command, int32_t flags, const CValueSet* parameters, CValueSet*& out) override
    {
        received.push_back({command, flags, parameters ? std::optional<CValueSet>(*parameters) : std::nullopt});
        out = nullptr;
        if (command == ComponentCommand::INITIALISE) {
            // A null parameter pointer gives an empty state.
            state = parameters ? *parameters : CValueSet();
            if (stateOnInitialise)
                out = &state;
            return 1;
        }
        if (answerInState)
            state.SetText(PasswordTag::TEXT, *answerInState);
        if (answerInResult) {
            // The result set is rebuilt on each run, so an empty answerInResult yields a set with
            // no tag 1 at all.
            result = CValueSet();
            if (!answerInResult->empty())
                result.SetText(PasswordTag::TEXT, *answerInResult);
            out = &result;
        }
        return 1;
    }
};

// A component set whose Password factory hands out the one probe. The component is created in the
// constructor, so INITIALISE is always the first call the probe receives.
struct ProbeSet
{
    std::shared_ptr<ProtocolProbe> probe = std::make_shared<ProtocolProbe>();
    CComponentSet components;

    explicit ProbeSet(bool stateOnInitialise = true, ComponentInitialisation initialisation = {})
        : components(std::move(initialisation))
    {
        probe->stateOnInitialise = stateOnInitialise;
        // The factory returns the shared probe, so the test keeps a handle to the component the
        // set created.
        components.SetPasswordFactory([this] { return probe; });
        EXPECT_TRUE(components.Create(ComponentKind::Password));
    }
};

// An Existing request with option 3. The run tests check that every field is passed on.
PasswordRequest openRequest()
{
    PasswordRequest request;
    request.file = "/home/ann/letter.vef";
    request.purpose = PasswordPurpose::Existing;
    request.prompt = "Password for letter.vef";
    request.option = 3;
    return request;
}

} // namespace

TEST(ComponentProtocol, InitialisationCarriesTitleLanguageAndHelp)
{
    // The counters show that the callbacks handed to the component reach the functions given in
    // the initialisation.
    int passwordHelp = 0, randomHelp = 0;
    ComponentInitialisation initialisation;
    initialisation.title = "Devadire II Security Suite";
    initialisation.languageCode = 1;
    initialisation.subLanguageCode = 0;
    initialisation.passwordHelp = [&] { ++passwordHelp; };
    initialisation.randomHelp = [&] { ++randomHelp; };
    initialisation.generatorHelp = [] {};
    ProbeSet set(true, initialisation);

    ASSERT_EQ(set.probe->received.size(), 1u);
    const auto& call = set.probe->received[0];
    EXPECT_EQ(call.command, ComponentCommand::INITIALISE);
    EXPECT_EQ(call.flags, 0);
    ASSERT_TRUE(call.parameters);
    EXPECT_EQ(call.parameters->GetText(InitialisationTag::TITLE), "Devadire II Security Suite");
    EXPECT_EQ(call.parameters->GetShort(InitialisationTag::LANGUAGE, 99), 1);
    EXPECT_EQ(call.parameters->GetShort(InitialisationTag::SUB_LANGUAGE, 99), 0);
    // The Password component gets its own help at HELP and the random module's help at
    // PASSWORD_RANDOM_HELP, but no generator help, even though one was given.
    EXPECT_EQ(HelpCallbackAt(*call.parameters, InitialisationTag::GENERATOR_RANDOM_HELP), nullptr);
    const HelpCallback* own = HelpCallbackAt(*call.parameters, InitialisationTag::HELP);
    const HelpCallback* random = HelpCallbackAt(*call.parameters, InitialisationTag::PASSWORD_RANDOM_HELP);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(random, nullptr);
    (*own)();
    (*random)();
    // Each callback ran exactly once, showing that HELP and PASSWORD_RANDOM_HELP hold the password
    // and random help functions respectively.
    EXPECT_EQ(passwordHelp, 1);
    EXPECT_EQ(randomHelp, 1);

    // The generator gets its own help and the random module's at 21; the collector only its own.
    auto generator = std::make_shared<CScriptedPasswordGenerator>();
    auto collector = std::make_shared<CScriptedRandomComponent>();
    // A second set with the same initialisation checks what the other kinds receive, read from the
    // scripted components' states.
    CComponentSet others(initialisation);
    others.SetPasswordGeneratorFactory([&] { return generator; });
    others.SetRandomFactory([&] { return collector; });
    ASSERT_TRUE(others.Create(ComponentKind::PasswordGenerator));
    ASSERT_TRUE(others.Create(ComponentKind::Random));
    EXPECT_NE(HelpCallbackAt(generator->State(), InitialisationTag::HELP), nullptr);
    EXPECT_NE(HelpCallbackAt(generator->State(), InitialisationTag::GENERATOR_RANDOM_HELP), nullptr);
    EXPECT_EQ(HelpCallbackAt(generator->State(), InitialisationTag::PASSWORD_RANDOM_HELP), nullptr);
    EXPECT_NE(HelpCallbackAt(collector->State(), InitialisationTag::HELP), nullptr);
    EXPECT_EQ(HelpCallbackAt(collector->State(), InitialisationTag::GENERATOR_RANDOM_HELP), nullptr);
}

TEST(ComponentProtocol, PasswordRunParameters)
{
    ProbeSet set;
    set.probe->answerInState = "secret";
    set.probe->answerInResult = "ignored";
    PasswordRequest request = openRequest();
    // The answer written into the state wins over the one in the result set, for both purposes.
    EXPECT_EQ(AskPassword(set.components, request).str(), "secret");
    request.purpose = PasswordPurpose::New;
    EXPECT_EQ(AskPassword(set.components, request).str(), "secret");

    // One INITIALISE call and two RUN calls. Index 1 is the Existing request and index 2 the New
    // one.
    ASSERT_EQ(set.probe->received.size(), 3u);
    for (uint8_t existing : {1, 0}) {
        const auto& call = set.probe->received[existing ? 1 : 2];
        SCOPED_TRACE(int(existing));
        EXPECT_EQ(call.command, ComponentCommand::RUN);
        EXPECT_EQ(call.flags, 0);
        ASSERT_TRUE(call.parameters);
        const CValueSet& parameters = *call.parameters;
        EXPECT_EQ(parameters.GetText(PasswordTag::FILE), "/home/ann/letter.vef");
        EXPECT_EQ(parameters.GetText(PasswordTag::TEXT), "Password for letter.vef");
        // The Existing purpose gives 1 in both EXISTING and EXISTING_AGAIN, and New gives 0 in
        // both. The fallback 9 would show a missing tag.
        EXPECT_EQ(parameters.GetByte(PasswordTag::EXISTING, 9), existing);
        EXPECT_EQ(parameters.GetByte(PasswordTag::EXISTING_AGAIN, 9), existing);
        EXPECT_EQ(parameters.GetByte(PasswordTag::RESERVED, 9), 0);
        EXPECT_EQ(parameters.GetByte(PasswordTag::OPTION, 9), 3);
        // Both extra texts are present although the request sets neither, and the first one is
        // empty.
        ASSERT_TRUE(parameters.Has(PasswordTag::EXTRA_TEXT));
        EXPECT_EQ(parameters.GetText(PasswordTag::EXTRA_TEXT), "");
        ASSERT_TRUE(parameters.Has(PasswordTag::EXTRA_TEXT_2));
    }
}

TEST(ComponentProtocol, AnswersComeFromTheStateCopiedOverTheParameters)
{
    struct Case
    {
        const char* what;
        bool stateOnInitialise;
        std::optional<std::string> inState;
        std::optional<std::string> inResult;
        std::string expected;
    };
    // The answer comes from the component's state when it has one, and from the result set
    // otherwise. A run that delivers no set counts as cancelled.
    const Case cases[] = {
        {"the state holds the answer, the result set is not read", true, "from state", "from result", "from state"},
        {"no result: cancelled, whatever the state holds", true, "stale", std::nullopt, ""},
        {"no state: the answer comes with the result", false, "from state", "from result", "from result"},
        {"no state and no result: cancelled", false, "from state", std::nullopt, ""},
        // Without a state the request's own prompt (tag 1) must not come back as the password.
        {"no state, a result without an answer", false, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeSet set(c.stateOnInitialise);
        set.probe->answerInState = c.inState;
        set.probe->answerInResult = c.inResult;
        EXPECT_EQ(AskPassword(set.components, openRequest()).str(), c.expected);
        // Once read, the answer is not kept in the component's state.
        if (c.stateOnInitialise) {
            EXPECT_FALSE(set.probe->state.Has(PasswordTag::TEXT));
        }
    }
}

TEST(ComponentProtocol, GeneratorAndRandomAnswers)
{
    auto generator = std::make_shared<CScriptedPasswordGenerator>();
    auto collector = std::make_shared<CScriptedRandomComponent>();
    CComponentSet components;
    components.SetPasswordGeneratorFactory([&] { return generator; });
    components.SetRandomFactory([&] { return collector; });
    ASSERT_TRUE(components.Create(ComponentKind::PasswordGenerator));
    ASSERT_TRUE(components.Create(ComponentKind::Random));

    generator->QueuePassword("Xy7!abcd");
    generator->QueuePassword("unused", 0); // used only when the call returns 1
    generator->QueueCancel();
    // A password counts only when its run returns 1, so the second run answers empty, just like
    // the cancel.
    EXPECT_EQ(GeneratePassword(components, GeneratorCaller::EntryEditor).str(), "Xy7!abcd");
    EXPECT_EQ(GeneratePassword(components, GeneratorCaller::ManagementView).str(), "");
    EXPECT_EQ(GeneratePassword(components, GeneratorCaller::ManagementView).str(), "");
    // Each of the three runs is recorded, with its parameters, in the order it was made.
    ASSERT_EQ(generator->Runs().size(), 3u);
    // FROM_ENTRY_EDITOR is 1 only when the caller is the entry editor.
    EXPECT_EQ(generator->Runs()[0].GetByte(GeneratorTag::FROM_ENTRY_EDITOR, 9), 1);
    EXPECT_EQ(generator->Runs()[1].GetByte(GeneratorTag::FROM_ENTRY_EDITOR, 9), 0);
    // The generated password is not left behind in the generator's state.
    EXPECT_FALSE(generator->State().Has(GeneratorTag::PASSWORD));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t code;
        bool succeeds;
    };
    const std::vector<uint8_t> block(256, 0x5A);
    const Case cases[] = {
        {"exactly the bytes asked for", block, 1, true},
        {"one byte short", std::vector<uint8_t>(255, 0x5A), 1, false},
        {"one byte too many", std::vector<uint8_t>(257, 0x5A), 1, false},
        {"the call did not return 1", block, 0, false},
    };
    // CollectRandom succeeds only when the run returns 1 with exactly as many bytes as were asked
    // for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        collector->QueueBytes(c.bytes, c.code);
        std::vector<uint8_t> buffer(256, 0);
        EXPECT_EQ(CollectRandom(components, buffer.data(), buffer.size()), c.succeeds);
        // On failure not a single byte is copied, so the buffer keeps its zeros.
        EXPECT_EQ(buffer, c.succeeds ? block : std::vector<uint8_t>(256, 0));
        // Each run asks for the buffer length in RandomTag::BLOCK.
        EXPECT_EQ(collector->Runs().back().GetLong(RandomTag::BLOCK), 256);
    }
    // Every run had a scripted answer, so none went beyond the queue.
    EXPECT_EQ(collector->UnscriptedRuns(), 0u);
}

TEST(ComponentSet, UseCountsCreateOnceAndReleaseAtZero)
{
    // made counts factory calls. last watches the newest component without owning it, so its
    // expiry shows when the set dropped the component.
    int made = 0;
    std::weak_ptr<CScriptedPasswordComponent> last;
    CComponentSet components;
    components.SetPasswordFactory([&] {
        ++made;
        auto component = std::make_shared<CScriptedPasswordComponent>();
        last = component;
        return component;
    });

    EXPECT_EQ(components.UseCount(ComponentKind::Password), 0u);
    EXPECT_EQ(components.State(ComponentKind::Password), nullptr);
    ASSERT_TRUE(components.Create(ComponentKind::Password));
    // A second Create only raises the use count, and the factory runs once.
    ASSERT_TRUE(components.Create(ComponentKind::Password));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 2u);
    ASSERT_NE(components.State(ComponentKind::Password), nullptr);
    // State returns the live component's own state object.
    EXPECT_EQ(components.State(ComponentKind::Password), &last.lock()->State());

    components.Release(ComponentKind::Password);
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 1u);
    EXPECT_FALSE(last.expired());
    // At zero the set drops its reference, the component is destroyed, and it is no longer
    // available.
    components.Release(ComponentKind::Password);
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 0u);
    EXPECT_TRUE(last.expired());
    EXPECT_FALSE(components.IsAvailable(ComponentKind::Password));
    EXPECT_EQ(components.State(ComponentKind::Password), nullptr);
    // A release at 0 changes nothing; a later creation makes and initialises a new component.
    components.Release(ComponentKind::Password);
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 0u);
    ASSERT_TRUE(components.Create(ComponentKind::Password));
    EXPECT_EQ(made, 2);
    // IsInitialised shows that the second Create sent the new component its INITIALISE call.
    EXPECT_TRUE(last.lock()->IsInitialised());

    {
        // CComponentUse creates on construction and releases on destruction, so the count goes
        // from 1 to 2 and back.
        CComponentUse use(components, ComponentKind::Password);
        EXPECT_TRUE(use);
        EXPECT_EQ(components.UseCount(ComponentKind::Password), 2u);
    }
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 1u);

    // No factory, or a factory that makes nothing: not created, count unchanged.
    EXPECT_FALSE(components.Create(ComponentKind::Random));
    // A factory that returns a null pointer fails in the same way as having no factory.
    components.SetRandomFactory([] { return std::shared_ptr<IRandomComponent>(); });
    EXPECT_FALSE(components.Create(ComponentKind::Random));
    // A CComponentUse whose creation failed converts to false and leaves the count at 0.
    CComponentUse failed(components, ComponentKind::Random);
    EXPECT_FALSE(failed);
    EXPECT_EQ(components.UseCount(ComponentKind::Random), 0u);

    // Start-up creates in order and names the first that fails.
    components.SetPasswordGeneratorFactory([] { return std::make_shared<CScriptedPasswordGenerator>(); });
    // CreateAll names Random as the failure. PasswordGenerator, which now has a factory, was
    // created once, and CarrierCreator stays at 0.
    auto failure = components.CreateAll();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, ComponentKind::Random);
    EXPECT_STREQ(ComponentName(*failure), "Random");
    EXPECT_EQ(components.UseCount(ComponentKind::PasswordGenerator), 1u);
    EXPECT_EQ(components.UseCount(ComponentKind::CarrierCreator), 0u);

    // ReleaseAll brings the Password count to 0 and destroys that component.
    components.ReleaseAll();
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(components.UseCount(ComponentKind::Password), 0u);
}

TEST(ComponentCalls, WithoutComponentsNothingIsAnswered)
{
    CComponentSet components;
    // With no component created, every call answers empty text or false.
    EXPECT_EQ(AskPassword(components, openRequest()).str(), "");
    EXPECT_EQ(GeneratePassword(components, GeneratorCaller::EntryEditor).str(), "");
    uint8_t byte = 7;
    EXPECT_FALSE(CollectRandom(components, &byte, 1));
    EXPECT_EQ(byte, 7);
    // Stale output paths are cleared even when no component answers. The chosen path and the
    // updated path are checked below.
    CarrierPaths paths{"stale", "stale"};
    EXPECT_FALSE(ChooseCarrierForBytes(components, 256, paths));
    EXPECT_TRUE(paths.chosen.empty());
    std::string updated = "stale", second = "stale";
    EXPECT_FALSE(CheckChosenCarrier(components, "/tmp/a.bmp", 0, 0, updated, second));
    EXPECT_TRUE(updated.empty());
}

TEST(ComponentCalls, CarrierChooserAnswers)
{
    auto chooser = std::make_shared<CScriptedCarrierCreator>();
    CComponentSet components;
    components.SetCarrierCreatorFactory([&] { return chooser; });
    ASSERT_TRUE(components.Create(ComponentKind::CarrierCreator));

    // Answers are queued in the order of the six calls below. Each holds a return code and two
    // paths.
    chooser->QueueAnswer({0, {"/c/a.bmp", "/tmp/b.bmp"}});
    chooser->QueueAnswer({1, {"/c/half", ""}});
    chooser->QueueAnswer({0, {"/c/new.wav", ""}});
    chooser->QueueAnswer({ICarrierCreatorComponent::CHECK_USABLE, {"/c/a.bmp", "/tmp/b.bmp"}});
    chooser->QueueAnswer({2, {"/c/a.bmp", ""}});
    chooser->QueueAnswer({0, {"/c/updated.bmp", ""}});

    CarrierPaths paths;
    // Code 0 is success for a choice, and it brings both paths.
    ASSERT_TRUE(ChooseExistingCarrier(components, "", paths));
    EXPECT_EQ(paths.chosen, "/c/a.bmp");
    EXPECT_EQ(paths.temporaryCopy, "/tmp/b.bmp");
    // Code 1 fails the choice, and the chosen path is cleared even though the answer carries one.
    EXPECT_FALSE(ChooseExistingCarrier(components, "pick one", paths));
    EXPECT_TRUE(paths.chosen.empty()) << "a failed choice answers no path";
    ASSERT_TRUE(ChooseCarrierForBytes(components, 256, paths));
    EXPECT_EQ(paths.chosen, "/c/new.wav");

    std::string updated, second;
    // The check passes only with CHECK_USABLE, which also gives the second path. The next answer,
    // 2, fails the check.
    EXPECT_TRUE(CheckChosenCarrier(components, "/c/a.bmp", 4000, 0, updated, second));
    EXPECT_EQ(second, "/tmp/b.bmp");
    EXPECT_FALSE(CheckChosenCarrier(components, "/c/a.bmp", 4000, 0, updated, second)) << "only 1 is usable";
    ASSERT_TRUE(UpdateChosenCarrier(components, "/c/a.bmp", 5, "/c/b.bmp", updated));
    EXPECT_EQ(updated, "/c/updated.bmp");

    const auto& calls = chooser->Calls();
    // Each chooser call is recorded with its operation, text, number and second path.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].text, "pick one");
    EXPECT_EQ(calls[2].operation, CScriptedCarrierCreator::Operation::ChooseForBytes);
    EXPECT_EQ(calls[2].number, 256u);
    EXPECT_EQ(calls[3].number, 4000u);
    EXPECT_EQ(calls[5].secondPath, "/c/b.bmp");
    EXPECT_EQ(chooser->UnscriptedCalls(), 0u);
}

TEST(ComponentCalls, ConvertResultCodes)
{
    using Operation = CScriptedGraphicConverter::Operation;
    struct Case
    {
        const char* source;
        const char* target;
        int32_t query;
        uint8_t expected;
        std::vector<Operation> operations;
    };
    // Sources of GIF, PCX, BMP or DIB are queried first, unless the target has the same extension
    // (compared without case); a JPG source or a path without an extension is refused with no
    // call. A query answer of 0 marks the source as unusable. After a query, only GIF or PCX into
    // BMP or DIB converts and passes on the converter's result, here 5. Every other pair is
    // refused.
    const Case cases[] = {
        {"/p/a.gif", "/p/b.GIF", 1, CONVERT_REFUSED, {}},
        {"/p/a.gif", "/p/b.bmp", 1, 5, {Operation::Query, Operation::ConvertGif}},
        {"/p/A.GIF", "/p/b.dib", 1, 5, {Operation::Query, Operation::ConvertGif}},
        {"/p/a.pcx", "/p/b.bmp", 1, 5, {Operation::Query, Operation::ConvertPcx}},
        {"/p/a.gif", "/p/b.bmp", 0, CONVERT_SOURCE_UNUSABLE, {Operation::Query}},
        {"/p/a.bmp", "/p/b.dib", 1, CONVERT_REFUSED, {Operation::Query}},
        {"/p/a.dib", "/p/b.gif", 1, CONVERT_REFUSED, {Operation::Query}},
        {"/p/a.bmp", "/p/b.gif", 0, CONVERT_SOURCE_UNUSABLE, {Operation::Query}},
        {"/p/a.gif", "/p/b.png", 1, CONVERT_REFUSED, {Operation::Query}},
        {"/p/a.jpg", "/p/b.bmp", 1, CONVERT_REFUSED, {}},
        {"if", "bmp", 1, CONVERT_REFUSED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        auto converter = std::make_shared<CScriptedGraphicConverter>();
        converter->SetQueryAnswer(c.query);
        converter->SetConversionResult(5);
        CComponentSet components;
        components.SetGraphicConverterFactory([&] { return converter; });
        ASSERT_TRUE(components.Create(ComponentKind::GraphicConverter));
        platform::ScriptedUserInterface userInterface;
        EXPECT_EQ(ConvertGraphic(components, userInterface, c.source, c.target), c.expected);
        // No case shows a message box. Only a missing converter does, as the next test checks.
        EXPECT_TRUE(userInterface.messageBoxes().empty());
        ASSERT_EQ(converter->Calls().size(), c.operations.size());
        for (size_t i = 0; i < c.operations.size(); ++i) {
            EXPECT_EQ(converter->Calls()[i].operation, c.operations[i]);
            EXPECT_EQ(converter->Calls()[i].source, c.source);
            // Only conversion calls carry a target, and their reserved argument is 0.
            if (c.operations[i] != Operation::Query) {
                EXPECT_EQ(converter->Calls()[i].target, c.target);
                EXPECT_EQ(converter->Calls()[i].reserved, 0);
            }
        }
    }
}

TEST(ComponentCalls, ConvertWithoutConverterReportsAnInternalError)
{
    CComponentSet components;
    platform::ScriptedUserInterface userInterface;
    // Without a converter the call is refused, and one error box with an OK button is shown.
    EXPECT_EQ(ConvertGraphic(components, userInterface, "/p/a.gif", "/p/b.bmp"), CONVERT_REFUSED);
    auto boxes = userInterface.messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "INTERNAL ERROR: GConvert API not initialized");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
}
