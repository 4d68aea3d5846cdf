/*
 * Adapts a registry store to the profile-store interface by forwarding each read and write
 * unchanged. It also turns the errors the store gathered into one deduplicated error box.
 * TakeProblems drains the store's list, so ReportProblems shows each error in only one box across
 * calls.
 */
#include "app/RegistryProfileStore.h"

#include "platform/RegistryStore.h"
#include "platform/UserInterface.h"

#include <algorithm>

namespace devadire {

RegistryProfileStore::RegistryProfileStore(platform::RegistryStore& store)
    : m_store(store)
{ }

int32_t RegistryProfileStore::GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue)
{
    return m_store.GetProfileInt(section, entry, defaultValue);
}

std::string RegistryProfileStore::GetProfileString(const std::string& section, const std::string& entry,
                                                   const std::string& defaultValue)
{
    return m_store.GetProfileString(section, entry, defaultValue);
}

bool RegistryProfileStore::WriteProfileInt(const std::string& section, const std::string& entry, int32_t value)
{
    return m_store.WriteProfileInt(section, entry, value);
}

bool RegistryProfileStore::WriteProfileString(const std::string& section, const std::string& entry,
                                              const std::string& value)
{
    return m_store.WriteProfileString(section, entry, value);
}

std::vector<Error> RegistryProfileStore::TakeProblems()
{
    return m_store.takeProblems();
}

size_t RegistryProfileStore::ReportProblems(platform::IUserInterface& userInterface)
{
    std::vector<Error> problems = TakeProblems();
    if (problems.empty())
        return 0;
    // A hive that cannot be read fails every call alike; say so once.
    std::vector<std::string> messages;
    for (const Error& problem : problems) {
        // The linear search keeps the order in which messages were first seen. For three failures
        // "A", "B", "A", the box shows "A" then "B".
        if (std::find(messages.begin(), messages.end(), problem.message) == messages.end())
            messages.push_back(problem.message);
    }
    std::string text;
    for (const std::string& message : messages) {
        if (!text.empty())
            text += "\n\n";
        text += message;
    }
    userInterface.messageBox(text, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    // Counts every swallowed error, duplicates included, so in that example it returns 3 though
    // only two messages were shown.
    return problems.size();
}

} // namespace devadire
