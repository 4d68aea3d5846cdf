/*
 * Tests RegistryStore, which keeps registry-style keys with string and 32-bit integer values for
 * each Hive, in a text file inside a configuration folder. The tests check that values survive a
 * reopen and that keys and names fold ASCII case. They also cover separate hives, missing keys and
 * values, and a damaged file being moved aside and reported. Further tests check that a failed
 * write keeps the old file, that concurrent processes lose no value, and how the folder is chosen
 * from the environment. The fixture builds each store on a "config" subfolder that does not exist
 * yet.
 */
#include "platform/RegistryStore.h"

#include "platform/File.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::platform;
using devadire::test::TempFolder;
using devadire::test::writeFile;

namespace {

const Hive CU = Hive::CurrentUser;

// Reads at most 1 << 20 = 1048576 bytes. Any failure becomes a marker text that never equals the
// expected content.
std::string readFile(const std::string& path)
{
    auto content = readWholeFile(path, 1 << 20);
    return content.isError() ? std::string("<unreadable>") : content.value();
}

// A damaged copy is recognised by ".damaged-" anywhere in its name, searching the folder's top
// level only.
std::vector<std::string> damagedCopies(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

class RegistryStoreTest : public ::testing::Test
{
protected:
    TempFolder m_temporary;
    // Members are set up in the order they are declared, so m_temporary exists before m_folder
    // names a path inside it and m_store is built on that path.
    std::string m_folder = m_temporary.file("config");
    RegistryStore m_store{m_folder};
};

TEST_F(RegistryStoreTest, ValuesRoundTripThroughTheFile)
{
    // Each text must come back byte for byte. They cover the empty string, '%' and '=', line
    // breaks and tabs, backslashes, NUL and control bytes, invalid and valid multibyte sequences,
    // and blanks at both ends.
    const std::vector<std::string> texts = {
        "",
        "/opt/devadire/",
        "a=b%c%41",
        "line\nbreak\r\nand\ttab",
        "back\\slash\\",
        std::string("\0\x01\x7f\x1b", 4),
        "\xff\xfe not UTF-8 \x80",
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac \xf0\x9f\x94\x91",
        "\xc0\x80 overlong, \xed\xa0\x80 surrogate, \xf4\x90\x80\x80 too large, \xe2\x82 cut",
        " blanks around ",
    };
    for (size_t i = 0; i < texts.size(); ++i) {
        // Names also carry '=', '%' and a line break, so they must be stored as safely as the
        // values.
        std::string name = "name=" + std::to_string(i) + "%\n";
        ASSERT_FALSE(m_store.setString(CU, SETTINGS_KEY, name, texts[i]).isError());
    }
    // Values at both sides of the signed 32-bit boundary, and the ends of the unsigned range.
    const std::vector<uint32_t> numbers = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (uint32_t number : numbers)
        ASSERT_FALSE(m_store.setInteger(CU, SETTINGS_KEY, "int" + std::to_string(number), number).isError());

    // A second store on the same folder has to read everything back from the file.
    RegistryStore reopened(m_folder);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        auto found = reopened.findString(CU, SETTINGS_KEY, "name=" + std::to_string(i) + "%\n");
        ASSERT_FALSE(found.isError()) << found.error().message;
        ASSERT_TRUE(found.value().has_value());
        EXPECT_EQ(*found.value(), texts[i]);
    }
    for (uint32_t number : numbers) {
        SCOPED_TRACE(number);
        auto found = reopened.findInteger(CU, SETTINGS_KEY, "int" + std::to_string(number));
        ASSERT_FALSE(found.isError());
        EXPECT_EQ(found.value(), std::optional<uint32_t>(number));
    }

    // One line per value, the version line and the key line: nothing leaked a raw line break.
    std::string content = readFile(m_store.hivePath(CU));
    // A rfind starting at position 0 tests that the file begins with the version line followed by
    // the settings key in brackets.
    EXPECT_EQ(content.rfind("DEVADIRE-REGISTRY 1\n[Software\\DIVOVA\\Devadire II\\Settings]\n", 0), 0u);
    // Worked count: 10 texts plus 5 numbers give 15 value lines, plus the version and key lines,
    // so 17 line breaks. A raw break inside any text or name would add more.
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 2 + long(texts.size() + numbers.size()));
}

