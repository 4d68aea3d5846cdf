#pragma once

#include "platform/ErrorOr.h"
#include "values/IProfileStore.h"

#include <vector>

namespace devadire::platform {
class IUserInterface;
class RegistryStore;
} // namespace devadire::platform

namespace devadire {

// The registry store as the application's profile: entries of section S are values of the key
// "Software\DIVOVA\Devadire II\S" in the current user's hive. Strings go through unchanged, as
// the stored bytes the value model holds.
//
// The store swallows read and write errors (a missing or damaged entry reads as the default);
// they are kept so that the application can show them, so that a damaged registry file is never
// passed over in silence. The store must outlive this object.
class RegistryProfileStore final : public IProfileStore
{
public:
    explicit RegistryProfileStore(platform::RegistryStore& store);

    int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue) override;
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value) override;
    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) override;

    // The errors the store swallowed since the last call, oldest first.
    std::vector<Error> TakeProblems();
    // Shows the swallowed errors, if any, in one error box (each different message once); returns
    // how many errors there were.
    size_t ReportProblems(platform::IUserInterface& userInterface);

private:
    platform::RegistryStore& m_store;
};

} // namespace devadire
