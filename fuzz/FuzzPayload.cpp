// The payload reader on raw bytes: once listing only, once restoring into a work folder in the
// scratch folder. Nothing may appear outside the work folder, and a payload that lists must
// restore the same number of files.

#include "fuzz/FuzzSupport.h"

#include <filesystem>

namespace {

using namespace devadire;

size_t regularFilesBelow(const std::string& folder)
{
    size_t count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error))
            ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ClearScratch();
    const std::string work = fuzz::ScratchFolder() + "/work";
    std::filesystem::create_directory(work);
    const auto scratchBefore = fuzz::FolderNames(fuzz::ScratchFolder());

    CValueNode listedTree;
    std::vector<StoredFile> files;
    fuzz::MemorySource listSource(data, size);
    const PayloadOutcome listed = ListPayload(listSource, listedTree, files);
    fuzz::Check(fuzz::FolderNames(work).empty(), "listing wrote into the work folder");

    CValueNode tree;
    fuzz::MemorySource readSource(data, size);
    const PayloadOutcome read = ReadPayload(readSource, tree, work);
    fuzz::Check(fuzz::FolderNames(fuzz::ScratchFolder()) == scratchBefore, "the payload wrote outside the work folder");
    if (read.status == PayloadStatus::Ok) {
        fuzz::Check(listed.status == PayloadStatus::Ok, "a payload that restores does not list");
        fuzz::Check(regularFilesBelow(work) <= files.size(), "more files restored than listed");
    }
    return 0;
}
