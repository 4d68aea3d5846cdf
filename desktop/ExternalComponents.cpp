/*
 * Wraps one CComponentSet built from the initialisation fields and installs a factory for each of
 * the five component kinds, each making the desktop's own implementation. MakeUnavailable clears
 * one factory, chosen by its position in CREATION_ORDER. CreateAll turns the first kind the set
 * fails to create into a message text. The destructor hands every remaining component back to the
 * set's ReleaseAll.
 */
#include "desktop/ExternalComponents.h"

#include "components/CComponentSet.h"
#include "desktop/CarrierChooser.h"
#include "desktop/GeneratorDialog.h"
#include "desktop/GraphicConverterDialog.h"
#include "desktop/PasswordDialog.h"
#include "desktop/RandomCollectorDialog.h"

namespace devadire::desktop {

namespace {

// Every field except `report` is copied; `report` only reaches the carrier chooser factory
// installed in the constructor.
ComponentInitialisation toComponentInitialisation(const ExternalComponents::Initialisation& initialisation)
{
    ComponentInitialisation result;
    result.title = initialisation.title;
    result.languageCode = initialisation.languageCode;
    result.subLanguageCode = initialisation.subLanguageCode;
    result.passwordHelp = initialisation.passwordHelp;
    result.generatorHelp = initialisation.generatorHelp;
    result.randomHelp = initialisation.randomHelp;
    return result;
}

// Indexed by MakeUnavailable's `position`, so valid positions are 0 to 4: 0 is Password and 4 is
// GraphicConverter.
constexpr ComponentKind CREATION_ORDER[] = {
    ComponentKind::Password,       ComponentKind::PasswordGenerator, ComponentKind::Random,
    ComponentKind::CarrierCreator, ComponentKind::GraphicConverter,
};

} // namespace

ExternalComponents::ExternalComponents(Initialisation initialisation)
    : m_set(std::make_unique<CComponentSet>(toComponentInitialisation(initialisation)))
{
    m_set->SetPasswordFactory([] { return std::make_shared<PasswordDialogComponent>(); });
    m_set->SetPasswordGeneratorFactory([] { return std::make_shared<GeneratorDialogComponent>(); });
    m_set->SetRandomFactory([] { return std::make_shared<RandomCollectorComponent>(); });
    // The report function is captured by value once, so every carrier chooser the set creates
    // later gets a copy of the same callback.
    m_set->SetCarrierCreatorFactory([report = initialisation.report] {
        CarrierChooser::Reporter reporter = report;
        // An empty report is replaced by one that ignores its message, so the chooser always
        // receives a callable reporter.
        if (!reporter)
            reporter = [](const std::string&) {};
        return std::make_shared<CarrierChooser>(reporter);
    });
    m_set->SetGraphicConverterFactory([] { return std::make_shared<GraphicConverterDialogComponent>(); });
}

ExternalComponents::~ExternalComponents()
{
    ReleaseAll();
}

void ExternalComponents::MakeUnavailable(size_t position)
{
    switch (CREATION_ORDER[position]) {
    case ComponentKind::Password:
        m_set->SetPasswordFactory(nullptr);
        break;
    case ComponentKind::PasswordGenerator:
        m_set->SetPasswordGeneratorFactory(nullptr);
        break;
    case ComponentKind::Random:
        m_set->SetRandomFactory(nullptr);
        break;
    case ComponentKind::CarrierCreator:
        m_set->SetCarrierCreatorFactory(nullptr);
        break;
    case ComponentKind::GraphicConverter:
        m_set->SetGraphicConverterFactory(nullptr);
        break;
    }
}

std::optional<std::string> ExternalComponents::CreateAll()
{
    // The set gives the first kind that failed, or nothing when all were created. For example, a
    // failed GraphicConverter yields its ComponentName followed by " Component Init Error".
    std::optional<ComponentKind> failed = m_set->CreateAll();
    if (!failed)
        return std::nullopt;
    return std::string(ComponentName(*failed)) + " Component Init Error";
}

void ExternalComponents::ReleaseAll()
{
    m_set->ReleaseAll();
}

} // namespace devadire::desktop
