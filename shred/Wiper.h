#pragma once

#include "shred/WipeSettings.h"

#include <string>

namespace devadire {

// Secure deletion of files and folder trees. Every file is overwritten three times over its
// whole allocated length, truncated, given a meaningless name and deleted; folders are emptied
// that way and then renamed and removed from the bottom up. Symbolic links are removed, never
// followed: neither a link's target nor a folder it points to is touched. FIFOs, sockets and
// device nodes hold none of the user's data and are removed the same way, unwritten.
//
// Every failure is shown through settings.ui() with an error icon and a reference code before
// the call returns false. `progress` may be empty. Paths may end in '/'.
//
// The root folder, the system's top-level folders, the user's home folder (and the folders that
// hold it) and the temporary folder itself are refused before anything is touched, with a
// message saying why (see ShredProtectionOf).

// An empty path fails; a folder goes to WipeFolder, anything else to WipeFile.
[[nodiscard]] bool WipePath(const std::string& path, const WipeProgress& progress, const WipeSettings& settings = {});

// WipePath without progress reports and with the default settings, for clean-ups of files the
// user never named (working copies, temporary copies, staged files).
[[nodiscard]] bool WipeQuietly(const std::string& path);

// Wipes one file (a folder is passed on to WipePath). The user interface's events are pumped
// first. A missing file shows message 5.
[[nodiscard]] bool WipeFile(const std::string& path, const WipeProgress& progress, const WipeSettings& settings = {});

// Wipes every file of the tree, depth first in name order, stopping at the first failure
// (message 1 for `path`; the rest stays). Then renames and removes each folder after all of its
// subfolders, the top folder last; a folder that cannot be removed shows message 2 and keeps its
// own name, and the folders after it stay.
[[nodiscard]] bool WipeFolder(const std::string& path, const WipeProgress& progress, const WipeSettings& settings = {});

} // namespace devadire
