/*
 * Walks every payload root as the payload writer would, following a link only at the root itself,
 * and collects the '/'-joined relative names of the regular files found. Once one file exceeds the
 * 32-bit size field the walk stops collecting, and CheckBeforeStore reports that file before any
 * name is checked; otherwise every collected name goes through CheckStoredNames and the first bad
 * one becomes the failed path.
 */
#include "document/StoreChecks.h"

#include "engine/DocumentResult.h"
#include "platform/FileSystem.h"

namespace devadire {

using platform::EntryKind;
using platform::FollowLinks;

namespace {

constexpr uint64_t LARGEST_FILE = 0xFFFFFFFFull; // the file record's size field is 32 bits
constexpr int MAX_FOLDER_DEPTH = 256;

struct Survey
{
    std::vector<std::string> relatives; // '/' between names
    std::string tooLarge;
};

void surveyEntry(const std::string& path, const std::string& relative, bool followLink, int depth, Survey& survey)
{
    // Once a file is too large nothing more is looked at; entries deeper than MAX_FOLDER_DEPTH are
    // left out without a report.
    if (!survey.tooLarge.empty() || depth > MAX_FOLDER_DEPTH)
        return;
    auto status = platform::entryStatus(path, followLink ? FollowLinks::Yes : FollowLinks::No);
    if (status.isError())
        return; // the writer reports what cannot be read
    if (status.value().kind == EntryKind::RegularFile) {
        // 4294967295 bytes still fits; a file of 4294967296 bytes is one over.
        if (status.value().size > LARGEST_FILE)
            survey.tooLarge = path;
        else if (!relative.empty())
            survey.relatives.push_back(relative);
        return;
    }
    if (status.value().kind != EntryKind::Folder)
        return; // links and special files are not stored
    auto names = platform::folderEntries(path, followLink ? FollowLinks::Yes : FollowLinks::No);
    if (names.isError())
        return;
    for (const auto& name : names.value())
        surveyEntry(path + "/" + name, relative.empty() ? name : relative + "/" + name, false, depth + 1, survey);
}

} // namespace

StoreCheck CheckBeforeStore(const std::vector<PayloadRoot>& roots)
{
    Survey survey;
    for (const auto& root : roots)
        surveyEntry(root.path, root.storedName, true, 0, survey);
    StoreCheck check;
    if (!survey.tooLarge.empty()) {
        check.result = DocumentResult::FILE_TOO_LARGE;
        check.failedPath = survey.tooLarge;
        return check;
    }
    check.names = CheckStoredNames(survey.relatives);
    if (!check.names.empty()) {
        check.result = DocumentResult::UNSTORABLE_NAME;
        check.failedPath = check.names.front().path;
    }
    return check;
}

} // namespace devadire
