// Carrier classification: the first byte picks the file name (and so the format the name
// claims) and whether the carrier is opened for reading or only measured; the rest is the file.

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    if (size == 0)
        return 0;
    static const char* const names[]
        = {"input.voc", "input.wav", "input.bmp", "input.dib", "input.txt", "input.vef", "input.dat", "input.WAV.bmp"};
    const std::string name = names[data[0] % 8];
    const bool measure = (data[0] & 0x80) != 0;
    fuzz::ClearScratch();
    const std::string path = fuzz::WriteScratchFile(name, data + 1, size - 1);
    if (!measure) {
        bool opened = false;
        fuzz::ReadCarrierStream(path, "fuzz", opened);
        return 0;
    }
    CCryptedCarrier carrier;
    if (carrier.Open(path, OpenMode::Capacity, fuzz::AnswerYes(), "fuzz", LENGTH_NOT_GIVEN, true))
        fuzz::Check(carrier.Remaining() <= carrier.Capacity(), "more remaining than the capacity");
    carrier.Close();
    fuzz::Check(fuzz::FolderNames(fuzz::ScratchFolder()) == std::vector<std::string>{name, "tmp"},
                "measuring a carrier left a working copy behind");
    return 0;
}
