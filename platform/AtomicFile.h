#pragma once

#include "platform/ErrorOr.h"
#include "platform/File.h"

#include <functional>
#include <string>

namespace devadire {

// Writes a file so that it appears complete or not at all: the content goes into a temporary file
// in the target's folder, which is renamed over `path` once it is complete and synced. An existing
// file keeps its permission bits (a new one is private to its owner); a symbolic link is followed,
// so the file it points to is replaced. After a failure the temporary file is removed and `path`
// is as it was.
ErrorOr<void> WriteFileAtomically(const std::string& path,
                                  const std::function<ErrorOr<void>(platform::File& file)>& writeContent);

} // namespace devadire
