#pragma once

#include "platform/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devadire {

// Moving files between the user's folders and a document's working folder.

// Called before each file with its path; false stops the copy.
using CopyProgress = std::function<bool(const std::string& path)>;

struct CopyTotals
{
    uint64_t files = 0;
    uint64_t bytes = 0;
    std::vector<std::string> skipped; // symbolic links and special files, which are not copied
};

// Copies every source into `folder` under its own name: a file as it is, a folder with everything
// below it. Times and the read-only state go along. A symbolic link named as a source is followed
// (the user chose it); links met inside a folder are skipped, never followed, and so are FIFOs,
// sockets and devices. A name that is already present in `folder` is refused before anything is
// copied, and so are two sources with the same name.
ErrorOr<CopyTotals> ImportIntoFolder(const std::vector<std::string>& sources, const std::string& folder,
                                     const CopyProgress& progress = {});

struct ExportOptions
{
    bool overwrite = false; // replace files that exist at the destination
};

// Copies everything below `folder` into `destination` (made when missing), keeping the relative
// paths, the times and the read-only state. Unless `overwrite` is set, any file that already
// exists at the destination is refused before anything is written. Each file is written under a
// temporary name beside its place and renamed into place only when complete, so a failure never
// leaves a half-written file under a real name. Nothing is written through a symbolic link at the
// destination.
ErrorOr<CopyTotals> ExportFolder(const std::string& folder, const std::string& destination,
                                 const ExportOptions& options = {}, const CopyProgress& progress = {});

} // namespace devadire
