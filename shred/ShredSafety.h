#pragma once

#include "platform/Environment.h"

#include <string>
#include <vector>

namespace devadire {

// Why a path must never be shredded, whoever asks: the command line, the wiper, the guardian.
enum class ShredProtection {
    None,
    RootFolder, // "/"
    SystemFolder, // a top-level folder of the system (/usr, /etc, /home, /tmp ...)
    HomeFolder, // the user's home folder itself
    HoldsHomeFolder, // a folder the user's home folder is in
    TemporaryFolder, // the temporary folder itself ($TMPDIR)
};

// What protects `path`. The path is resolved first (every symbolic link, ".", ".." and repeated
// '/'), so "//", "/./usr/" or a link to /etc are caught as what they lead to. The home folder is
// $HOME, the temporary folder platform::temporaryFolder(), both resolved the same way.
ShredProtection ShredProtectionOf(const std::string& path);

// "Refusing to shred <path>: ..." in `language`, saying what the path is.
std::string ShredRefusalText(ShredProtection protection, platform::Language language, const std::string& path);

// The regular files at `path` or anywhere below it (symbolic links not followed) that have more
// than one name: shredding them destroys the content under their other names as well. In the
// order a shred visits them.
std::vector<std::string> FilesWithOtherNames(const std::string& path);

} // namespace devadire