TEST_F(RegistryStoreTest, ProfileHelpersUseTheApplicationKey)
{
    // Before anything is written, both profile getters return their defaults.
    EXPECT_EQ(m_store.GetProfileInt(SETTINGS_SECTION, "KeepTimeStamp", 1), 1);
    EXPECT_EQ(m_store.GetProfileString(SETTINGS_SECTION, "ExeDir", "none"), "none");
    EXPECT_TRUE(m_store.WriteProfileInt(SETTINGS_SECTION, "FolderExplorerViewType", -2));
    EXPECT_TRUE(m_store.WriteProfileString(SETTINGS_SECTION, "ExeDir", "/opt/devadire/"));

    EXPECT_EQ(m_store.GetProfileInt(SETTINGS_SECTION, "FolderExplorerViewType", 1), -2);
    // The -2 written as a profile int is stored as the unsigned 32-bit value 0xFFFFFFFE, which
    // GetProfileInt reads back as -2.
    EXPECT_EQ(m_store.getInteger(CU, SETTINGS_KEY, "FolderExplorerViewType", 0), 0xFFFFFFFEu);
    EXPECT_EQ(m_store.getString(CU, SETTINGS_KEY, "ExeDir"), "/opt/devadire/");
    // A value of the other type counts as missing.
    EXPECT_EQ(m_store.GetProfileInt(SETTINGS_SECTION, "ExeDir", 5), 5);
    EXPECT_EQ(m_store.GetProfileString(SETTINGS_SECTION, "FolderExplorerViewType", "x"), "x");
    // Reading a value of the other type is not recorded as a problem.
    EXPECT_TRUE(m_store.takeProblems().empty());
}

TEST_F(RegistryStoreTest, HivesAreKeptApart)
{
    ASSERT_FALSE(m_store.setString(Hive::CurrentUser, "Software\\Test", "v", "user").isError());
    ASSERT_FALSE(m_store.setString(Hive::LocalMachine, "Software\\Test", "v", "machine").isError());
    EXPECT_NE(m_store.hivePath(Hive::CurrentUser), m_store.hivePath(Hive::LocalMachine));
    EXPECT_EQ(m_store.getString(Hive::CurrentUser, "Software\\Test", "v"), "user");
    EXPECT_EQ(m_store.getString(Hive::LocalMachine, "Software\\Test", "v"), "machine");

    // Deleting "Software" in LocalMachine removes its subkey there and leaves CurrentUser alone.
    ASSERT_FALSE(m_store.deleteKey(Hive::LocalMachine, "Software").isError());
    EXPECT_EQ(m_store.getString(Hive::LocalMachine, "Software\\Test", "v", "gone"), "gone");
    EXPECT_EQ(m_store.getString(Hive::CurrentUser, "Software\\Test", "v"), "user");
}

