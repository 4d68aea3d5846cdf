#pragma once

#include "engine/CSha1.h"

#include <optional>
#include <string>

namespace devadire {

// SHA-1 fingerprint of a file or a whole folder tree.
//
// A file: its name (the part after the last '/', as stored bytes) followed by its content; so a
// renamed file gets a new fingerprint, a moved one keeps it. A folder: for every entry, in the
// byte order of the names, a subfolder's name followed by its own walk, or a file's name followed
// by its content; the folder's own name is not hashed, empty folders add only their names.
// Symbolic links are not followed and add nothing, so a fingerprint never reaches outside the tree.
//
// Returns nothing when the path is empty, names neither a file nor a folder, or any file of the
// tree cannot be read.
std::optional<Sha1Digest> ComputeFingerprint(const std::string& path);

// The 20 bytes as two lines of upper-case hex pairs separated by blanks, joined by CR LF.
std::string FingerprintDisplay(const Sha1Digest& digest);

} // namespace devadire
