#pragma once

#include <cstdint>

namespace devadire {

struct StringTableEntry
{
    uint32_t id;
    const char* english;
    const char* german;
};

// The built-in string table, sorted by id. Returns nullptr for an id without an entry.
const StringTableEntry* FindStringTableEntry(uint32_t id);

} // namespace devadire
