#pragma once

#include "components/ICarrierCreatorComponent.h"

#include <functional>
#include <string>

namespace devadire::desktop {

// The carrier chooser of the desktop: the user picks the carrier in a file dialog. A carrier for
// a payload must hold it: an existing file that is too small is refused with its capacity and
// the dialog comes again; a name that does not exist yet gets a new carrier of the kind its ending
// names (".bmp", ".wav"). Dialogs run on the user-interface thread whoever asks.
class CarrierChooser final : public ICarrierCreatorComponent
{
public:
    using Reporter = std::function<void(const std::string& message)>;
    explicit CarrierChooser(Reporter reporter);

    int32_t ChooseCarrier(const std::string& text, CarrierPaths& paths) override;
    int32_t ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths) override;
    int32_t UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                          std::string& updatedPath) override;
    int32_t CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second, std::string& updatedPath,
                         std::string& secondPath) override;

private:
    Reporter m_reporter;
};

} // namespace devadire::desktop
