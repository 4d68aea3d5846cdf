#pragma once

#include "values/IProfileStore.h"

#include <map>
#include <string>
#include <utility>
#include <variant>

namespace devadire::test {

// A profile in memory. Entries are kept with their kind so that a test sees whether an entry was
// written as an integer or as a string; `failWrites` makes every write fail.
class FakeProfileStore : public IProfileStore
{
public:
    using Entry = std::variant<int32_t, std::string>;
    using Key = std::pair<std::string, std::string>; // section, entry

    int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue) override
    {
        auto found = entries.find({section, entry});
        if (found == entries.end() || !std::holds_alternative<int32_t>(found->second))
            return defaultValue;
        return std::get<int32_t>(found->second);
    }

    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue) override
    {
        auto found = entries.find({section, entry});
        if (found == entries.end() || !std::holds_alternative<std::string>(found->second))
            return defaultValue;
        return std::get<std::string>(found->second);
    }

    bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value) override
    {
        if (failWrites)
            return false;
        entries[{section, entry}] = value;
        return true;
    }

    bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) override
    {
        if (failWrites)
            return false;
        entries[{section, entry}] = value;
        return true;
    }

    std::map<Key, Entry> entries;
    bool failWrites = false;
};

} // namespace devadire::test
