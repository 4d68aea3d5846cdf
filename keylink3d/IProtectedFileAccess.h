#pragma once

#include "engine/CSha1.h"
#include "platform/Wipe.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devadire {

// One KeyLink entry of a protected file's password list: where it points and how to open that.
struct KeyLinkRecord
{
    size_t entryIndex = 0; // position of the entry in the file's password list
    std::string description; // stored bytes, as the entry holds them
    std::string path; // the linked file, stored bytes
    uint8_t bitLevel = 0; // the linked file's bit level, passed to the access check
    SecretString password; // the linked file's password; empty for a link to a plain data file
    std::optional<Sha1Digest> fingerprint; // the stored fingerprint of the linked file, if any
};

// What the KeyLink tree needs of protected files, kept behind this interface so that the tree
// does not depend on how documents are opened. Implementations live with the front ends.
class IProtectedFileAccess
{
public:
    virtual ~IProtectedFileAccess() = default;

    enum class Access { Missing, Denied, Granted };

    struct Opened
    {
        // 0 when the file was read; otherwise the document result code of the failure.
        int32_t result = 0;
        std::vector<KeyLinkRecord> links; // in the order of the password list
    };

    // Opens the protected file (container or carrier) at `path` with `password` and returns its
    // KeyLink entries. Nothing of the file's content stays behind on disk.
    virtual Opened ReadKeyLinks(const std::string& path, const SecretString& password) = 0;
    // The engine's access check: whether `path` exists and opens with `password` at `bitLevel`.
    virtual Access CheckAccess(const std::string& path, const SecretString& password, uint8_t bitLevel) = 0;
    // The file's current fingerprint; nothing when it cannot be computed.
    virtual std::optional<Sha1Digest> Fingerprint(const std::string& path) = 0;
};

} // namespace devadire
