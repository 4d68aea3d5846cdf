#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace devadire {

// Whether the relative paths that encrypt, hide or a save would store come back as the same
// names when the container is opened, on this system and on every other that reads the format.
// A stored path separates its components with '\' and holds Windows-1252 text (or UTF-8 where
// Windows-1252 cannot hold a name: platform::toStoredText); the reader turns both '\' and '/'
// into folder separators, reads the text back with platform::fromStoredText and refuses a whole
// payload whose paths are absolute, hold "." or "..", an empty component or a drive letter.

// What the payload reader accepts of a stored path, in bytes.
inline constexpr size_t STORED_PATH_LIMIT = 4096;
// What a file system takes for one name, in bytes of UTF-8.
inline constexpr size_t STORED_NAME_COMPONENT_LIMIT = 255;

enum class NameProblem {
    None,
    Empty, // no name at all, or an empty component ("a//b", a leading or trailing '/')
    DotComponent, // "." or ".." as a component
    Backslash, // the stored separator inside a name
    ControlCharacter, // 0x00-0x1F, 0x7F or U+0080-U+009F
    DriveLetter, // "c:" at the start, which the reader takes for a drive
    ChangesInStorage, // comes back as another name (bytes that are not UTF-8, text that is
                      // read back as something else)
    TooLong, // the stored path or one of its names is longer than the reader or a file system allows
    Collision, // comes back as the same name as another file, or as a folder another file is in
};

struct NameCheck
{
    NameProblem problem = NameProblem::None;
    std::string path; // the relative path as given ('/' between components)
    std::string comesBackAs; // for ChangesInStorage and Collision: the name read back
    std::string collidesWith; // for Collision: the other path as given
};

// The name `relative` ('/' between components, as on this system) comes back as after being
// stored and read again, with '/' between components.
std::string NameAfterStorage(const std::string& relative);

// The first problem of one path; problem None when it can be stored.
NameCheck CheckStoredName(const std::string& relative);

// Every path's own problem, then the collisions among the paths that have none: two that come
// back as the same name, or one that comes back as a folder that holds another (the second of
// each pair is reported, naming the first). In the order of `relatives`; empty when all is well.
std::vector<NameCheck> CheckStoredNames(const std::vector<std::string>& relatives);

// A message for the user that names the file (control characters shown as escapes), says what is
// wrong and how to rename it. Nothing has been written when it is shown.
std::string NameProblemText(const NameCheck& check);

} // namespace devadire
