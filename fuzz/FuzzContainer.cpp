// The container stream: the input is a container file read with a fixed password; a stream that
// opens is then read as a payload listing, as the list command does.

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    fuzz::ClearScratch();
    const std::string path = fuzz::WriteScratchFile("input.vef", data, size);
    bool opened = false;
    const fuzz::Bytes stream = fuzz::ReadCarrierStream(path, "fuzz", opened);
    if (opened) {
        CValueNode tree;
        std::vector<StoredFile> files;
        fuzz::MemorySource source(stream.data(), stream.size());
        ListPayload(source, tree, files);
    }
    fuzz::Check(fuzz::ReadWholeFile(path) == fuzz::Bytes(data, data + size), "reading changed the container");
    return 0;
}
