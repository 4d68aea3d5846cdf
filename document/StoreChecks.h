#pragma once

#include "engine/Payload.h"
#include "engine/StoredNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devadire {

// What a store is about to write, checked before anything is copied or written: every file's
// size against the 32-bit size field, and every name against what comes back when the file is
// opened again. The files are found as the payload writer finds them: a root may be reached
// through a link, nothing below it is.
struct StoreCheck
{
    int32_t result = 0; // DocumentResult: OK, FILE_TOO_LARGE or UNSTORABLE_NAME
    std::string failedPath; // the file that is too large, or the first bad name
    std::vector<NameCheck> names; // for UNSTORABLE_NAME: every name that would not come back
};

StoreCheck CheckBeforeStore(const std::vector<PayloadRoot>& roots);

} // namespace devadire
