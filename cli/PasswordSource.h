#pragma once

#include "platform/ErrorOr.h"
#include "platform/Wipe.h"

#include <string>

namespace devadire::cli {

// Where a password comes from: never the command line itself, where other users could see it.
struct PasswordOptions
{
    std::string file; // --password-file: the first line of the file
    int fd = -1; // --password-fd: the first line read from this descriptor
};

enum class PasswordPurpose {
    Existing, // asked once
    New, // asked twice on a terminal, both must match
};

// Reads the password as the options say, or prompts on the terminal without echo.
ErrorOr<SecretString> ObtainPassword(const PasswordOptions& options, PasswordPurpose purpose,
                                     const std::string& prompt);

} // namespace devadire::cli