TEST_F(RegistryStoreTest, KeysAndNamesIgnoreAsciiCase)
{
    ASSERT_FALSE(m_store.setString(CU, SETTINGS_KEY, "ExeDir", "/first/").isError());
    EXPECT_EQ(m_store.getString(CU, "SOFTWARE\\divova\\DEVADIRE ii\\settings", "EXEDIR"), "/first/");
    // Leading, trailing and doubled backslashes are ignored when keys are matched.
    EXPECT_EQ(m_store.getString(CU, "\\Software\\\\DIVOVA\\Devadire II\\Settings\\", "exedir"), "/first/");

    // Writing under another spelling replaces the value and keeps the first spelling.
    ASSERT_FALSE(m_store.setString(CU, "software\\divova\\devadire ii\\settings", "EXEDIR", "/second/").isError());
    auto names = m_store.valueNames(CU, SETTINGS_KEY);
    ASSERT_FALSE(names.isError());
    EXPECT_EQ(names.value(), std::vector<std::string>{"ExeDir"});
    EXPECT_EQ(m_store.getString(CU, SETTINGS_KEY, "ExeDir"), "/second/");
    EXPECT_NE(readFile(m_store.hivePath(CU)).find("[Software\\DIVOVA\\Devadire II\\Settings]"), std::string::npos);

    // Only ASCII letters fold.
    ASSERT_FALSE(m_store.setString(CU, "Software\\\xc3\x84", "v", "upper").isError());
    // The two key names differ only in a non-ASCII byte, so no folding applies, the lookup misses
    // and the default comes back.
    EXPECT_EQ(m_store.getString(CU, "software\\\xc3\xa4", "v", "none"), "none");

    struct Case
    {
        const char* key;
        bool exists;
    };
    // A key counts as existing only when it is a whole path segment: "Software\DIV" is part of a
    // name, not a key. A subkey that was never created is missing.
    for (const Case& test : {Case{"software", true}, Case{"SOFTWARE\\DIVOVA", true}, Case{"Software\\DIV", false},
                             Case{"Software\\DIVOVA\\Devadire II\\Settings\\Deeper", false}, Case{"Other", false}}) {
        SCOPED_TRACE(test.key);
        auto found = m_store.keyExists(CU, test.key);
        ASSERT_FALSE(found.isError());
        EXPECT_EQ(found.value(), test.exists);
    }
}

TEST_F(RegistryStoreTest, MissingKeysAndValues)
{
    // Reading an empty store neither fails nor creates the folder.
    auto found = m_store.findString(CU, SETTINGS_KEY, "ExeDir");
    ASSERT_FALSE(found.isError());
    EXPECT_FALSE(found.value().has_value());
    EXPECT_EQ(m_store.getInteger(CU, SETTINGS_KEY, "UseSmartCard", 1), 1u);
    // Neither a read nor a failed delete creates the configuration folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder));
    EXPECT_EQ(m_store.deleteValue(CU, SETTINGS_KEY, "ExeDir").error().code, ENOENT);

    // createKey makes a key with no values, which then exists and lists no names.
    ASSERT_FALSE(m_store.createKey(CU, "Software\\Empty").isError());
    EXPECT_TRUE(m_store.keyExists(CU, "software\\empty").value());
    EXPECT_TRUE(m_store.valueNames(CU, "Software\\Empty").value().empty());
    EXPECT_EQ(m_store.valueNames(CU, "Software\\Missing").error().code, ENOENT);
    EXPECT_EQ(m_store.deleteValue(CU, "Software\\Missing", "v").error().code, ENOENT);
    EXPECT_EQ(m_store.deleteValue(CU, "Software\\Empty", "v").error().code, ENOENT);

    ASSERT_FALSE(m_store.setInteger(CU, "Software\\Empty\\Sub\\Deep", "n", 3).isError());
    ASSERT_FALSE(m_store.setInteger(CU, "Software\\EmptyNot", "n", 4).isError());
    // The delete also folds case: "N" removes "n".
    ASSERT_FALSE(m_store.deleteValue(CU, "Software\\EmptyNot", "N").isError());
    EXPECT_FALSE(m_store.findInteger(CU, "Software\\EmptyNot", "n").value().has_value());
    ASSERT_FALSE(m_store.setInteger(CU, "Software\\EmptyNot", "n", 4).isError());

    // Deleting a key takes its subkeys along, but not a sibling that merely shares a prefix.
    ASSERT_FALSE(m_store.deleteKey(CU, "SOFTWARE\\EMPTY").isError());
    EXPECT_FALSE(m_store.keyExists(CU, "Software\\Empty\\Sub\\Deep").value());
    // "Software\EmptyNot" starts with the same letters as "Software\Empty" but is a sibling, not a
    // subkey, so its value survives.
    EXPECT_EQ(m_store.getInteger(CU, "Software\\EmptyNot", "n", 0), 4u);
    // A second delete of the same key fails with ENOENT.
    EXPECT_EQ(m_store.deleteKey(CU, "Software\\Empty").error().code, ENOENT);

    auto taken = m_store.takeString(CU, "Software\\EmptyNot", "n");
    ASSERT_FALSE(taken.isError());
    EXPECT_FALSE(taken.value().has_value()); // an integer is not taken
    // takeString leaves a value of the other type in place.
    EXPECT_EQ(m_store.getInteger(CU, "Software\\EmptyNot", "n", 0), 4u);
}

