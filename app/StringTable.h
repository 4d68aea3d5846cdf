#pragma once

#include <cstddef>
#include <cstdint>

namespace devadire {

// One text of the built-in string table in both languages, as UTF-8.
struct StringTableEntry
{
    uint32_t id;
    const char* english;
    const char* german;
};

// A protected file opened without an integrity record.
inline constexpr uint32_t STRING_NO_TAMPER_PROTECTION = 1347;

// The built-in string table, sorted by id. Returns nullptr for an id without an entry.
const StringTableEntry* FindStringTableEntry(uint32_t id);

// The whole table, in id order, for checks over every entry.
const StringTableEntry* StringTableEntries();
size_t StringTableSize();

} // namespace devadire
