#pragma once

#include "platform/ErrorOr.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace devadire {

struct KeyLinkNode;

// What a click in the KeyLink 3D view asks for. The anchors of the world carry these commands as
// "kl3dcmd://" URLs (docs/keylink3d.md describes the syntax):
//
//   kl3dcmd://open?file=PATH                open the protected (or data) file PATH
//   kl3dcmd://setroot?file=PATH             build the tree again from PATH
//   kl3dcmd://add?file=PATH                 add a KeyLink to the password list of PATH
//   kl3dcmd://edit?file=PATH&entry=N        edit KeyLink entry N of PATH's password list
//   kl3dcmd://delete?file=PATH&entry=N      delete it
//   kl3dcmd://fingerprint?file=PATH&entry=N store the linked file's current fingerprint in it
//
// PATH is the file's path in stored bytes, percent-encoded: every byte outside A-Z a-z 0-9
// "-._~/" is written as '%' and two upper-case hex digits. N is the entry's position in the list,
// counted from 0.
enum class KeyLinkAction { Open, SetRoot, Add, Edit, Delete, UpdateFingerprint };

struct KeyLinkCommand
{
    KeyLinkAction action = KeyLinkAction::Open;
    std::string file; // stored bytes
    std::optional<size_t> entry; // Edit, Delete and UpdateFingerprint only

    bool operator==(const KeyLinkCommand& other) const
    {
        return action == other.action && file == other.file && entry == other.entry;
    }
};

inline constexpr const char* KEYLINK_COMMAND_SCHEME = "kl3dcmd://";

std::string CommandUrl(const KeyLinkCommand& command);
// Refuses anything that CommandUrl does not write: another scheme, an unknown action or field,
// a field twice, a missing or empty file, an entry where none belongs or none where one must be,
// an entry that is not a plain decimal number, and broken percent escapes.
ErrorOr<KeyLinkCommand> ParseCommandUrl(const std::string& url);

// What can be done with a node: its file opened and set as root (unless it is missing), a link
// added to it (when it was read), and for every node but the root its KeyLink entry edited,
// deleted and given the current fingerprint.
std::vector<KeyLinkCommand> CommandsForNode(const KeyLinkNode& node, const std::string& parentPath);

// The command a plain click on a node runs: open a file that can be opened, else edit the link.
KeyLinkCommand DefaultCommand(const KeyLinkNode& node, const std::string& parentPath);

} // namespace devadire
