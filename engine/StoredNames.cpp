/*
 * Checks whether relative paths come back unchanged after being stored and read again, and builds
 * user messages for those that do not. CheckStoredName runs its tests in a fixed order and reports
 * only the first failure. Its round-trip test uses NameAfterStorage, which converts with
 * platform::toStoredText, swaps '/' for '\', and reverses both steps. CheckStoredNames runs that
 * per-path check and then tracks the read-back names of clean paths in two maps, to catch paths
 * that land on the same name or on a folder another path needs. NameProblemText turns any result
 * into a message with escaped names.
 */
#include "engine/StoredNames.h"

#include "platform/TerminalText.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <map>

namespace devadire {

namespace {

// Splits at any of the separator characters and keeps empty pieces: "a//b/" gives "a", "", "b",
// "". An empty path gives one empty string, so callers see empty components.
std::vector<std::string> splitComponents(const std::string& path, const char* separators)
{
    std::vector<std::string> components;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of(separators, start);
        components.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return components;
        start = end + 1;
    }
}

// Flags C0 controls and DEL, and C1 controls as UTF-8 encodes them: 0xC2 followed by 0x80..0x9F. A
// 0xC2 as the last byte is not flagged here.
bool holdsControlCharacter(const std::string& text)
{
    for (size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<uint8_t>(text[index]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // U+0080-U+009F in UTF-8.
        if (byte == 0xC2 && index + 1 < text.size() && static_cast<uint8_t>(text[index + 1]) < 0xA0
            && static_cast<uint8_t>(text[index + 1]) >= 0x80)
            return true;
    }
    return false;
}

// Only the first two bytes are looked at: "c:", "Z:x" and "a:b" all match, "1:" does not.
bool isDriveLetter(const std::string& component)
{
    return component.size() >= 2 && component[1] == ':'
        && ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

} // namespace

// '/' becomes '\' after conversion so the text matches the stored form. Turning '\' back into '/'
// after reading mirrors the reader, which takes both as separators.
std::string NameAfterStorage(const std::string& relative)
{
    std::string stored = platform::toStoredText(relative);
    for (char& c : stored) {
        if (c == '/')
            c = '\\';
    }
    std::string back = platform::fromStoredText(stored);
    for (char& c : back) {
        if (c == '\\')
            c = '/';
    }
    return back;
}

NameCheck CheckStoredName(const std::string& relative)
{
    NameCheck check;
    check.path = relative;
    // Sets the problem on the local check and returns a copy, so each early return carries the
    // path and any comesBackAs already set.
    auto found = [&](NameProblem problem) {
        check.problem = problem;
        return check;
    };
    if (relative.empty())
        return found(NameProblem::Empty);
    // Structural faults are tested before control characters, drive letters, round-trip changes
    // and length, so a path with several faults reports the earliest kind in this order.
    const std::vector<std::string> components = splitComponents(relative, "/");
    for (const std::string& component : components) {
        if (component.empty())
            return found(NameProblem::Empty);
        if (component == "." || component == "..")
            return found(NameProblem::DotComponent);
        if (component.find('\\') != std::string::npos)
            return found(NameProblem::Backslash);
    }
    if (holdsControlCharacter(relative))
        return found(NameProblem::ControlCharacter);
    // components is never empty here, because a non-empty path splits into at least one piece.
    if (isDriveLetter(components.front()))
        return found(NameProblem::DriveLetter);
    // Any difference between the read-back name and the given one is a problem, and the read-back
    // form is kept for the message.
    const std::string back = NameAfterStorage(relative);
    if (back != relative) {
        check.comesBackAs = back;
        return found(NameProblem::ChangesInStorage);
    }
    // The path limit is measured on the converted stored bytes, whose length can differ from the
    // given text. Each component limit is measured on the given bytes.
    if (platform::toStoredText(relative).size() > STORED_PATH_LIMIT)
        return found(NameProblem::TooLong);
    for (const std::string& component : components) {
        if (component.size() > STORED_NAME_COMPONENT_LIMIT)
            return found(NameProblem::TooLong);
    }
    return check;
}

std::vector<NameCheck> CheckStoredNames(const std::vector<std::string>& relatives)
{
    std::vector<NameCheck> problems;
    // Every name read back, and every folder a name puts its file in, with the path that did.
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> folders;
    for (const std::string& relative : relatives) {
        NameCheck check = CheckStoredName(relative);
        if (check.problem != NameProblem::None) {
            problems.push_back(std::move(check));
            continue;
        }
        // Collisions are judged on read-back names, because two different given paths can come
        // back as one.
        const std::string back = NameAfterStorage(relative);
        // Pushes a copy of check, so each colliding path is reported once, naming the earlier path
        // that claimed the name.
        auto collide = [&](const std::string& other) {
            check.problem = NameProblem::Collision;
            check.comesBackAs = back;
            check.collidesWith = other;
            problems.push_back(check);
        };
        // Example: "a/b" records files["a/b"] and folders["a"]. A later "a" then finds "a" in
        // folders and collides with "a/b".
        if (auto same = files.find(back); same != files.end()) {
            collide(same->second);
            continue;
        }
        if (auto holder = folders.find(back); holder != folders.end()) {
            collide(holder->second);
            continue;
        }
        // A folder on this file's way that another path stored as a file.
        bool blocked = false;
        // Tries each prefix that ends before a '/': for "a/b/c" it looks up "a", then "a/b". If
        // "a" was stored earlier as a file, "a/b/c" collides with it.
        for (size_t slash = back.find('/'); slash != std::string::npos; slash = back.find('/', slash + 1)) {
            if (auto file = files.find(back.substr(0, slash)); file != files.end()) {
                collide(file->second);
                blocked = true;
                break;
            }
        }
        if (blocked)
            continue;
        // Only paths that passed every test are recorded. emplace keeps the first path for each
        // folder, so a folder collision names the earliest path that needed it.
        files.emplace(back, relative);
        for (size_t slash = back.find('/'); slash != std::string::npos; slash = back.find('/', slash + 1))
            folders.emplace(back.substr(0, slash), relative);
    }
    return problems;
}

std::string NameProblemText(const NameCheck& check)
{
    // Escaped once, so control characters show as escapes in every message.
    const std::string name = platform::EscapeForTerminal(check.path);
    switch (check.problem) {
    case NameProblem::None:
        return {};
    case NameProblem::Empty:
        return "'" + name + "' has an empty name in it and cannot be stored.";
    case NameProblem::DotComponent:
        return "'" + name + "' holds '.' or '..' as a name and cannot be stored.";
    case NameProblem::Backslash:
        return "'" + name
            + "' holds a backslash, which stored names use between folders: it would come back as another "
              "path. Rename it without '\\' (for example with '-') and try again.";
    case NameProblem::ControlCharacter:
        return "'" + name
            + "' holds a control character (shown as \\x..), which cannot be stored safely. Rename it without "
              "one and try again.";
    case NameProblem::DriveLetter:
        return "'" + name
            + "' starts with a letter and ':', which reads back as a drive. Rename it (for example without "
              "':') and try again.";
    case NameProblem::ChangesInStorage:
        return "'" + name + "' would come back as '" + platform::EscapeForTerminal(check.comesBackAs)
            + "': its name is not UTF-8 text, or text that reads back differently. Rename it in UTF-8 and try "
              "again.";
    case NameProblem::TooLong:
        return "'" + name + "' is too long to be stored (a path of at most " + std::to_string(STORED_PATH_LIMIT)
            + " bytes, names of at most " + std::to_string(STORED_NAME_COMPONENT_LIMIT)
            + "). Rename it shorter or move it up and try again.";
    case NameProblem::Collision:
        return "'" + name + "' would come back as '" + platform::EscapeForTerminal(check.comesBackAs) + "', which '"
            + platform::EscapeForTerminal(check.collidesWith) + "' also needs. Rename one of them and try again.";
    }
    // Reached only for a value the switch does not name.
    return {};
}

} // namespace devadire
