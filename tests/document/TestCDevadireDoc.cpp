/*
 * Drives CDevadireDoc end to end on real temporary files. Each test builds a Document fixture,
 * fills its working folder and saves it as a container or inside a carrier. A fresh fixture then
 * loads, lists or damages the result. The checks cover the tree that comes back with its times and
 * read-only bits, passwords taken from the password component, and refusal of changed or forged
 * files. They also cover what stays on disk and in the document after a save or load fails or is
 * cancelled. Every fixture resets its document when it is destroyed.
 */
#include "document/CDevadireDoc.h"

#include "components/CComponentSet.h"
#include "components/ScriptedComponents.h"
#include "document/DocumentInputs.h"
#include "platform/FileSystem.h"
#include "platform/ScriptedUserInterface.h"
#include "shred/CSecureSpace.h"
#include "tests/engine/CarrierTestHelpers.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"
#include "values/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// Bundles one CDevadireDoc with everything it is built on. The fields are declared so that home,
// ui, the recorder and components exist before space and doc are built from them. Reordering the
// fields would hand space or doc unconstructed objects.
struct Document
{
    Document()
        : space(WipeSettings{&ui, platform::Language::English, 4096, {}}, platform::RegistryStore(home.path()))
        , doc(components, space, ui, [this](const EngineNotice& notice) {
            // Every engine notice goes to the recorder, and PUMP notices go to onPump first, so a
            // test can change files between the pieces of an operation. The recorder's answer is
            // passed back to the engine.
            if (notice.kind == EngineKind::PUMP && onPump)
                onPump();
            return record(notice);
        })
    {
        // The factories hand out the shared scripted password component and the accepting carrier
        // chooser, so a test can queue answers on `password` and read its Runs later.
        components.SetPasswordFactory([this] { return password; });
        components.SetCarrierCreatorFactory([this] { return chooser; });
        EXPECT_TRUE(components.Create(ComponentKind::Password));
        EXPECT_TRUE(components.Create(ComponentKind::CarrierCreator));
    }
    // The reset in the body runs before any member is destroyed, while space and home still exist.
    // Its result is dropped because a destructor has no way to report it.
    ~Document() { (void)doc.Reset(); }

    // Only kind, target and password are filled in; every other SaveRequest field keeps its
    // default.
    int32_t save(const std::string& target, DocumentKind kind, const std::string& pass)
    {
        CDevadireDoc::SaveRequest request;
        request.kind = kind;
        request.target = target;
        request.password = pass;
        return doc.Save(request);
    }
    int32_t load(const std::string& path, const std::string& pass)
    {
        CDevadireDoc::LoadRequest request;
        request.path = path;
        request.password = pass;
        return doc.Load(request);
    }

    TempFolder home;
    platform::ScriptedUserInterface ui;
    Recorder recorder;
    EngineCallback record = recorder.callback();
    std::function<void()> onPump; // called for every PUMP notice
    CComponentSet components;
    std::shared_ptr<CScriptedPasswordComponent> password = std::make_shared<CScriptedPasswordComponent>();
    std::shared_ptr<CAcceptingCarrierCreator> chooser = std::make_shared<CAcceptingCarrierCreator>();
    CSecureSpace space;
    CDevadireDoc doc;
};

