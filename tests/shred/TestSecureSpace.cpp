/*
 * Tests the secure work folders and their guardian entries. CreateSecureSpace makes a private
 * numbered folder. GuardFolder and GuardFile write or remove a run-once value holding a wiper
 * command line for a path. CSecureSpace opens a guarded folder and shreds it on close.
 * RunPendingGuardianEntries, or the built wiper started with --runonce, shreds what pending
 * entries name. The fixture points DEVADIRE_HOME at the temporary folder so the store lives there,
 * and records as ExeDir a program folder with a blank in its name; the command lines are built
 * from that folder.
 */
#include "shred/CSecureSpace.h"

#include "ShredFixture.h"
#include "platform/Process.h"
#include "platform/RunOnce.h"
#include "shred/DirectoryGuardian.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

using namespace devadire;
using devadire::platform::Hive;
using devadire::platform::RegistryStore;
using devadire::test::treeOf;
using devadire::test::writeFile;
namespace fs = std::filesystem;

namespace {

// The store lives in the temporary folder (DEVADIRE_HOME), and "ExeDir" names a program folder
// with a blank in its name that holds a stand-in wiper.
class SecureSpaceTest : public devadire::test::ShredFixture
{
protected:
    void SetUp() override
    {
        // Saves any earlier DEVADIRE_HOME so TearDown can restore or unset it; otherwise the value
        // set here would stay for later tests in the process.
        if (const char* home = std::getenv("DEVADIRE_HOME"))
            m_previousHome = home;
        ::setenv("DEVADIRE_HOME", path("config").c_str(), 1);
        m_programFolder = path("Devadire II") + "/";
        fs::create_directory(m_programFolder);
        installWiper("wiper");
        // The stored folder ends with a slash, so a command line is that folder followed directly
        // by the wiper's name.
        ASSERT_TRUE(m_store.WriteProfileString(platform::SETTINGS_SECTION, EXE_DIR_ENTRY, m_programFolder));
    }
    void TearDown() override
    {
        if (m_previousHome)
            ::setenv("DEVADIRE_HOME", m_previousHome->c_str(), 1);
        else
            ::unsetenv("DEVADIRE_HOME");
    }

    void installWiper(const std::string& name)
    {
        // A shell script that exits with 0, made executable by 0755.
        writeFile(m_programFolder + name, "#!/bin/sh\nexit 0\n");
        ::chmod((m_programFolder + name).c_str(), 0755);
    }

    std::optional<std::string> guardianEntry(const std::string& folder) const
    {
        // The value is looked up under the name GuardianValueName gives the folder. A missing
        // value comes back as nullopt, and a lookup error also gives nullopt after a failed check.
        auto value = m_store.findString(Hive::LocalMachine, platform::RUN_ONCE_KEY, GuardianValueName(folder));
        EXPECT_FALSE(value.isError());
        return value.isError() ? std::nullopt : value.value();
    }

