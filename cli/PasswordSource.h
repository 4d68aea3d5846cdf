#pragma once

#include "components/CComponentSet.h"

#include <string>

namespace devadire::cli {

// Where a password comes from: never the command line itself, where other users could see it.
struct PasswordOptions
{
    std::string file; // --password-file: the first line of the file
    int fd = -1; // --password-fd: the first line read from this descriptor
};

// Gives `components` the tool's Password component: it reads the password as the options say, or
// prompts on the terminal without echo (twice for a new password), and explains on standard error
// why it has none.
void InstallPasswordComponent(CComponentSet& components, const PasswordOptions& options);

} // namespace devadire::cli
