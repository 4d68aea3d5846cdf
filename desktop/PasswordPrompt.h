#pragma once

#include "components/CDialogComponent.h"
#include "components/IPasswordComponent.h"

namespace devadire::desktop {

// The password component of the desktop: asks in a modal input box, twice for a new password.
// FIXME: replace by the full password dialog with its strength display and generator button.
class PasswordPrompt final : public CDialogComponent<IPasswordComponent>
{
protected:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;
};

} // namespace devadire::desktop