    std::optional<std::string> m_previousHome;
    std::string m_programFolder;
    RegistryStore m_store{path("config")};
};

TEST_F(SecureSpaceTest, CreateSecureSpaceMakesAFreshPrivateFolder)
{
    const std::string base = path("temp");
    fs::create_directory(base);
    std::string first = CreateSecureSpace(base + "/");
    std::string second = CreateSecureSpace(base);
    for (const std::string& space : {first, second}) {
        SCOPED_TRACE(space);
        // Both calls, with and without a trailing slash, give base/VII_ followed by digits.
        // base.size() + 5 skips the slash and VII_.
        ASSERT_EQ(space.rfind(base + "/VII_", 0), 0u);
        std::string number = space.substr(base.size() + 5);
        EXPECT_FALSE(number.empty());
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
        struct stat st
        {
        };
        // lstat keeps a symbolic link from passing as a folder, and the mode must be exactly 0700
        // with no special bits.
        ASSERT_EQ(::lstat(space.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_TRUE(fs::is_empty(space));
    }
    EXPECT_NE(first, second);
    // A missing base folder or an empty string gives an empty name and no folder.
    EXPECT_EQ(CreateSecureSpace(path("no-such-folder")), "");
    EXPECT_EQ(CreateSecureSpace(""), "");
}

TEST_F(SecureSpaceTest, GuardFolderWritesAndRemovesTheRunOnceValue)
{
    const std::string plain = path("VII_7");
    const std::string blank = path("work folder/VII_8");
    // Only the last path component names the value, and a trailing slash is ignored, so both
    // spellings share one entry.
    EXPECT_EQ(GuardianValueName(plain), "DevadireDirectoryGuardian:VII_7");
    EXPECT_EQ(GuardianValueName(plain + "/"), "DevadireDirectoryGuardian:VII_7");
    EXPECT_EQ(GuardianValueName("VII_9"), "DevadireDirectoryGuardian:VII_9");

    ASSERT_TRUE(GuardFolder(plain, Guard::On));
    EXPECT_EQ(guardianEntry(plain), m_programFolder + "wiper " + plain + " /noreq");
    ASSERT_TRUE(GuardFolder(blank, Guard::On));
    // A path with a blank is quoted, so the command splits back into the program, the path and
    // /noreq.
    EXPECT_EQ(guardianEntry(blank), m_programFolder + "wiper \"" + blank + "\" /noreq");
    // The runner reads the command line back into the program and its two arguments.
    EXPECT_EQ(platform::splitCommandLine(*guardianEntry(blank)),
              (std::vector<std::string>{m_programFolder + "wiper", blank, "/noreq"}));

    EXPECT_TRUE(GuardFolder(plain, Guard::Off));
    EXPECT_EQ(guardianEntry(plain), std::nullopt);
    // Off for a value already removed returns false, and the other folder's entry is untouched.
    EXPECT_FALSE(GuardFolder(plain, Guard::Off)) << "nothing left to remove";
    EXPECT_TRUE(guardianEntry(blank).has_value());

    // Only "Wiper.exe" there: accepted. Neither: no entry.
    fs::remove(m_programFolder + "wiper");
    installWiper("Wiper.exe");
    // With only Wiper.exe present that name is used. With neither present, GuardFolder fails and
    // writes nothing.
    ASSERT_TRUE(GuardFolder(plain, Guard::On));
    EXPECT_EQ(guardianEntry(plain), m_programFolder + "Wiper.exe " + plain + " /noreq");
    fs::remove(m_programFolder + "Wiper.exe");
    const std::string other = path("VII_10");
    EXPECT_FALSE(GuardFolder(other, Guard::On));
    EXPECT_EQ(guardianEntry(other), std::nullopt);
}

TEST_F(SecureSpaceTest, FailedCloseKeepsTheGuardianEntry)
{
    std::vector<std::string> phases;
    std::string doomed;
    // Records SecureSpace-phase reports as done/total and folder. Any other report, once doomed is
    // set, deletes b, so shredding the folder cannot complete.
    WipeProgress progress = [&](uint64_t total, uint64_t done, WipePhase phase, const std::string& name) {
        if (phase == WipePhase::SecureSpace)
            phases.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name);
        else if (!doomed.empty())
            fs::remove(doomed); // while "a" is overwritten
        return 1;
    };
    const std::string temporary = path("temp");
    fs::create_directory(temporary);

    CSecureSpace failing(m_settings, m_store);
    ASSERT_TRUE(failing.Open(progress, temporary));
    EXPECT_TRUE(failing.IsActive());
    EXPECT_TRUE(failing.IsGuarded());
    const std::string folder = failing.Folder();
    EXPECT_TRUE(guardianEntry(folder).has_value());
    writeFile(folder + "/a", "plain text");
    writeFile(folder + "/b", "more plain text");
    doomed = folder + "/b";

    // The failed close still makes the space inactive and shows SAPI0005 then SAPI0001. It keeps
    // the guardian entry with its full command.
    EXPECT_FALSE(failing.CloseSecureSpace());
    EXPECT_FALSE(failing.IsActive());
    EXPECT_EQ(phases, (std::vector<std::string>{"0/1 " + folder, "1/1 " + folder}));
    EXPECT_EQ(shownCodes(), (std::vector<std::string>{"SAPI0005", "SAPI0001"}));
    EXPECT_EQ(guardianEntry(folder), m_programFolder + "wiper " + folder + " /noreq");
    phases.clear();
    // Once inactive, closing again succeeds at once with no progress reports.
    EXPECT_TRUE(failing.CloseSecureSpace()) << "no longer active: nothing to do";
    EXPECT_TRUE(phases.empty());

    doomed.clear();
    CSecureSpace working(m_settings, m_store);
    ASSERT_TRUE(working.Open(progress, temporary));
    writeFile(working.Folder() + "/a", "plain text");
    EXPECT_TRUE(working.CloseSecureSpace());
    EXPECT_FALSE(fs::exists(working.Folder()));
    EXPECT_EQ(guardianEntry(working.Folder()), std::nullopt);
    // Closing the second space removes only its own entry; the failed space's entry remains.
    EXPECT_TRUE(guardianEntry(folder).has_value());
}

// The whole guardian: an entry written for a work folder is run by "wiper --runonce", which
// shreds the folder and leaves no entry behind.
TEST_F(SecureSpaceTest, GuardianRunShredsWhatWasLeftBehindAndNothingElse)
{
    const std::string temporary = path("temp");
    fs::create_directory(temporary);
    const std::string smallFolder = CreateSecureSpace(temporary);
    const std::string largeFolder = CreateSecureSpace(temporary);
    writeFile(smallFolder + "/plain", "plain text");
    writeFile(largeFolder + "/plain", std::string(5000, 'x'));
    const std::string workingCopy = path(".VII_carrier");
    writeFile(workingCopy, std::string(3000, 'c'));
    const std::string precious = path("precious");
    writeFile(precious, "not a work file");
    for (const std::string& guarded : {smallFolder, largeFolder, workingCopy, precious, path("VII_gone")})
        ASSERT_TRUE(GuardFolder(m_store, guarded, Guard::On));
    // An unrelated run-once value must survive the run unchanged.
    ASSERT_FALSE(m_store.setString(Hive::LocalMachine, platform::RUN_ONCE_KEY, "Other", "true").isError());

    GuardianRunOptions options;
    // With a 1000-byte threshold, the 10-byte folder is shredded in the foreground and the 5000-
    // and 3000-byte items in the background. Waiting for the background lets the checks below see
    // the finished result.
    options.backgroundThreshold = 1000;
    options.waitForBackground = true;
    GuardianRunResult result = RunPendingGuardianEntries(m_store, options);
    EXPECT_EQ(result.shredded, 2); // the small folder and the one already gone
    EXPECT_EQ(result.inBackground, 2); // the large folder and the working copy
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(treeOf(temporary), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(workingCopy));
    for (const std::string& gone : {smallFolder, largeFolder, workingCopy, path("VII_gone")})
        EXPECT_EQ(guardianEntry(gone), std::nullopt) << gone;
    // An entry for anything but a work name is the wiper's to run, as the command it is.
    EXPECT_EQ(test::readFile(precious), "not a work file");
    EXPECT_NE(guardianEntry(precious), std::nullopt);
    EXPECT_EQ(m_store.getString(Hive::LocalMachine, platform::RUN_ONCE_KEY, "Other"), "true");
    EXPECT_TRUE(m_ui.messageBoxes().empty());
}

TEST_F(SecureSpaceTest, GuardianRunLeavesWorkThatALiveProgramHolds)
{
    CSecureSpace space(m_settings, m_store);
    ASSERT_TRUE(space.Open({}, path("")));
    writeFile(space.Folder() + "/plain", "in use");
    ASSERT_NE(guardianEntry(space.Folder()), std::nullopt);

    const std::string workingCopy = path(".VII_in_use");
    writeFile(workingCopy, "carrier copy");
    // GuardFile registers a single working copy. Together with the open space, this process now
    // holds two guarded items.
    ASSERT_TRUE(GuardFile(m_store, workingCopy, Guard::On));
    ASSERT_NE(guardianEntry(workingCopy), std::nullopt);

    GuardianRunResult result = RunPendingGuardianEntries(m_store);
    // Both entries name work this live process still holds, so both count as in use and keep their
    // files and values.
    EXPECT_EQ(result.inUse, 2);
    EXPECT_EQ(test::readFile(workingCopy), "carrier copy");
    EXPECT_NE(guardianEntry(workingCopy), std::nullopt);
    EXPECT_EQ(test::readFile(space.Folder() + "/plain"), "in use");
    EXPECT_NE(guardianEntry(space.Folder()), std::nullopt);
    EXPECT_TRUE(space.CloseSecureSpace());

    ASSERT_TRUE(GuardFile(m_store, workingCopy, Guard::Off));
    EXPECT_EQ(guardianEntry(workingCopy), std::nullopt);

    // A relative name is registered from the root: the next start may run anywhere.
    const fs::path here = fs::current_path();
    // Guarding a relative name from inside the temporary folder stores the absolute path, as the
    // check after returning shows.
    fs::current_path(m_temp.path());
    ASSERT_TRUE(GuardFile(m_store, ".VII_in_use", Guard::On));
    fs::current_path(here);
    EXPECT_EQ(guardianEntry(workingCopy), m_programFolder + "wiper " + workingCopy + " /noreq");
    ASSERT_TRUE(GuardFile(m_store, ".VII_in_use", Guard::Off));
}

TEST_F(SecureSpaceTest, WiperRunsTheGuardedEntryAtTheNextStart)
{
    // Uses the built wiper binary, and points ExeDir at its folder so the entry names that binary.
    const std::string wiper = DEVADIRE_WIPER_PATH;
    ASSERT_TRUE(m_store.WriteProfileString(platform::SETTINGS_SECTION, EXE_DIR_ENTRY,
                                           fs::path(wiper).parent_path().string() + "/"));
    const std::string temporary = path("temp with blank");
    fs::create_directory(temporary);
    std::string folder = CreateSecureSpace(temporary);
    ASSERT_FALSE(folder.empty());
    fs::create_directory(folder + "/sub");
    writeFile(folder + "/sub/plain", "plain text");
    writeFile(path("kept"), "kept");
    // The link points at a file outside the folder. After the run the link is gone but kept still
    // holds its text, so the link is removed without being followed.
    fs::create_symlink(path("kept"), folder + "/link");
    ASSERT_TRUE(GuardFolder(folder, Guard::On));

    // Runs the wiper with --runonce and waits for it to exit, which must be with status 0.
    auto result = platform::startProcess(wiper, {"--runonce"}, platform::ProcessWait::UntilExit);
    ASSERT_TRUE(result.started) << result.errorText;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(guardianEntry(folder), std::nullopt);
    EXPECT_EQ(treeOf(temporary), std::vector<std::string>{});
    EXPECT_EQ(test::readFile(path("kept")), "kept");
}

} // namespace
