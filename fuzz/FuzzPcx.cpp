// The PCX decoder on any bytes: a decoded picture must have the size it claims and a palette of
// whole colours.

#include "fuzz/PictureCheck.h"
#include "providers/PcxDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    devadire::IsAcceptablePcx(data, size);
    devadire::fuzz::CheckDecoding(devadire::DecodePcx(data, size), size, 0);
    return 0;
}
