/*
 * Snapshots a folder tree as a map from relative path to content, so a test can compare whole
 * trees with one equality check. folderContents starts a recursive walk with an empty relative
 * path. Each level lists its entries without following links and records each entry by its kind.
 */
#include "tests/document/DocumentTestSupport.h"

#include "platform/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <unistd.h>

namespace devadire::test {

namespace {

// An entry that cannot be listed or stat'ed is left out without notice, so a missing folder gives
// an empty map rather than an error.
void collect(const std::string& root, const std::string& relative, std::map<std::string, std::string>& contents)
{
    std::string folder = relative.empty() ? root : root + "/" + relative;
    auto names = platform::folderEntries(folder, platform::FollowLinks::No);
    if (names.isError())
        return;
    for (const auto& name : names.value()) {
        std::string child = relative.empty() ? name : relative + "/" + name;
        auto status = platform::entryStatus(root + "/" + child, platform::FollowLinks::No);
        if (status.isError())
            continue;
        if (status.value().kind == platform::EntryKind::Folder) {
            contents[child] = "/";
            collect(root, child, contents);
        } else if (status.value().kind == platform::EntryKind::SymbolicLink) {
            char target[4096] = {};
            // readlink does not end the text with a zero, so only `length` bytes are taken. A
            // failed call returns -1 and records just "->".
            ssize_t length = ::readlink((root + "/" + child).c_str(), target, sizeof target - 1);
            contents[child] = "->" + std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
        } else {
            contents[child] = readFile(root + "/" + child);
        }
    }
}

} // namespace

std::map<std::string, std::string> folderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    collect(folder, "", contents);
    return contents;
}

} // namespace devadire::test
