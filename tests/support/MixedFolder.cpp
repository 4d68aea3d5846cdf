/*
 * Builds a benchmark folder of 40 files in three sub-folders once per process and hands out its
 * path. A fixed seed makes the content the same on every run.
 */
#include "tests/support/MixedFolder.h"

#include "tests/support/TempFolder.h"

#include <random>
#include <sys/stat.h>

namespace devadire::test {

namespace {

constexpr size_t MEGABYTE = 1 << 20;

void MakeMixedFolder(const std::string& folder)
{
    std::mt19937 random(7);
    const char* words[] = {"meadow", "river ", "letter", "winter", "garden", "window", "silver", "lantern"};
    for (int index = 0; index < 40; ++index) {
        // Indices 0 to 15 give text, 16 to 27 random bytes and 28 to 39 zeros; a zeros buffer is
        // left as allocated.
        std::string kind = index < 16 ? "text" : index < 28 ? "packed" : "zeros";
        std::string sub = folder + "/" + kind;
        ::mkdir(sub.c_str(), 0700);
        std::string bytes(5 * MEGABYTE, '\0');
        if (kind == "text") {
            // Each step writes a 6-letter word and one separator, 7 bytes in all; the bound leaves
            // the last few bytes of the buffer zero.
            for (size_t at = 0; at + 8 <= bytes.size(); at += 7) {
                const char* word = words[random() % 8];
                bytes.replace(at, 6, word, 6);
                bytes[at + 6] = (random() % 9 == 0) ? '\n' : ' ';
            }
        } else if (kind == "packed") {
            for (auto& byte : bytes)
                byte = static_cast<char>(random());
        }
        writeFile(sub + "/" + kind + std::to_string(index) + ".dat", bytes);
    }
}

} // namespace

const std::string& MixedFolder()
{
    // Function-local statics: the folder is filled on the first call, and its destructor removes
    // it at process exit.
    static TempFolder folder;
    static bool made = false;
    if (!made) {
        MakeMixedFolder(folder.path());
        made = true;
    }
    return folder.path();
}

} // namespace devadire::test
