#pragma once

#include "engine/Payload.h"
#include "platform/ErrorOr.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace devadire {

// What happens to a file that exists where a restored one goes.
enum class ExistingFiles {
    Refuse, // nothing is written when any restored file would replace one
    Replace,
};

// Restores files into a folder of the user's: each file is written under a temporary name beside
// its place, and only Commit renames them into place, once the whole payload checked out. Discard
// (and the destructor, when neither ran) shreds what was written and removes the folders that
// were made, so that the destination is as it was. A file that would replace an existing one
// without ExistingFiles::Replace, or anything but a folder where a folder goes, stops the read
// before a byte of that file is written. Nothing is written through a symbolic link.
class StagedPlacement final : public IFilePlacement
{
public:
    StagedPlacement(std::string destination, ExistingFiles existing, std::function<bool()> cancelled = {});
    ~StagedPlacement() override;
    StagedPlacement(const StagedPlacement&) = delete;
    StagedPlacement& operator=(const StagedPlacement&) = delete;

    // Makes the destination folder when it is missing.
    ErrorOr<void> Prepare();

    PayloadOutcome Begin(const std::vector<std::string>& names, platform::File& file, std::string& shownPath) override;
    void Finish(const StoredFile& record, platform::File& file) override;

    // Puts every restored file in place. On failure, what was not placed yet is shredded.
    ErrorOr<void> Commit();
    // Shreds everything written and removes the folders made. False when something could not be removed.
    bool Discard();

    // Why the read stopped when it was the destination's fault (a file in the way, a cancel).
    const Error& Problem() const { return m_problem; }
    bool Stopped() const { return m_stopped; }

private:
    struct Staged
    {
        std::string temporary;
        std::string final;
    };
    PayloadOutcome Stop(Error problem);
    ErrorOr<void> EnsureFolder(const std::string& path);

    std::string m_destination;
    ExistingFiles m_existing;
    std::function<bool()> m_cancelled;
    std::vector<std::string> m_madeFolders; // in the order made
    std::vector<Staged> m_staged;
    std::set<std::string> m_finals;
    std::set<std::string> m_folders; // checked or made, so not looked at again
    std::set<std::string> m_madeHere; // made by this placement: empty but for what it puts there
    Error m_problem;
    bool m_stopped = false;
    bool m_done = false;
};

} // namespace devadire
