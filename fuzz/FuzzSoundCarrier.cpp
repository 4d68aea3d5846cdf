// Sound carriers (built once for WAV and once for VOC): the layout check and rewrite, and the
// carrier stream read from the file.

#include "fuzz/FuzzSupport.h"

#ifndef FUZZ_SOUND_FORMAT
#error "FUZZ_SOUND_FORMAT (Wav or Voc) and FUZZ_SOUND_NAME are set by the build"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    fuzz::ClearScratch();
    const std::string path = fuzz::WriteScratchFile(FUZZ_SOUND_NAME, data, size);
    fuzz::ExerciseCarrierLayout(path, CarrierFormat::FUZZ_SOUND_FORMAT);
    bool opened = false;
    fuzz::ReadCarrierStream(path, "fuzz", opened);
    return 0;
}
