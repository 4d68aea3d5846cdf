#pragma once

#include "components/ICarrierCreatorComponent.h"
#include "components/IGraphicConverterComponent.h"
#include "components/IPasswordComponent.h"
#include "components/IPasswordGeneratorComponent.h"
#include "components/IRandomComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace devadire {

enum class ComponentKind {
    Password,
    PasswordGenerator,
    Random,
    CarrierCreator,
    GraphicConverter,
};

inline constexpr size_t COMPONENT_KIND_COUNT = 5;

// The name a component goes by in messages: "Password", "PWGenerate", "Random", "CarrierCreator",
// "GConvert".
const char* ComponentName(ComponentKind kind);

// What the dialog components are initialised with.
struct ComponentInitialisation
{
    std::string title = "Devadire II"; // the application title, UTF-8
    uint16_t languageCode = 0; // 0 English, 1 German
    uint16_t subLanguageCode = 0;
    HelpCallback passwordHelp; // opens "IDH_CONTEXT_PASSWORDMODULE"
    HelpCallback generatorHelp; // opens "IDH_CONTEXT_GENERATEPASSWORD"
    HelpCallback randomHelp; // opens "IDH_CONTEXT_RANDOMMODULE"
};

// The external components of one run of the program. The front end fills in a factory for each
// component (terminal prompts, dialogs, scripted fakes); the rest of the system creates, uses and
// releases them through this object and the calls of components/ComponentCalls.h.
//
// Each component has a use count: a successful Create raises it (the first one makes the
// component through its factory and, for the three dialog components, initialises it and keeps
// the state value set it answers); Release lowers it and drops the component when it reaches 0;
// a Release at 0 does nothing.
class CComponentSet
{
public:
    template <typename Interface> using Factory = std::function<std::shared_ptr<Interface>()>;

    explicit CComponentSet(ComponentInitialisation initialisation = {});
    // Releases every component (ReleaseAll).
    ~CComponentSet();
    CComponentSet(const CComponentSet&) = delete;
    CComponentSet& operator=(const CComponentSet&) = delete;

    // A factory may return null: the component cannot be created.
    void SetPasswordFactory(Factory<IPasswordComponent> factory);
    void SetPasswordGeneratorFactory(Factory<IPasswordGeneratorComponent> factory);
    void SetRandomFactory(Factory<IRandomComponent> factory);
    void SetCarrierCreatorFactory(Factory<ICarrierCreatorComponent> factory);
    void SetGraphicConverterFactory(Factory<IGraphicConverterComponent> factory);

    // False when there is no factory or it made nothing; the use count is then unchanged.
    bool Create(ComponentKind kind);
    // Creates all five in the start-up order (Password, PWGenerate, Random, CarrierCreator,
    // GConvert) and stops at the first failure, which it returns.
    std::optional<ComponentKind> CreateAll();
    void Release(ComponentKind kind);
    // Releases every component completely, in the shutdown order: Password, Random,
    // CarrierCreator, GConvert, PWGenerate.
    void ReleaseAll();

    uint32_t UseCount(ComponentKind kind) const;
    bool IsAvailable(ComponentKind kind) const;

    // The components; null while not created.
    IPasswordComponent* Password() const { return m_password.get(); }
    IPasswordGeneratorComponent* PasswordGenerator() const { return m_generator.get(); }
    IRandomComponent* Random() const { return m_random.get(); }
    ICarrierCreatorComponent* CarrierCreator() const { return m_carrierCreator.get(); }
    IGraphicConverterComponent* GraphicConverter() const { return m_converter.get(); }

    // The dialog component of a kind (Password, PasswordGenerator, Random); null otherwise.
    IDialogComponent* Dialog(ComponentKind kind) const;
    // The state value set a dialog component answered to its initialisation; null when there is
    // none. Owned by the component.
    CValueSet* State(ComponentKind kind) const;

    const ComponentInitialisation& Initialisation() const { return m_initialisation; }

private:
    bool Make(ComponentKind kind);
    void Drop(ComponentKind kind);
    void Initialise(ComponentKind kind);
    static size_t Index(ComponentKind kind) { return static_cast<size_t>(kind); }

    // Declared first so that the help callbacks outlive the components that point to them.
    ComponentInitialisation m_initialisation;

    Factory<IPasswordComponent> m_passwordFactory;
    Factory<IPasswordGeneratorComponent> m_generatorFactory;
    Factory<IRandomComponent> m_randomFactory;
    Factory<ICarrierCreatorComponent> m_carrierCreatorFactory;
    Factory<IGraphicConverterComponent> m_converterFactory;

    std::shared_ptr<IPasswordComponent> m_password;
    std::shared_ptr<IPasswordGeneratorComponent> m_generator;
    std::shared_ptr<IRandomComponent> m_random;
    std::shared_ptr<ICarrierCreatorComponent> m_carrierCreator;
    std::shared_ptr<IGraphicConverterComponent> m_converter;

    std::array<uint32_t, COMPONENT_KIND_COUNT> m_useCounts{};
    std::array<CValueSet*, COMPONENT_KIND_COUNT> m_states{};
};

// Uses a component for the lifetime of the object: creates it (raising its use count) and
// releases it again.
class CComponentUse
{
public:
    CComponentUse(CComponentSet& components, ComponentKind kind);
    ~CComponentUse();
    CComponentUse(const CComponentUse&) = delete;
    CComponentUse& operator=(const CComponentUse&) = delete;

    // Whether the component could be created.
    explicit operator bool() const { return m_created; }

private:
    CComponentSet& m_components;
    ComponentKind m_kind;
    bool m_created = false;
};

} // namespace devadire