// The tree of files every round trip carries.
void fillSampleTree(const std::string& folder)
{
    // An ASSERT in a void helper only returns from the helper. The calling test goes on, with the
    // failure recorded.
    ASSERT_EQ(::mkdir((folder + "/docs").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/docs/empty").c_str(), 0700), 0);
    // The tree holds an empty file, two files one byte apart in size, a pattern-filled file made
    // read-only and an empty folder, each with its own expected outcome in expectSampleTree.
    writeFile(folder + "/nothing", "");
    writeFile(folder + "/docs/ten", std::string(10000, 't'));
    writeFile(folder + "/docs/ten-and-one", std::string(10001, 'e'));
    writeFile(folder + "/binary", patternData(25000, 5));
    ASSERT_EQ(::chmod((folder + "/binary").c_str(), 0444), 0);
    // times[0] is the access time and times[1] the modification time. Only the latter, 1400000000,
    // is expected back after a round trip.
    struct timespec times[2] = {{1300000000, 0}, {1400000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/docs/ten").c_str(), times, 0), 0);
}

void expectSampleTree(const std::string& folder)
{
    EXPECT_EQ(readFile(folder + "/nothing"), "");
    EXPECT_EQ(readFile(folder + "/docs/ten-and-one"), std::string(10001, 'e'));
    EXPECT_EQ(readFile(folder + "/binary"), patternData(25000, 5));
    struct stat st
    {
    };
    ASSERT_EQ(::stat((folder + "/docs/ten").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(readFile(folder + "/docs/ten"), std::string(10000, 't'));
    ASSERT_EQ(::stat((folder + "/binary").c_str(), &st), 0);
    // No write bit for owner, group or others means the read-only state was restored.
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_NE(::stat((folder + "/docs/empty").c_str(), &st), 0) << "an empty folder does not survive";
}

} // namespace

TEST(CDevadireDoc, FolderTreeSurvivesContainersAndEveryCarrierType)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        DocumentKind kind;
    };
    const Case cases[] = {
        {"box.vef", "", DocumentKind::Container},
        {"picture.bmp", makeBitmap(24, 400, 300), DocumentKind::Carrier},
        {"sound.wav", makeWav(16, 2, 1200000), DocumentKind::Carrier},
        {"voice.voc", makeVoc(600000), DocumentKind::Carrier},
        {"words.txt", makeText(800, "\n"), DocumentKind::Carrier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        std::string target = files.file(c.name);
        // An empty `bytes` means the save creates the target itself; otherwise the carrier file is
        // written first.
        if (!c.bytes.empty())
            writeFile(target, c.bytes);
        {
            Document writer;
            ASSERT_TRUE(writer.doc.EnsureWorkFolder());
            fillSampleTree(writer.doc.WorkFolder());
            // For words.txt only the folders and the empty file "nothing" are left to store, and
            // "nothing" is all the reader then checks.
            if (std::string(c.name) == "words.txt") {
                // A text carrier holds a byte per line: keep the payload small.
                ::unlink((writer.doc.WorkFolder() + "/binary").c_str());
                ::unlink((writer.doc.WorkFolder() + "/docs/ten-and-one").c_str());
                ::unlink((writer.doc.WorkFolder() + "/docs/ten").c_str());
            }
            ASSERT_EQ(writer.save(target, c.kind, "tree password"), DocumentResult::OK);
            EXPECT_TRUE(writer.recorder.sawKind(EngineKind::OPERATION_BEGIN));
        }
        // A fresh Document with its own home and components reads the file, so none of the
        // writer's state can make the load pass.
        Document reader;
        ASSERT_EQ(reader.load(target, "tree password"), DocumentResult::OK);
        EXPECT_EQ(reader.doc.Kind(), c.kind);
        if (std::string(c.name) == "words.txt")
            EXPECT_EQ(readFile(reader.doc.WorkFolder() + "/nothing"), "");
        else
            expectSampleTree(reader.doc.WorkFolder());
    }
}

TEST(CDevadireDoc, UnchangedSaveLeavesTheTargetAloneAndANewPasswordRewritesIt)
{
    TempFolder files;
    std::string target = files.file("kept.vef");
    Document document;
    ASSERT_TRUE(document.doc.EnsureWorkFolder());
    writeFile(document.doc.WorkFolder() + "/a", "alpha");
    // The first save names the target and the password. The later request `again` gives neither,
    // so the document saves to the target and with the password it already holds.
    ASSERT_EQ(document.save(target, DocumentKind::Container, "first"), DocumentResult::OK);
    // The target's times are set back to 1000000000, so any rewrite would show as a newer
    // modification time.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    std::string bytes = readFile(target);

    CDevadireDoc::SaveRequest again;
    again.kind = DocumentKind::Container;
    // Nothing changed since the last save, so this Save returns OK without writing the target or
    // asking the password component.
    ASSERT_EQ(document.doc.Save(again), DocumentResult::OK);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << "not touched";
    EXPECT_EQ(document.password->Runs().size(), 0u) << "no password asked";

    // SetPassword on its own is enough for the next Save to rewrite the target. The bytes then
    // differ, and only the new password opens the file.
    ASSERT_TRUE(document.doc.SetPassword("second"));
    ASSERT_EQ(document.doc.Save(again), DocumentResult::OK);
    EXPECT_NE(readFile(target), bytes);
    Document reader;
    EXPECT_EQ(reader.load(target, "first"), DocumentResult::REFUSED);
    EXPECT_EQ(reader.load(target, "second"), DocumentResult::OK);
    EXPECT_EQ(readFile(reader.doc.WorkFolder() + "/a"), "alpha");
}

TEST(CDevadireDoc, PasswordsComeFromThePasswordComponent)
{
    TempFolder files;
    std::string target = files.file("asked.vef");
    Document document;
    ASSERT_TRUE(document.doc.EnsureWorkFolder());
    // The queued cancel is the answer AskNewPassword gets. A Save given that result returns
    // NO_PASSWORD and never creates the target.
    document.password->QueueCancel();
    CDevadireDoc::SaveRequest request;
    request.target = target;
    request.password = AskNewPassword(document.components, target, "Password for %s");
    EXPECT_EQ(document.doc.Save(request), DocumentResult::NO_PASSWORD);
    EXPECT_FALSE(platform::exists(target));

    document.password->QueuePassword("typed");
    request.password = AskNewPassword(document.components, target, "Password for %s");
    EXPECT_EQ(document.doc.Save(request), DocumentResult::OK);
    ASSERT_EQ(document.password->Runs().size(), 2u);
    // Runs()[1] is the second prompt. The %s in its text became the target's file name, asked.vef,
    // not its full path.
    EXPECT_EQ(document.password->Runs()[1].GetText(1), "Password for asked.vef");
    EXPECT_EQ(document.password->Runs()[1].GetByte(100), 0) << "a new password";

    Document reader;
    reader.password->QueuePassword("typed");
    CDevadireDoc::LoadRequest load;
    load.path = target;
    load.password = AskExistingPassword(reader.components, target, "Password for " + target);
    EXPECT_EQ(reader.doc.Load(load), DocumentResult::OK);
    EXPECT_EQ(reader.password->Runs()[0].GetByte(100), 1) << "the password of existing data";
}

TEST(CDevadireDoc, LoadFailures)
{
    TempFolder files;
    Document document;
    EXPECT_EQ(document.load(files.file("missing.vef"), "pw"), DocumentResult::NOT_ACCESSIBLE);

    // A payload record that would write outside the working folder is damage, and nothing of it stays.
    std::string forged = files.file("forged.vef");
    // The payload is built by hand and then encrypted with the real carrier, so the password is
    // right and only the content is bad. It holds a tree record with an empty CValueNode, then a
    // file record whose stored path climbs with ".." components, then four zero bytes.
    std::string payload = std::string("\x01\x00\x00\x00", 4);
    {
        CArchiveWriter archive;
        CValueNode().Store(archive);
        payload += std::string(archive.Bytes().begin(), archive.Bytes().end());
    }
    payload += std::string("\x02\x00\x00\x00", 4) + "\x0c..\\..\\escape" + std::string(17, '\0')
        + std::string("\x00\x00\x00\x00", 4);
    {
        CCryptedCarrier carrier;
        ASSERT_TRUE(carrier.Open(forged, OpenMode::Write, {}, "pw", static_cast<int64_t>(payload.size()), true));
        ASSERT_TRUE(carrier.Write(payload.data(), payload.size()));
        ASSERT_TRUE(carrier.Close());
    }
    EXPECT_EQ(document.load(forged, "pw"), DocumentResult::DAMAGED);
    EXPECT_EQ(document.doc.Kind(), DocumentKind::None);
    EXPECT_FALSE(platform::exists(files.file("escape")));
}

// Saves carry the integrity record: a changed byte refuses the file as changed and nothing of it
// stays loaded. A sealed save loads as sealed and keeps its format; a wrong password is refused.
TEST(CDevadireDoc, ChangedFilesAreRefusedAndSealedFilesKeepTheirFormat)
{
    TempFolder files;
    const std::string classic = files.file("box.vef");
    Document writer;
    ASSERT_TRUE(writer.doc.EnsureWorkFolder());
    writeFile(writer.doc.WorkFolder() + "/note.txt", std::string(3000, 'n'));
    ASSERT_EQ(writer.save(classic, DocumentKind::Container, "pw"), DocumentResult::OK);
    {
        Document reader;
        ASSERT_EQ(reader.load(classic, "pw"), DocumentResult::OK);
        // A classic save that loads unaltered reports Protection::Intact; the sealed save below
        // reports Protection::Sealed instead.
        EXPECT_EQ(reader.doc.LastProtection(), Protection::Intact);
    }
    std::string bytes = readFile(classic);
    // Flipping bit 0x10 of the middle byte changes a single byte, and that is enough for the whole
    // file to be refused as changed.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    writeFile(files.file("changed.vef"), bytes);
    {
        Document reader;
        EXPECT_EQ(reader.load(files.file("changed.vef"), "pw"), DocumentResult::CHANGED);
        EXPECT_EQ(reader.doc.Kind(), DocumentKind::None);
        // The note stored in the container was not left behind in the reader's working folder.
        EXPECT_FALSE(platform::exists(reader.doc.WorkFolder() + "/note.txt"));
        std::vector<StoredFile> listed;
        CDevadireDoc::LoadRequest request;
        request.path = files.file("changed.vef");
        request.password = "pw";
        // List applies the same check as Load and leaves the vector empty when it refuses.
        EXPECT_EQ(reader.doc.List(request, listed), DocumentResult::CHANGED);
        EXPECT_TRUE(listed.empty());
    }

    CDevadireDoc::SaveRequest request;
    // Always makes the save write even though the writer's files are unchanged since the classic
    // save above.
    request.when = SaveWhen::Always;
    request.target = files.file("sealed.vef");
    request.password = "pw";
    request.format = ProtectionFormat::Sealed;
    ASSERT_EQ(writer.doc.Save(request), DocumentResult::OK);
    Document reader;
    ASSERT_EQ(reader.load(files.file("sealed.vef"), "pw"), DocumentResult::OK);
    EXPECT_EQ(reader.doc.LastProtection(), Protection::Sealed);
    EXPECT_EQ(reader.doc.Format(), ProtectionFormat::Sealed);
    EXPECT_EQ(readFile(reader.doc.WorkFolder() + "/note.txt"), std::string(3000, 'n'));
    Document wrong;
    // "Pw" differs from the real password only in case. For the sealed file this gives
    // WRONG_PASSWORD_OR_CHANGED, where the classic container in
    // ListDescribesTheStoredFilesAndWritesNothing gives REFUSED.
    EXPECT_EQ(wrong.load(files.file("sealed.vef"), "Pw"), DocumentResult::WRONG_PASSWORD_OR_CHANGED);
}

TEST(CDevadireDoc, CapacityAndCarrierChecks)
{
    TempFolder files;
    std::string picture = files.file("p.bmp");
    writeFile(picture, makeBitmap(24, 64, 64));
    Document document;
    // For the 64 by 64 picture the formula gives (54 + 12288 - 64) / 8 - 6 = 12278 / 8 - 6 = 1534
    // - 6 = 1528 bytes. The integer division drops the remainder.
    EXPECT_EQ(document.doc.CarrierCapacity(picture), (54 + 64 * 64 * 3 - 64) / 8 - 6);
    // A carrier file that does not exist gives -1 rather than a capacity.
    EXPECT_EQ(document.doc.CarrierCapacity(files.file("none.bmp")), -1);
    EXPECT_EQ(document.doc.CheckCarrier(files.file("none.bmp"), "pw", 0), CDevadireDoc::CARRIER_FILE_MISSING);
    // writeStream first hides "data" under "pw", so CheckCarrier has something to grant or deny.
    ASSERT_TRUE(writeStream(picture, "pw", "data"));
    EXPECT_EQ(document.doc.CheckCarrier(picture, "pw", 0), CDevadireDoc::CARRIER_ACCESS_GRANTED);
    EXPECT_EQ(document.doc.CheckCarrier(picture, "nope", 0), CDevadireDoc::CARRIER_ACCESS_DENIED);
}

TEST(CDevadireDoc, CarrierTooSmallIsRefusedByTheEngine)
{
    TempFolder files;
    std::string picture = files.file("small.bmp");
    std::string original = makeBitmap(24, 8, 8);
    writeFile(picture, original);
    Document document;
    ASSERT_TRUE(document.doc.EnsureWorkFolder());
    // An 8 by 8 picture cannot hold 5000 bytes of pattern data. The engine refuses the save, the
    // recorder holds exactly one message, and the picture keeps its original bytes.
    writeFile(document.doc.WorkFolder() + "/big", patternData(5000));
    EXPECT_EQ(document.save(picture, DocumentKind::Carrier, "pw"), DocumentResult::REFUSED);
    EXPECT_EQ(document.recorder.messages(), std::vector<int64_t>{12});
    EXPECT_EQ(readFile(picture), original);
}

// A file that grows or shrinks while it is read fails the save; the stream is never cut short and
// the old container stays.
TEST(CDevadireDoc, FileChangingDuringTheSaveFailsIt)
{
    struct Case
    {
        const char* what;
        int atPump; // the writer pumps before and after each piece: 6 calls for three pieces
        size_t newSize;
    };
    // Pumps come before1, after1, before2, after2, before3, after3. Pump 6 therefore falls after
    // all three pieces were read, and pump 2 right after the first piece, so the shrink lands
    // mid-read.
    const Case cases[] = {
        {"grows after its last piece was read", 6, 60000},
        {"shrinks while it is read", 2, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder files;
        std::string target = files.file("moving.vef");
        writeFile(target, "the previous container");
        Document document;
        ASSERT_TRUE(document.doc.EnsureWorkFolder());
        std::string changing = document.doc.WorkFolder() + "/changing";
        writeFile(changing, patternData(30000));
        int pumps = 0;
        document.onPump = [&] {
            if (++pumps == c.atPump)
                writeFile(changing, patternData(c.newSize, 77));
        };
        EXPECT_NE(document.save(target, DocumentKind::Container, "pw"), DocumentResult::OK);
        EXPECT_TRUE(readFile(target) == "the previous container");
    }
}

// A full disk (here: a file-size limit) during the save leaves the old file as it was.
TEST(CDevadireDoc, FailedWriteLeavesTheOldFile)
{
    TempFolder files;
    std::string target = files.file("full.vef");
    writeFile(target, "old content that must survive");
    // The save runs in a forked child, so the file-size limit and the ignored SIGXFSZ never reach
    // the test process itself.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child,
    // so the save sees a write error.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Any outcome other than WRITE_FAILED, including a working folder that could not be made,
        // leaves this unequal to WRITE_FAILED and ends the child with status 1.
        int32_t result = -1;
        {
            Document document;
            if (document.doc.EnsureWorkFolder()) {
                writeFile(document.doc.WorkFolder() + "/data", patternData(200000));
                struct rlimit saved
                {
                };
                ::getrlimit(RLIMIT_FSIZE, &saved);
                struct rlimit limit = {100000, saved.rlim_max}; // the soft limit only: it can be raised again
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The 100000-byte limit sits below the 200000 bytes of data stored. The old limit
                // comes back before the Document is destroyed, so the document's reset is not held
                // to the limit.
                result = document.save(target, DocumentKind::Container, "pw");
                ::setrlimit(RLIMIT_FSIZE, &saved);
            }
        }
        ::_exit(result == DocumentResult::WRITE_FAILED ? 0 : 1);
    }
    // The parent judges the save only by the child's exit status. _exit ends the child without
    // running the test framework's exit handlers.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save reported WRITE_FAILED";
    EXPECT_TRUE(readFile(target) == "old content that must survive");
    auto names = platform::folderEntries(files.path(), platform::FollowLinks::No);
    ASSERT_FALSE(names.isError());
    EXPECT_EQ(names.value(), std::vector<std::string>{"full.vef"}) << "no working copy left";
}

TEST(CDevadireDoc, ListDescribesTheStoredFilesAndWritesNothing)
{
    TempFolder files;
    std::string target = files.file("box.vef");
    {
        Document writer;
        ASSERT_TRUE(writer.doc.EnsureWorkFolder());
        fillSampleTree(writer.doc.WorkFolder());
        ASSERT_EQ(writer.save(target, DocumentKind::Container, "list password"), DocumentResult::OK);
    }
    Document reader;
    std::vector<StoredFile> listed;
    CDevadireDoc::LoadRequest request;
    request.path = target;
    request.password = "wrong password";
    EXPECT_EQ(reader.doc.List(request, listed), DocumentResult::REFUSED);
    EXPECT_TRUE(listed.empty());

    request.password = "list password";
    ASSERT_EQ(reader.doc.List(request, listed), DocumentResult::OK);
    // There are four entries, ordered by stored path. The folders docs and docs/empty are not
    // listed, only files.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].path, "binary");
    EXPECT_EQ(listed[0].size, 25000u);
    // The chmod 0444 comes back as ATTRIBUTE_READ_ONLY. docs/ten carries its modification time,
    // not its access time.
    EXPECT_TRUE(listed[0].attributes & platform::ATTRIBUTE_READ_ONLY);
    EXPECT_EQ(listed[1].path, "docs/ten");
    EXPECT_EQ(listed[1].modificationTime, 1400000000);
    EXPECT_EQ(listed[2].path, "docs/ten-and-one");
    EXPECT_EQ(listed[3].path, "nothing");
    EXPECT_EQ(listed[3].size, 0u);
    // Nothing was opened: no working folder, no document.
    EXPECT_EQ(reader.doc.Kind(), DocumentKind::None);
    EXPECT_FALSE(reader.space.IsActive());
}

namespace {

// Names in the working folder, or none when there is no working folder.
std::vector<std::string> workFolderNames(Document& document)
{
    // An inactive secure space means there is no working folder, which the tests treat as an empty
    // one.
    if (!document.space.IsActive())
        return {};
    auto names = platform::folderEntries(document.doc.WorkFolder(), platform::FollowLinks::No);
    // A listing error fails the current test, and the folder is then read as empty.
    EXPECT_FALSE(names.isError());
    return names.isError() ? std::vector<std::string>{} : names.value();
}

// One file of each way a document is stored: a classic and a sealed container, a picture carrier.
struct StoredForm
{
    const char* name;
    std::string carrier; // the carrier's bytes before the save; empty for a container
    DocumentKind kind;
    ProtectionFormat format;
};

// Each form is stored and read back in the cancel tests, so a cancel is checked against both
// container formats and a picture carrier.
std::vector<StoredForm> storedForms()
{
    return {
        {"box.vef", "", DocumentKind::Container, ProtectionFormat::Classic},
        {"sealed.vef", "", DocumentKind::Container, ProtectionFormat::Sealed},
        {"picture.bmp", makeBitmap(24, 800, 600), DocumentKind::Carrier, ProtectionFormat::Classic},
    };
}

} // namespace

// A load stopped mid-way: the first file is already restored in plain text and the second one
// begun when the cancel comes. Nothing of either stays, nor the document that was open before
// (its files went when the read began), and the file still opens afterwards.
TEST(CDevadireDoc, CancelledLoadLeavesNothingOfTheFile)
{
    const std::string first = "plain words that must not stay on the disk\n";
    // Three full pieces and 17 bytes more make b-second span four pieces, so the cancel can come
    // while it is only partly written.
    const std::string second = patternData(3 * PIECE_SIZE + 17, 9);
    for (const StoredForm& c : storedForms()) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        const std::string target = files.file(c.name);
        const std::string earlier = files.file("earlier.vef");
        if (!c.carrier.empty())
            writeFile(target, c.carrier);
        {
            Document writer;
            ASSERT_TRUE(writer.doc.EnsureWorkFolder());
            writeFile(writer.doc.WorkFolder() + "/a-first", first);
            writeFile(writer.doc.WorkFolder() + "/b-second", second);
            CDevadireDoc::SaveRequest request;
            request.kind = c.kind;
            request.target = target;
            request.password = "pw";
            request.format = c.format;
            ASSERT_EQ(writer.doc.Save(request), DocumentResult::OK);
            // Resetting the writer and saving a different file with it makes earlier.vef, the
            // document the reader has open before the cancelled load.
            ASSERT_TRUE(writer.doc.Reset());
            ASSERT_TRUE(writer.doc.EnsureWorkFolder());
            writeFile(writer.doc.WorkFolder() + "/kept", "earlier document");
            ASSERT_EQ(writer.save(earlier, DocumentKind::Container, "pw"), DocumentResult::OK);
        }

        Document reader;
        ASSERT_EQ(reader.load(earlier, "pw"), DocumentResult::OK);
        // The working folder path is taken while earlier.vef is open. The cancel callback and the
        // checks after the reload both look in that same folder.
        const std::string work = reader.doc.WorkFolder();
        bool firstWasRestored = false;
        CDevadireDoc::LoadRequest request;
        request.path = target;
        request.password = "pw";
        // The callback lets the load go on until b-second appears. It then notes whether a-first
        // was already complete in plain text, and cancels.
        request.cancelled = [&] {
            if (!platform::exists(work + "/b-second"))
                return false;
            firstWasRestored = readFile(work + "/a-first") == first;
            return true;
        };
        EXPECT_EQ(reader.doc.Load(request), DocumentResult::CANCELLED);
        EXPECT_TRUE(firstWasRestored) << "cancelled mid-way, not before the first file";
        // Both restored files are gone, and so is kept, the file of the document open before. An
        // inactive space counts as empty too.
        EXPECT_TRUE(workFolderNames(reader).empty());
        EXPECT_EQ(reader.doc.Kind(), DocumentKind::None);
        EXPECT_EQ(reader.doc.TargetPath(), "");
        EXPECT_EQ(reader.doc.DisplayName(), "");
        EXPECT_EQ(reader.recorder.notices.back().kind, EngineKind::OPERATION_END) << "the progress display ends";

        // Without the callback the same request loads fully into the same folder, so the cancel
        // left the stored file itself intact.
        request.cancelled = {};
        ASSERT_EQ(reader.doc.Load(request), DocumentResult::OK);
        EXPECT_EQ(reader.doc.Kind(), c.kind);
        EXPECT_EQ(readFile(work + "/a-first"), first);
        EXPECT_EQ(readFile(work + "/b-second"), second);
    }
}

// A cancel asked for before anything is read changes nothing: the open document keeps its name
// and its files, and a listing describes nothing.
TEST(CDevadireDoc, CancelBeforeTheReadChangesNothing)
{
    TempFolder files;
    const std::string earlier = files.file("earlier.vef");
    {
        Document writer;
        ASSERT_TRUE(writer.doc.EnsureWorkFolder());
        fillSampleTree(writer.doc.WorkFolder());
        ASSERT_EQ(writer.save(earlier, DocumentKind::Container, "pw"), DocumentResult::OK);
    }
    Document reader;
    ASSERT_EQ(reader.load(earlier, "pw"), DocumentResult::OK);
    CDevadireDoc::LoadRequest request;
    request.path = earlier;
    request.password = "pw";
    // Cancelling at the first ask stops the load before anything is read, so earlier.vef stays
    // open with its name, kind and tree.
    request.cancelled = [] { return true; };
    EXPECT_EQ(reader.doc.Load(request), DocumentResult::CANCELLED);
    EXPECT_EQ(reader.doc.TargetPath(), earlier);
    EXPECT_EQ(reader.doc.Kind(), DocumentKind::Container);
    expectSampleTree(reader.doc.WorkFolder());

    std::vector<StoredFile> listed;
    // List given the same cancelling request also reports CANCELLED and fills nothing.
    EXPECT_EQ(reader.doc.List(request, listed), DocumentResult::CANCELLED);
    EXPECT_TRUE(listed.empty());
}

// A load the engine refuses after the working folder was emptied leaves no document behind that
// still bears the old name: saving it would put an empty file in place of the old one.
TEST(CDevadireDoc, RefusedLoadForgetsTheDocumentBefore)
{
    TempFolder files;
    const std::string earlier = files.file("earlier.vef");
    const std::string other = files.file("other.vef");
    {
        Document writer;
        ASSERT_TRUE(writer.doc.EnsureWorkFolder());
        writeFile(writer.doc.WorkFolder() + "/kept", "earlier document");
        ASSERT_EQ(writer.save(earlier, DocumentKind::Container, "pw"), DocumentResult::OK);
        // Both files hold the same working folder, each under its own password.
        ASSERT_EQ(writer.save(other, DocumentKind::Container, "other"), DocumentResult::OK);
    }
    const std::string bytes = readFile(earlier);
    Document reader;
    ASSERT_EQ(reader.load(earlier, "pw"), DocumentResult::OK);
    // The wrong password for `other` is found after the load emptied the working folder. The
    // document therefore drops earlier's name and kind as well.
    EXPECT_EQ(reader.load(other, "wrong"), DocumentResult::REFUSED);
    EXPECT_EQ(reader.doc.Kind(), DocumentKind::None);
    EXPECT_EQ(reader.doc.TargetPath(), "");
    CDevadireDoc::SaveRequest save;
    // A default SaveRequest names no target. With the name forgotten, this save cannot replace
    // earlier.vef, whose bytes stay as they were.
    EXPECT_NE(reader.doc.Save(save), DocumentResult::OK);
    EXPECT_EQ(readFile(earlier), bytes);
}

// A save stopped at a piece reports the cancel, not a write failure, and leaves the old target
// as it was, in every format.
TEST(CDevadireDoc, CancelledSaveLeavesTheOldTarget)
{
    for (const StoredForm& c : storedForms()) {
        SCOPED_TRACE(c.name);
        TempFolder files;
        const std::string target = files.file(c.name);
        const std::string old = c.carrier.empty() ? std::string("old container") : c.carrier;
        writeFile(target, old);
        Document document;
        ASSERT_TRUE(document.doc.EnsureWorkFolder());
        // The callback answers false three times and true from the fourth ask on. Five pieces of
        // data give the save enough work for that fourth ask to come, as EXPECT_GT checks.
        writeFile(document.doc.WorkFolder() + "/data", patternData(5 * PIECE_SIZE, 3));
        int asked = 0;
        CDevadireDoc::SaveRequest request;
        request.kind = c.kind;
        request.target = target;
        request.password = "pw";
        request.format = c.format;
        request.cancelled = [&asked] { return ++asked > 3; };
        EXPECT_EQ(document.doc.Save(request), DocumentResult::CANCELLED);
        EXPECT_GT(asked, 3);
        EXPECT_TRUE(readFile(target) == old);
        // A cancelled save also leaves no document open.
        EXPECT_EQ(document.doc.Kind(), DocumentKind::None);
    }
}