TEST_F(RegistryStoreTest, DamagedFileIsReportedAndKeptAside)
{
    const std::string header = "DEVADIRE-REGISTRY 1\n";
    // Each case is whole file content that must be rejected. The cases are: an empty file, a wrong
    // header or version, and a value before any key. Then an unclosed key line, an unknown type
    // letter and a missing '='. Then an integer that is not a number, 4294967296 (one past
    // 2^32-1), or empty. Then a bad or cut percent escape, and two names that differ only in case.
    const std::vector<std::string> damaged = {
        "",
        "garbage\n",
        "DEVADIRE-REGISTRY 2\n[k]\n",
        header + "s x=1\n",
        header + "[k\ns x=1\n",
        header + "[k]\nx y=1\n",
        header + "[k]\ns novalue\n",
        header + "[k]\ni n=abc\n",
        header + "[k]\ni n=4294967296\n",
        header + "[k]\ni n=\n",
        header + "[k]\ns n=bad %G1 escape\n",
        header + "[k]\ns n=cut escape %4\n",
        header + "[k]\ns n=1\ns N=2\n",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        // A fresh folder for each case, so each case sees exactly one damaged copy.
        TempFolder folder;
        RegistryStore store(folder.path());
        const std::string hive = store.hivePath(CU);
        writeFile(hive, content);

        auto found = store.findString(CU, "k", "n");
        ASSERT_TRUE(found.isError());
        EXPECT_EQ(found.error().code, REGISTRY_DAMAGED);
        EXPECT_NE(found.error().message.find(hive), std::string::npos);

        auto copies = damagedCopies(folder.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_NE(found.error().message.find(copies[0]), std::string::npos);
        EXPECT_EQ(readFile(copies[0]), content);
        // The damaged file is moved, not copied, so nothing is left at the hive path.
        EXPECT_FALSE(std::filesystem::exists(hive));

        // The store goes on from empty, and the damaged copy stays.
        ASSERT_FALSE(store.setString(CU, "k", "n", "new").isError());
        EXPECT_EQ(store.getString(CU, "k", "n"), "new");
        EXPECT_EQ(damagedCopies(folder.path()).size(), 1u);
    }
}

TEST_F(RegistryStoreTest, DamageSeenByConvenienceCallsIsKeptForTheFrontEnd)
{
    ASSERT_FALSE(m_store.setString(CU, SETTINGS_KEY, "ExeDir", "/opt/").isError());
    writeFile(m_store.hivePath(CU), "not a hive\n");
    // The convenience call returns its default, the error is held for takeProblems, and taking the
    // problems clears the list.
    EXPECT_EQ(m_store.GetProfileString(SETTINGS_SECTION, "ExeDir", "fallback"), "fallback");
    auto problems = m_store.takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].code, REGISTRY_DAMAGED);
    EXPECT_TRUE(m_store.takeProblems().empty());

    // A second damaged file while the first copy is still there gets its own name.
    writeFile(m_store.hivePath(CU), "damaged again\n");
    EXPECT_TRUE(m_store.findString(CU, SETTINGS_KEY, "ExeDir").isError());
    // The second copy does not overwrite the first, so both remain.
    EXPECT_EQ(damagedCopies(m_folder).size(), 2u);
}

