/*
 * Builds a password request for an existing or a new file and passes it to AskPassword; only a new
 * password's prompt is rewritten first.
 */
#include "document/DocumentInputs.h"

#include "components/ComponentCalls.h"
#include "platform/FileSystem.h"

namespace devadire {

namespace {

constexpr const char* NO_PROMPT = "!!!NO PASSWORD STRING PROVIDED!!!";

} // namespace

SecretString AskExistingPassword(CComponentSet& components, const std::string& path, const std::string& prompt)
{
    PasswordRequest request{path, PasswordPurpose::Existing, prompt, 0, {}};
    return AskPassword(components, request);
}

SecretString AskNewPassword(CComponentSet& components, const std::string& target, const std::string& prompt)
{
    std::string shown = prompt.empty() ? NO_PROMPT : prompt;
    // Only the first "%s" is replaced, by what platform::fileName gives for the target; a prompt
    // without "%s" is shown unchanged.
    if (auto at = shown.find("%s"); at != std::string::npos)
        shown.replace(at, 2, platform::fileName(target));
    PasswordRequest request{target, PasswordPurpose::New, shown, 0, {}};
    return AskPassword(components, request);
}

} // namespace devadire
