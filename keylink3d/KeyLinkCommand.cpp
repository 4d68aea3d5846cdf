#include "keylink3d/KeyLinkCommand.h"

#include "keylink3d/KeyLinkTree.h"
#include "platform/TextCodec.h"

#include <cstdio>
#include <utility>

namespace devadire {

namespace {

// Both directions look action names up here, so an action without a row gets no name in a URL and
// fails to parse.
const std::pair<KeyLinkAction, const char*> ACTIONS[] = {
    {KeyLinkAction::Open, "open"},     {KeyLinkAction::SetRoot, "setroot"},
    {KeyLinkAction::Add, "add"},       {KeyLinkAction::Edit, "edit"},
    {KeyLinkAction::Delete, "delete"}, {KeyLinkAction::UpdateFingerprint, "fingerprint"},
};

// These are the actions that address one entry of a password list; an entry is written and
// required for them only.
bool NeedsEntry(KeyLinkAction action)
{
    return action == KeyLinkAction::Edit || action == KeyLinkAction::Delete
        || action == KeyLinkAction::UpdateFingerprint;
}

// '/' stays readable in paths; every other byte outside this set is escaped.
bool Unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

// For example "a b" becomes "a%20b"; the four-byte buffer holds '%', two digits and the
// terminator.
std::string Encode(const std::string& bytes)
{
    std::string encoded;
    for (unsigned char c : bytes) {
        if (Unreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

ErrorOr<std::string> Decode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // A '%' needs two characters after it: for "a%2" at i = 1, 3 < 3 fails and the escape is
        // refused at position 1; a negative digit value also refuses it.
        int high = i + 2 < text.size() ? platform::hexDigitValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? platform::hexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return Error::withMessage("broken percent escape at position " + std::to_string(i));
        // For "%C3", this gives 12 * 16 + 3 = 195.
        decoded += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's ++i then moves past the escape.
        i += 2;
    }
    return decoded;
}

} // namespace

std::string CommandUrl(const KeyLinkCommand& command)
{
    std::string url = KEYLINK_COMMAND_SCHEME;
    for (const auto& [action, name] : ACTIONS)
        if (action == command.action)
            url += name;
    url += "?file=" + Encode(command.file);
    if (NeedsEntry(command.action) && command.entry)
        url += "&entry=" + std::to_string(*command.entry);
    return url;
}

ErrorOr<KeyLinkCommand> ParseCommandUrl(const std::string& url)
{
    const std::string scheme = KEYLINK_COMMAND_SCHEME;
    if (url.compare(0, scheme.size(), scheme) != 0)
        return Error::withMessage("not a kl3dcmd:// command");
    const std::string rest = url.substr(scheme.size());
    const size_t question = rest.find('?');
    // Without a '?' the whole rest is the name, and the later file check refuses the URL.
    const std::string name = rest.substr(0, question);
    KeyLinkCommand command;
    bool known = false;
    for (const auto& [action, actionName] : ACTIONS)
        if (name == actionName) {
            command.action = action;
            known = true;
        }
    if (!known)
        return Error::withMessage("unknown command '" + name + "'");

    bool haveFile = false;
    std::string fields = question == std::string::npos ? std::string() : rest.substr(question + 1);
    size_t start = 0;
    // The "<=" lets a trailing '&' produce a final empty field, which fails for having no '='.
    while (question != std::string::npos && start <= fields.size()) {
        size_t end = fields.find('&', start);
        if (end == std::string::npos)
            end = fields.size();
        const std::string field = fields.substr(start, end - start);
        const size_t equals = field.find('=');
        const std::string key = field.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : field.substr(equals + 1);
        if (equals == std::string::npos)
            return Error::withMessage("field '" + key + "' has no value");
        if (key == "file") {
            if (haveFile)
                return Error::withMessage("the file is given twice");
            auto decoded = Decode(value);
            if (decoded.isError())
                return decoded.error();
            command.file = decoded.releaseValue();
            haveFile = true;
        } else if (key == "entry") {
            if (command.entry)
                return Error::withMessage("the entry is given twice");
            // Nine digits stay below 10^9, which fits an unsigned long, so stoul cannot overflow
            // here.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return Error::withMessage("the entry '" + value + "' is not a number");
            command.entry = static_cast<size_t>(std::stoul(value));
        } else {
            return Error::withMessage("unknown field '" + key + "'");
        }
        // At the last field end equals the size, so start passes it and the loop stops.
        start = end + 1;
    }
    // "file=" with nothing after it is refused, the same as a missing file field.
    if (!haveFile || command.file.empty())
        return Error::withMessage("the command names no file");
    if (NeedsEntry(command.action) != command.entry.has_value())
        return Error::withMessage(NeedsEntry(command.action) ? "the command names no entry"
                                                             : "the command takes no entry");
    return command;
}

std::vector<KeyLinkCommand> CommandsForNode(const KeyLinkNode& node, const std::string& parentPath)
{
    std::vector<KeyLinkCommand> commands;
    // A Deadlink whose read result is 0 was never opened, because it was missing or had no
    // fingerprint. A node whose links failed to read has a nonzero result and can still be opened.
    const bool missing = node.material == LinkMaterial::Deadlink && node.readResult == 0;
    if (!missing) {
        commands.push_back({KeyLinkAction::Open, node.path, {}});
        // A data file has no password list to build a tree from.
        if (node.material != LinkMaterial::Datalink)
            commands.push_back({KeyLinkAction::SetRoot, node.path, {}});
    }
    // A link node accepts a new link only when its file opened and is shown here first. The root
    // only needs its links to have been read.
    const bool read = node.entryIndex
        ? (node.material == LinkMaterial::Valid || node.material == LinkMaterial::Modified) && node.readResult == 0
            && !node.revisitOf
        : node.readResult == 0;
    if (read)
        commands.push_back({KeyLinkAction::Add, node.path, {}});
    if (node.entryIndex) {
        commands.push_back({KeyLinkAction::Edit, parentPath, node.entryIndex});
        commands.push_back({KeyLinkAction::Delete, parentPath, node.entryIndex});
        commands.push_back({KeyLinkAction::UpdateFingerprint, parentPath, node.entryIndex});
    }
    return commands;
}

KeyLinkCommand DefaultCommand(const KeyLinkNode& node, const std::string& parentPath)
{
    // The root always opens; a missing or refused link opens its entry for editing instead.
    const bool opens = node.material == LinkMaterial::Valid || node.material == LinkMaterial::ValidRelink
        || node.material == LinkMaterial::Modified || node.material == LinkMaterial::Datalink;
    if (opens || !node.entryIndex)
        return {KeyLinkAction::Open, node.path, {}};
    return {KeyLinkAction::Edit, parentPath, node.entryIndex};
}

} // namespace devadire
