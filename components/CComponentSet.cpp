/*
 * Holds the five external components side by side, each with its own factory, instance, use count
 * and state pointer. The count and state arrays are indexed by the enum value through Index, so
 * the array size must match the enumerators. Create runs the private steps in order: Make calls
 * the factory, Drop clears on failure, and Initialise sends INITIALISE to the three dialog kinds
 * and keeps the state they answer. Release and ReleaseAll lower counts and Drop the instance, and
 * CComponentUse pairs one Create with one Release by scope.
 */
#include "components/CComponentSet.h"

#include "platform/TextCodec.h"

namespace devadire {

const char* ComponentName(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Password:
        return "Password";
    case ComponentKind::PasswordGenerator:
        return "PWGenerate";
    case ComponentKind::Random:
        return "Random";
    case ComponentKind::CarrierCreator:
        return "CarrierCreator";
    case ComponentKind::GraphicConverter:
        return "GConvert";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

CComponentSet::CComponentSet(ComponentInitialisation initialisation)
    : m_initialisation(std::move(initialisation))
{ }

CComponentSet::~CComponentSet()
{
    ReleaseAll();
}

void CComponentSet::SetPasswordFactory(Factory<IPasswordComponent> factory)
{
    m_passwordFactory = std::move(factory);
}

void CComponentSet::SetPasswordGeneratorFactory(Factory<IPasswordGeneratorComponent> factory)
{
    m_generatorFactory = std::move(factory);
}

void CComponentSet::SetRandomFactory(Factory<IRandomComponent> factory)
{
    m_randomFactory = std::move(factory);
}

void CComponentSet::SetCarrierCreatorFactory(Factory<ICarrierCreatorComponent> factory)
{
    m_carrierCreatorFactory = std::move(factory);
}

void CComponentSet::SetGraphicConverterFactory(Factory<IGraphicConverterComponent> factory)
{
    m_converterFactory = std::move(factory);
}

bool CComponentSet::Make(ComponentKind kind)
{
    // The factory is called only when one is set. The result is whether an instance now exists.
    auto make = [](auto& factory, auto& instance) {
        if (factory)
            instance = factory();
        return instance != nullptr;
    };
    switch (kind) {
    case ComponentKind::Password:
        return make(m_passwordFactory, m_password);
    case ComponentKind::PasswordGenerator:
        return make(m_generatorFactory, m_generator);
    case ComponentKind::Random:
        return make(m_randomFactory, m_random);
    case ComponentKind::CarrierCreator:
        return make(m_carrierCreatorFactory, m_carrierCreator);
    case ComponentKind::GraphicConverter:
        return make(m_converterFactory, m_converter);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

void CComponentSet::Drop(ComponentKind kind)
{
    // The state pointer is cleared together with the instance because the state belongs to the
    // component and would dangle after the reset.
    m_states[Index(kind)] = nullptr;
    switch (kind) {
    case ComponentKind::Password:
        m_password.reset();
        break;
    case ComponentKind::PasswordGenerator:
        m_generator.reset();
        break;
    case ComponentKind::Random:
        m_random.reset();
        break;
    case ComponentKind::CarrierCreator:
        m_carrierCreator.reset();
        break;
    case ComponentKind::GraphicConverter:
        m_converter.reset();
        break;
    }
}

// Only the dialog kinds take part; for the carrier creator and graphic converter, Dialog gives
// null and no state is kept.
void CComponentSet::Initialise(ComponentKind kind)
{
    IDialogComponent* dialog = Dialog(kind);
    if (!dialog)
        return;
    CValueSet parameters;
    parameters.SetText(InitialisationTag::TITLE, platform::toStoredText(m_initialisation.title));
    parameters.SetShort(InitialisationTag::LANGUAGE, m_initialisation.languageCode);
    parameters.SetShort(InitialisationTag::SUB_LANGUAGE, m_initialisation.subLanguageCode);
    // An empty callback leaves its tag out of the set. The random help is also passed to the
    // Password and generator dialogs under their own tags.
    auto addHelp = [&](ValueTag tag, const HelpCallback& callback) {
        if (callback)
            parameters.Set(tag, HelpCallbackValue(callback));
    };
    switch (kind) {
    case ComponentKind::Password:
        addHelp(InitialisationTag::HELP, m_initialisation.passwordHelp);
        addHelp(InitialisationTag::PASSWORD_RANDOM_HELP, m_initialisation.randomHelp);
        break;
    case ComponentKind::PasswordGenerator:
        addHelp(InitialisationTag::HELP, m_initialisation.generatorHelp);
        addHelp(InitialisationTag::GENERATOR_RANDOM_HELP, m_initialisation.randomHelp);
        break;
    case ComponentKind::Random:
        addHelp(InitialisationTag::HELP, m_initialisation.randomHelp);
        break;
    default:
        break;
    }
    CValueSet* state = nullptr;
    // The answer code carries nothing; the state is what counts.
    (void)dialog->Call(ComponentCommand::INITIALISE, COMPONENT_CALL_FLAGS, &parameters, state);
    // Stays null when the component answered no state, and State then reports null.
    m_states[Index(kind)] = state;
}

bool CComponentSet::Create(ComponentKind kind)
{
    uint32_t& count = m_useCounts[Index(kind)];
    // Later Creates only raise the count; the factory is not called again and the component is not
    // re-initialised. For example, two Creates give count 2, and one Release leaves the component
    // alive at 1.
    if (count > 0) {
        ++count;
        return true;
    }
    // On failure the count stays 0 and Drop clears any leftover instance or state.
    if (!Make(kind)) {
        Drop(kind);
        return false;
    }
    // Set before Initialise. Create succeeds even when the dialog answers no state.
    count = 1;
    Initialise(kind);
    return true;
}

std::optional<ComponentKind> CComponentSet::CreateAll()
{
    // Components created before a failing one stay created with their counts raised.
    for (ComponentKind kind : {ComponentKind::Password, ComponentKind::PasswordGenerator, ComponentKind::Random,
                               ComponentKind::CarrierCreator, ComponentKind::GraphicConverter}) {
        if (!Create(kind))
            return kind;
    }
    return std::nullopt;
}

void CComponentSet::Release(ComponentKind kind)
{
    uint32_t& count = m_useCounts[Index(kind)];
    if (count == 0)
        return;
    if (--count == 0)
        Drop(kind);
}

void CComponentSet::ReleaseAll()
{
    // Counts are zeroed whatever their value. A CComponentUse that ends afterwards calls Release
    // at 0, which does nothing.
    for (ComponentKind kind : {ComponentKind::Password, ComponentKind::Random, ComponentKind::CarrierCreator,
                               ComponentKind::GraphicConverter, ComponentKind::PasswordGenerator}) {
        m_useCounts[Index(kind)] = 0;
        Drop(kind);
    }
}

uint32_t CComponentSet::UseCount(ComponentKind kind) const
{
    return m_useCounts[Index(kind)];
}

// Checks the instance, not the use count.
bool CComponentSet::IsAvailable(ComponentKind kind) const
{
    switch (kind) {
    case ComponentKind::Password:
        return m_password != nullptr;
    case ComponentKind::PasswordGenerator:
        return m_generator != nullptr;
    case ComponentKind::Random:
        return m_random != nullptr;
    case ComponentKind::CarrierCreator:
        return m_carrierCreator != nullptr;
    case ComponentKind::GraphicConverter:
        return m_converter != nullptr;
    }
    return false;
}

IDialogComponent* CComponentSet::Dialog(ComponentKind kind) const
{
    switch (kind) {
    case ComponentKind::Password:
        return m_password.get();
    case ComponentKind::PasswordGenerator:
        return m_generator.get();
    case ComponentKind::Random:
        return m_random.get();
    default:
        return nullptr;
    }
}

CValueSet* CComponentSet::State(ComponentKind kind) const
{
    return m_states[Index(kind)];
}

CComponentUse::CComponentUse(CComponentSet& components, ComponentKind kind)
    : m_components(components)
    , m_kind(kind)
    , m_created(components.Create(kind))
{ }

CComponentUse::~CComponentUse()
{
    // Only a use whose own Create succeeded lowers the count, so a failed use never releases
    // another user's share.
    if (m_created)
        m_components.Release(m_kind);
}

} // namespace devadire