TEST_F(RegistryStoreTest, FailedWriteLeavesTheOldStoreIntact)
{
    ASSERT_FALSE(m_store.setString(CU, SETTINGS_KEY, "ExeDir", "/old/").isError());
    const std::string before = readFile(m_store.hivePath(CU));

    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // A sorted snapshot of the folder's names, to compare after the failed writes.
    const std::vector<std::string> filesBefore = entries();

    // The disk fills up part-way: writes beyond 8 bytes fail (EFBIG) while the limit holds.
    ErrorOr<void> written;
    bool profileWritten = true;
    {
        test::FileSizeLimit full(8);
        // Without an active limit the writes below would succeed, and the test would check
        // nothing.
        ASSERT_TRUE(full.active());
        written = m_store.setString(CU, SETTINGS_KEY, "ExeDir", "/new/");
        profileWritten = m_store.WriteProfileInt(SETTINGS_SECTION, "UseSmartCard", 0);
    }

    ASSERT_TRUE(written.isError());
    EXPECT_FALSE(profileWritten);
    // After both failed writes exactly one problem is held, which matches the bool-returning
    // convenience call reporting its error through takeProblems.
    EXPECT_EQ(m_store.takeProblems().size(), 1u);
    EXPECT_EQ(readFile(m_store.hivePath(CU)), before);
    EXPECT_EQ(entries(), filesBefore) << "no temporary file is left";
    EXPECT_EQ(m_store.getString(CU, SETTINGS_KEY, "ExeDir"), "/old/");
    // A failed write is not treated as damage, so no copy is set aside.
    EXPECT_TRUE(damagedCopies(m_folder).empty());
}

TEST_F(RegistryStoreTest, ConfigurationFolderThatIsAFileFailsEveryCall)
{
    writeFile(m_folder, "I am a file\n");
    EXPECT_TRUE(m_store.setString(CU, SETTINGS_KEY, "ExeDir", "/x/").isError());
    EXPECT_TRUE(m_store.findString(CU, SETTINGS_KEY, "ExeDir").isError());
    // With the folder unusable, the convenience call falls back to its default.
    EXPECT_EQ(m_store.GetProfileInt(SETTINGS_SECTION, "UseSmartCard", 1), 1);
    // The file standing where the folder should be is left untouched.
    EXPECT_EQ(readFile(m_folder), "I am a file\n");
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing)
{
    // Every setString reads, changes and rewrites the whole file; without the lock, writers in
    // two processes would overwrite each other's values.
    constexpr int WRITERS = 3;
    constexpr int VALUES = 25;
    ASSERT_FALSE(m_store.createKey(CU, "Software\\Race").isError());
    std::vector<pid_t> children;
    // Each child builds its own store and writes 25 distinct names, so 3 × 25 = 75 names must
    // exist at the end.
    for (int writer = 0; writer < WRITERS; ++writer) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryStore store(m_folder);
            bool ok = true;
            // The call is placed before "&& ok", so every write still runs after an earlier one
            // fails.
            for (int i = 0; i < VALUES; ++i)
                ok = !store.setInteger(CU, "Software\\Race", std::to_string(writer) + "-" + std::to_string(i), 1)
                          .isError()
                    && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto names = m_store.valueNames(CU, "Software\\Race");
    ASSERT_FALSE(names.isError());
    // One lost update would leave fewer than 75 names.
    EXPECT_EQ(names.value().size(), size_t(WRITERS * VALUES));
}

TEST(RegistryStoreFolder, FollowsTheEnvironment)
{
    struct Case
    {
        const char* devadireHome;
        const char* xdgConfigHome;
        const char* expected;
    };
    ::setenv("HOME", "/home/tester", 1);
    // A set DEVADIRE_HOME is used as it stands. When it is unset, XDG_CONFIG_HOME with a fixed
    // subfolder is used. An empty DEVADIRE_HOME, or an empty or relative XDG path, falls back to
    // HOME's .config with the same subfolder.
    for (const Case& test :
         {Case{"/tmp/dh", "/xdg", "/tmp/dh"}, Case{nullptr, "/xdg", "/xdg/DIVOVA"},
          Case{"", "", "/home/tester/.config/DIVOVA"}, Case{nullptr, "relative", "/home/tester/.config/DIVOVA"}}) {
        SCOPED_TRACE(test.expected);
        if (test.devadireHome)
            ::setenv("DEVADIRE_HOME", test.devadireHome, 1);
        else
            ::unsetenv("DEVADIRE_HOME");
        ::setenv("XDG_CONFIG_HOME", test.xdgConfigHome, 1);
        EXPECT_EQ(RegistryStore::configurationFolder(), test.expected);
        // forCurrentUser builds its store on the same folder that configurationFolder returns.
        EXPECT_EQ(RegistryStore::forCurrentUser().folder(), test.expected);
    }
}

} // namespace
