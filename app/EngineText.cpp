/*
 * Maps engine message codes 0 to 13 to string-table ids. Code 8 gives 0, and any other code,
 * negative or above 13, falls to the default id 1228.
 */
#include "app/EngineText.h"

namespace devadire {

uint32_t EngineMessageStringId(int64_t code)
{
    switch (code) {
    case 0:
        return 1238;
    case 1:
        return 1241;
    case 2:
        return 1240;
    case 3:
        return 1234;
    case 4:
        return 1235;
    case 5:
        return 1236;
    case 6:
        return 1237;
    case 7:
        return 1225;
    case 8:
        return 0;
    case 9:
        return 1243;
    case 10:
        return 1242;
    case 11:
        return 1227;
    case 12:
        return 1239;
    case 13:
        return 1298;
    default:
        return 1228;
    }
}

} // namespace devadire
