#pragma once

#include <cstdint>
#include <string>

namespace devadire {

// The application's profile: named entries in sections, each an integer or a string. The
// settings keep their entries here (the registry store implements it; tests use a fake in
// memory). Strings are passed as the value model holds them, as stored bytes (see
// platform/TextCodec.h), and must come back unchanged.
class IProfileStore
{
public:
    virtual ~IProfileStore() = default;

    // The entry's integer, or `defaultValue` when the entry is missing or unreadable.
    virtual int32_t GetProfileInt(const std::string& section, const std::string& entry, int32_t defaultValue) = 0;
    // The entry's string, or `defaultValue` when the entry is missing or unreadable.
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue)
        = 0;
    // False when the entry could not be written.
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry, int32_t value) = 0;
    virtual bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) = 0;
};

} // namespace devadire
