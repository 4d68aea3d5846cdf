// The GIF decoder on any bytes: a decoded picture must have the size it claims and a palette of
// whole colours.

#include "fuzz/PictureCheck.h"
#include "providers/GifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    devadire::IsAcceptableGif(data, size);
    devadire::fuzz::CheckDecoding(devadire::DecodeGif(data, size), size, devadire::GIF_MAX_PIXELS_PER_BYTE);
    return 0;
}
