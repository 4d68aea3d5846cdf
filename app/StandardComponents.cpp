/*
 * Builds the suite's fixed list of application components, titled from the string table, and hands
 * them to a component manager. Titles are fetched once, at creation, in the table language derived
 * from the setup, so a later language change does not rename them. Launchers keep the setup's
 * folder source to ask later, rather than a fixed folder.
 */
#include "app/StandardComponents.h"

#include "app/CAppComponentManager.h"
#include "app/CHelpComponent.h"
#include "app/CViewComponent.h"
#include "app/LocalisedStrings.h"

namespace devadire {

std::vector<std::unique_ptr<CAppComponent>> CreateStandardComponents(const StandardComponentSetup& setup)
{
    // TableLanguageFor maps the setup's language code to a table language. The lambda captures
    // that language by value, so titles ignore the process-wide active language.
    const platform::Language table = TableLanguageFor(setup.language);
    auto title = [table](uint32_t id) { return GetString(id, table); };

    // The push order is the order in which AddStandardComponents passes the components to the
    // manager.
    std::vector<std::unique_ptr<CAppComponent>> components;
    components.push_back(std::make_unique<CViewComponent>(COMMAND_EXPLORER, ComponentKind::ExclusiveView,
                                                          title(STRING_TITLE_EXPLORER), "explorer"));
    components.push_back(std::make_unique<CViewComponent>(COMMAND_KEYLINK_3D, ComponentKind::ExclusiveView,
                                                          title(STRING_TITLE_KEYLINK_3D), "keylink3d"));
    components.push_back(std::make_unique<CViewComponent>(COMMAND_PASSWORD_MANAGEMENT, ComponentKind::OverlayView,
                                                          title(STRING_TITLE_PASSWORD_MANAGEMENT),
                                                          "password-management"));
    components.push_back(std::make_unique<CLauncherComponent>(COMMAND_VAULT, title(STRING_TITLE_VAULT), "vault",
                                                              CLauncherComponent::VaultProgram(), setup.programFolder));
    components.push_back(std::make_unique<CLauncherComponent>(COMMAND_WIPER, title(STRING_TITLE_WIPER), "wiper",
                                                              CLauncherComponent::WiperProgram(), setup.programFolder));
    components.push_back(std::make_unique<CLauncherComponent>(COMMAND_DESKLOCK, title(STRING_TITLE_DESKLOCK),
                                                              "desklock", CLauncherComponent::DeskLockProgram(),
                                                              setup.programFolder));
    components.push_back(std::make_unique<CLauncherComponent>(COMMAND_QUIET_PAD, title(STRING_TITLE_QUIET_PAD),
                                                              "quiet-pad", CLauncherComponent::QuietPadProgram(),
                                                              setup.programFolder));
    components.push_back(
        std::make_unique<CHelpComponent>(COMMAND_HELP, title(STRING_TITLE_HELP), "help", setup.language));
    return components;
}

void AddStandardComponents(CAppComponentManager& manager, const StandardComponentSetup& setup)
{
    // Each component is moved out of the temporary vector, so ownership passes to the manager.
    for (auto& component : CreateStandardComponents(setup))
        manager.Add(std::move(component));
}

} // namespace devadire
