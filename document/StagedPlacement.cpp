#include "document/StagedPlacement.h"

#include "platform/File.h"
#include "platform/FileSystem.h"
#include "shred/Wiper.h"

#include <cerrno>

namespace devadire {

using platform::EntryKind;
using platform::File;
using platform::FileMode;
using platform::FollowLinks;

namespace {

constexpr const char* TEMPORARY_PREFIX = ".devadire-";

} // namespace

StagedPlacement::StagedPlacement(std::string destination, ExistingFiles existing, std::function<bool()> cancelled)
    : m_destination(std::move(destination))
    , m_existing(existing)
    , m_cancelled(std::move(cancelled))
{ }

StagedPlacement::~StagedPlacement()
{
    if (!m_done)
        (void)Discard();
}

ErrorOr<void> StagedPlacement::EnsureFolder(const std::string& path)
{
    // A folder checked or made once stays: every file below it is placed by this object.
    if (m_folders.count(path) != 0)
        return {};
    auto status = platform::entryStatus(path, FollowLinks::No);
    if (status.isError())
        return status.error();
    if (status.value().kind != EntryKind::Folder) {
        if (status.value().kind != EntryKind::Missing)
            return Error{EEXIST, path + " exists and is not a folder"};
        auto made = platform::createFolder(path, 0700);
        if (made.isError())
            return made.error();
        m_madeFolders.push_back(path);
        m_madeHere.insert(path);
    }
    m_folders.insert(path);
    return {};
}

ErrorOr<void> StagedPlacement::Prepare()
{
    // The destination itself may be a symbolic link to a folder: the user named it. Below it no
    // link is followed.
    auto status = platform::entryStatus(m_destination, FollowLinks::Yes);
    if (!status.isError() && status.value().kind == EntryKind::Folder)
        return {};
    return EnsureFolder(m_destination);
}

PayloadOutcome StagedPlacement::Stop(Error problem)
{
    m_problem = std::move(problem);
    m_stopped = true;
    PayloadOutcome outcome;
    outcome.status = PayloadStatus::CannotCreate;
    outcome.detail = m_problem.message;
    return outcome;
}

PayloadOutcome StagedPlacement::Begin(const std::vector<std::string>& names, File& file, std::string& shownPath)
{
    if (m_cancelled && m_cancelled())
        return Stop(Error{ECANCELED, "cancelled"});
    std::string path = m_destination;
    for (size_t index = 0; index + 1 < names.size(); ++index) {
        path += "/" + names[index];
        auto made = EnsureFolder(path);
        if (made.isError())
            return Stop(made.error());
    }
    // In a folder made here nothing can be in the way but what another program puts there in the
    // meantime, and the rename into place refuses that without replacing it.
    const bool freshFolder = m_madeHere.count(path) != 0;
    path += "/" + names.back();
    shownPath = path;
    if (!m_finals.insert(path).second) {
        // The same path twice: not a payload this program wrote.
        PayloadOutcome outcome;
        outcome.status = PayloadStatus::Damaged;
        outcome.detail = path;
        return outcome;
    }
    if (!freshFolder) {
        auto status = platform::entryStatus(path, FollowLinks::No);
        if (status.isError())
            return Stop(status.error());
        EntryKind kind = status.value().kind;
        if (kind != EntryKind::Missing && (kind != EntryKind::RegularFile || m_existing != ExistingFiles::Replace))
            return Stop(Error{EEXIST, path + " exists already"});
    }

    File created;
    auto temporary = platform::createTemporaryFile(platform::parentFolder(path), TEMPORARY_PREFIX, created);
    if (temporary.isError())
        return Stop(temporary.error());
    m_staged.push_back({temporary.value(), path});
    file = std::move(created);
    return {};
}

void StagedPlacement::Finish(const StoredFile& record, File& file)
{
    (void)file.setTimes(platform::FileTime{record.accessTime, 0}, platform::FileTime{record.modificationTime, 0});
    if (record.attributes & platform::ATTRIBUTE_READ_ONLY)
        (void)file.setPermissions(0400);
}

ErrorOr<void> StagedPlacement::Commit()
{
    for (size_t index = 0; index < m_staged.size(); ++index) {
        const Staged& staged = m_staged[index];
        auto placed = m_existing == ExistingFiles::Replace ? platform::renameFile(staged.temporary, staged.final)
                                                           : platform::renameNoReplace(staged.temporary, staged.final);
        if (placed.isError()) {
            // Something appeared in the meantime. Without replacing, everything placed so far is new
            // and goes again, so the destination stays as it was.
            if (m_existing == ExistingFiles::Refuse) {
                for (size_t back = 0; back < index; ++back)
                    m_staged[back].temporary = m_staged[back].final;
            } else {
                m_staged.erase(m_staged.begin(), m_staged.begin() + static_cast<std::ptrdiff_t>(index));
                m_madeFolders.clear(); // they hold placed files now
            }
            (void)Discard();
            return placed.error();
        }
    }
    m_done = true;
    return {};
}

bool StagedPlacement::Discard()
{
    m_done = true;
    bool removed = true;
    for (const auto& staged : m_staged) {
        if (platform::exists(staged.temporary) && !WipeQuietly(staged.temporary))
            removed = false;
    }
    m_staged.clear();
    for (auto folder = m_madeFolders.rbegin(); folder != m_madeFolders.rend(); ++folder) {
        if (platform::removeFolder(*folder).isError())
            removed = false;
    }
    m_madeFolders.clear();
    return removed;
}

} // namespace devadire
