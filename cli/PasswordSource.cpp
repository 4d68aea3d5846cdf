/*
 * Registers a Password factory that builds a new terminal password component on each call, reading
 * from the given file or descriptor and printing its messages on standard error.
 */
#include "cli/PasswordSource.h"

#include "providers/CTerminalPasswordComponent.h"

#include <cstdio>
#include <memory>

namespace devadire::cli {

void InstallPasswordComponent(CComponentSet& components, const PasswordOptions& options)
{
    TerminalPasswordInput input{options.file, options.fd};
    components.SetPasswordFactory([input]() {
        return std::make_shared<CTerminalPasswordComponent>(
            input, [](const std::string& message) { std::fprintf(stderr, "devadire-cli: %s\n", message.c_str()); });
    });
}

} // namespace devadire::cli
