#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace devadire {
class CComponentSet;
}

namespace devadire::desktop {

// The five external components of one run of the application: the password dialog, the password
// generator, the random collector, the carrier chooser and the graphic converter.
//
// Kept behind this header so that the window code never sees the component set's own kind
// names next to those of the app components.
class ExternalComponents
{
public:
    struct Initialisation
    {
        std::string title; // the application title, UTF-8
        uint16_t languageCode = 0;
        uint16_t subLanguageCode = 0;
        std::function<void()> passwordHelp;
        std::function<void()> generatorHelp;
        std::function<void()> randomHelp;
        // Shows a component's failure to the user (the carrier chooser's refusals).
        std::function<void(const std::string& message)> report;
    };

    // Installs the desktop's implementations of all five.
    explicit ExternalComponents(Initialisation initialisation);
    // Releases whatever is still created.
    ~ExternalComponents();
    ExternalComponents(const ExternalComponents&) = delete;
    ExternalComponents& operator=(const ExternalComponents&) = delete;

    // Makes the component at `position` of the creation order (0 Password ... 4 GConvert)
    // impossible to create, as when it is missing from the installation (tests).
    void MakeUnavailable(size_t position);

    // Creates the five in the start-up order and stops at the first failure. Empty on success,
    // else the failure text: "Password Component Init Error", "PWGenerate Component Init Error",
    // "Random Component Init Error", "CarrierCreator Component Init Error" or
    // "GConvert Component Init Error".
    std::optional<std::string> CreateAll();
    // Releases them in the shutdown order.
    void ReleaseAll();

    CComponentSet& Set() { return *m_set; }

private:
    std::unique_ptr<CComponentSet> m_set;
};

} // namespace devadire::desktop
