/*
 * Tests the direct store and restore functions, which work on the user's own files without an open
 * document. ProtectFiles takes roots built by RootsForSources and writes a container or a carrier;
 * RestoreFiles reads one into a destination folder. The helpers wrap each call with fresh
 * Components and the shared test password. They also build container payloads byte by byte, so
 * damaged pieces can be fed to a restore. The checks compare whole trees with folderContents and
 * cover links, times, read-only bits, embedding, half-way failures, files in the way, changing or
 * oversized sources and files written by an earlier version.
 */
#include "document/DirectOperations.h"

#include "engine/CCryptedCarrier.h"
#include "engine/DetectabilityCheck.h"
#include "engine/DocumentResult.h"
#include "platform/FileSystem.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/engine/CarrierTestHelpers.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"
#include "values/CArchiveWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// If RootsForSources fails, the test fails but still goes on with no roots. Every engine notice is
// answered with 0, and PUMP notices also call onPump.
StoreOutcome protect(const std::vector<std::string>& sources, const std::string& target, DocumentKind kind,
                     const std::function<void()>& onPump = {})
{
    auto roots = RootsForSources(sources);
    EXPECT_FALSE(roots.isError());
    Components components;
    ProtectRequest request;
    request.roots = roots.isError() ? std::vector<PayloadRoot>{} : roots.value();
    request.kind = kind;
    request.target = target;
    request.password = SecretString("direct password");
    return ProtectFiles(request, components.set, components.ui, [&](const EngineNotice& notice) {
        if (notice.kind == EngineKind::PUMP && onPump)
            onPump();
        return 0;
    });
}

// Each call uses new Components and no notice callback. By default a file already in the
// destination is refused, and the password is the one protect uses.
RestoreOutcome restore(const std::string& path, const std::string& destination,
                       ExistingFiles existing = ExistingFiles::Refuse, const std::string& password = "direct password")
{
    Components components;
    RestoreRequest request;
    request.path = path;
    request.password = SecretString(password);
    request.destination = destination;
    request.existing = existing;
    return RestoreFiles(request, components.set, {});
}

// Packs plain text with zlib and puts the packed length in front as four bytes, lowest byte first.
// The 11000-byte buffer is larger than compress needs for the pieces used here, which are at most
// 10000 bytes. Too small a buffer would give a result other than Z_OK.
std::string pieceOf(const std::string& plain)
{
    std::string packed(11000, '\0');
    uLongf length = packed.size();
    EXPECT_EQ(::compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
                         plain.size()),
              Z_OK);
    packed.resize(length);
    std::string record(4, '\0');
    for (int index = 0; index < 4; ++index)
        record[index] = static_cast<char>(length >> (8 * index));
    return record + packed;
}

// Lays out a file record. It starts with four leading bytes and one byte giving the path length,
// so the path must be under 256 bytes. Next comes the path, which callers write with backslashes.
// A 17-byte header follows: the size sits at offsets 12 to 15, lowest byte first, the attributes
// at 16, and the rest is zero. The pieces come last.
std::string fileRecord(const std::string& storedPath, const std::string& pieces, uint32_t size, uint8_t attributes = 0)
{
    std::string record = std::string("\x02\x00\x00\x00", 4) + static_cast<char>(storedPath.size()) + storedPath;
    std::string header(17, '\0');
    for (int index = 0; index < 4; ++index)
        header[12 + index] = static_cast<char>(size >> (8 * index));
    header[16] = static_cast<char>(attributes);
    return record + header + pieces;
}

// Encrypts a prepared payload with the same password restore uses by default, so a failed restore
// can only come from the content.
void writeContainer(const std::string& path, const std::string& payload)
{
    CCryptedCarrier carrier;
    ASSERT_TRUE(carrier.Open(path, OpenMode::Write, {}, "direct password", static_cast<int64_t>(payload.size()), true));
    ASSERT_TRUE(carrier.Write(payload.data(), payload.size()));
    ASSERT_TRUE(carrier.Close());
}

// The hand-built payload below starts with this record, an empty CValueNode tree.
std::string emptyTreeRecord()
{
    CArchiveWriter archive;
    CValueNode().Store(archive);
    return std::string("\x01\x00\x00\x00", 4) + std::string(archive.Bytes().begin(), archive.Bytes().end());
}

} // namespace

// Files go in from where they are and come out with their times and read-only state; links
// inside folders stay out, a link named as a source is followed, empty folders vanish, and the
// carrier and container hold the same.
TEST(DirectOperations, RoundTripFromTheUsersFilesIntoANewFolder)
{
    for (DocumentKind kind : {DocumentKind::Container, DocumentKind::Carrier}) {
        SCOPED_TRACE(kind == DocumentKind::Container ? "container" : "carrier");
        TempFolder user;
        ASSERT_EQ(::mkdir(user.file("docs").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(user.file("docs/empty").c_str(), 0700), 0);
        writeFile(user.file("docs/ten"), std::string(10000, 't'));
        writeFile(user.file("docs/binary"), patternData(25001, 3));
        ASSERT_EQ(::chmod(user.file("docs/binary").c_str(), 0444), 0);
        struct timespec times[2] = {{1300000000, 0}, {1400000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, user.file("docs/ten").c_str(), times, 0), 0);
        // docs/outside points outside the stored folder, so it is skipped and reported. named-link
        // is named as a source itself, so it is followed and stored under its own name with the
        // note's content.
        ASSERT_EQ(::symlink("/etc/passwd", user.file("docs/outside").c_str()), 0);
        writeFile(user.file("note"), "a note");
        ASSERT_EQ(::symlink(user.file("note").c_str(), user.file("named-link").c_str()), 0);
        auto before = folderContents(user.path());

        TempFolder files;
        std::string target = files.file(kind == DocumentKind::Container ? "box.vef" : "picture.bmp");
        if (kind == DocumentKind::Carrier)
            writeFile(target, makeBitmap(24, 500, 400));
        StoreOutcome stored = protect({user.file("docs"), user.file("named-link")}, target, kind);
        ASSERT_EQ(stored.result, DocumentResult::OK);
        // The three files are docs/binary, docs/ten and named-link; the skipped link and the empty
        // folder are not counted.
        EXPECT_EQ(stored.payload.files, 3u);
        EXPECT_EQ(stored.payload.skipped, std::vector<std::string>{user.file("docs/outside")});
        EXPECT_EQ(folderContents(user.path()), before) << "the user's files are as they were";

        TempFolder out;
        std::string destination = out.file("new");
        // The destination `new` does not exist yet, and the restore creates it.
        RestoreOutcome restored = restore(target, destination);
        ASSERT_EQ(restored.result, DocumentResult::OK);
        EXPECT_EQ(restored.files, 3u);
        // docs/empty is missing from the expected tree, and named-link comes back as a plain file.
        std::map<std::string, std::string> expected{{"docs", "/"},
                                                    {"docs/binary", patternData(25001, 3)},
                                                    {"docs/ten", std::string(10000, 't')},
                                                    {"named-link", "a note"}};
        EXPECT_EQ(folderContents(destination), expected);
        struct stat st
        {
        };
        ASSERT_EQ(::stat((destination + "/docs/ten").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
        ASSERT_EQ(::stat((destination + "/docs/binary").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0222, 0u);
    }
}

// Hiding changes a picture's samples by ±1 unless told to replace their low bits; the review sees
// the write either way, and both carriers give the files back.
TEST(DirectOperations, HidingEmbedsByPlusMinusOneUnlessToldToReplace)
{
    const std::string cover = makeBitmap(24, 300, 200);
    for (Embedding embedding : {Embedding::Matching, Embedding::Replace}) {
        SCOPED_TRACE(embedding == Embedding::Matching ? "matching" : "replace");
        TempFolder user;
        writeFile(user.file("data"), patternData(20000, 5));
        TempFolder files;
        std::string target = files.file("picture.bmp");
        writeFile(target, cover);

        auto roots = RootsForSources({user.file("data")});
        ASSERT_FALSE(roots.isError());
        Components components;
        DetectabilityReview review;
        ProtectRequest request;
        EXPECT_EQ(request.embedding, Embedding::Matching) << "±1 unless told otherwise";
        request.roots = roots.value();
        request.kind = DocumentKind::Carrier;
        request.target = target;
        request.password = SecretString("direct password");
        request.embedding = embedding;
        // Passing a review makes ProtectFiles record its verdict, which names the embedding that
        // was used.
        request.review = &review;
        ASSERT_EQ(ProtectFiles(request, components.set, components.ui, {}).result, DocumentResult::OK);
        ASSERT_TRUE(review.Verdict().has_value());
        EXPECT_EQ(review.Verdict()->fill.embedding, embedding);

        const std::string written = readFile(target);
        // Both embeddings keep the picture's size.
        ASSERT_EQ(written.size(), cover.size());
        // beyondLowBit counts the bytes whose change reaches above bit 0. Replace only sets low
        // bits, so the count stays 0. With ±1, a sample of 4 stepped down to 3 goes from 100 to
        // 011 in binary, which counts.
        size_t beyondLowBit = 0;
        for (size_t at = 0; at < cover.size(); ++at)
            beyondLowBit += ((written[at] ^ cover[at]) & ~1) != 0;
        if (embedding == Embedding::Replace)
            EXPECT_EQ(beyondLowBit, 0u);
        else
            EXPECT_GT(beyondLowBit, 0u) << "steps down from an even value change more than the low bit";

        TempFolder out;
        ASSERT_EQ(restore(target, out.file("new")).result, DocumentResult::OK);
        EXPECT_EQ(readFile(out.file("new/data")), patternData(20000, 5));
    }
}

// An open that fails half-way (the second file's piece is damaged) leaves the destination as it
// was: the first file, already written (read-only) under a temporary name, is gone again, and so
// are the folders the open made.
TEST(DirectOperations, OpenFailingHalfWayLeavesTheDestinationAsItWas)
{
    TempFolder files;
    std::string first(15000, 'f');
    std::string damagedPiece = pieceOf("second file");
    damagedPiece[damagedPiece.size() - 2] ^= 0x55; // breaks the zlib checksum
    // The first record stores 15000 bytes as two pieces of 10000 and 5000 and is read-only. The
    // second declares 11 bytes, the length of "second file", but its piece is damaged.
    std::string payload = emptyTreeRecord()
        + fileRecord("made\\first", pieceOf(first.substr(0, 10000)) + pieceOf(first.substr(10000)), 15000,
                     platform::ATTRIBUTE_READ_ONLY)
        + fileRecord("kept\\second", damagedPiece, 11) + std::string(4, '\0');
    std::string container = files.file("damaged.vef");
    writeContainer(container, payload);

    TempFolder destination;
    // kept already exists and holds one of the user's files. The failed restore must remove only
    // what it made: the made folder and the first file go, while kept and kept/mine stay.
    ASSERT_EQ(::mkdir(destination.file("kept").c_str(), 0700), 0);
    writeFile(destination.file("kept/mine"), "the user's own file");
    auto before = folderContents(destination.path());

    RestoreOutcome restored = restore(container, destination.path());
    EXPECT_EQ(restored.result, DocumentResult::DAMAGED);
    EXPECT_EQ(folderContents(destination.path()), before);
}

// With a file in the way and no permission to replace it nothing is written at all; with it the
// file is replaced and the rest restored.
TEST(DirectOperations, ExistingFilesAreRefusedOrReplaced)
{
    TempFolder user;
    writeFile(user.file("a"), "new a");
    writeFile(user.file("b"), "new b");
    TempFolder files;
    std::string container = files.file("two.vef");
    ASSERT_EQ(protect({user.file("a"), user.file("b")}, container, DocumentKind::Container).result, DocumentResult::OK);

    TempFolder destination;
    writeFile(destination.file("b"), "old b");
    auto before = folderContents(destination.path());
    // Only b is in the way, yet the refusal writes nothing at all, not even a, and the problem's
    // code is EEXIST.
    RestoreOutcome refused = restore(container, destination.path());
    EXPECT_NE(refused.result, DocumentResult::OK);
    EXPECT_EQ(refused.problem.code, EEXIST);
    EXPECT_EQ(folderContents(destination.path()), before) << "nothing written";

    RestoreOutcome replaced = restore(container, destination.path(), ExistingFiles::Replace);
    ASSERT_EQ(replaced.result, DocumentResult::OK);
    EXPECT_EQ(folderContents(destination.path()), (std::map<std::string, std::string>{{"a", "new a"}, {"b", "new b"}}));

    // A wrong password is refused before any folder is made, so `other` never appears.
    RestoreOutcome wrong = restore(container, destination.file("other"), ExistingFiles::Refuse, "wrong password");
    EXPECT_EQ(wrong.result, DocumentResult::REFUSED);
    EXPECT_FALSE(platform::exists(destination.file("other")));
}

// A file that grows while encrypt reads it fails the store, and no container (or temporary
// file) is left; so does a file of 4 GiB or more, found before anything is written.
TEST(DirectOperations, GrowingOrHugeFilesLeaveNoContainer)
{
    TempFolder user;
    std::string growing = user.file("growing");
    writeFile(growing, patternData(30000));
    TempFolder files;
    int pumps = 0;
    // The third pump appends 5000 bytes while the file is being read. The store reports
    // NOT_ACCESSIBLE and names the file that changed.
    StoreOutcome grown = protect({growing}, files.file("grown.vef"), DocumentKind::Container, [&] {
        if (++pumps == 3) {
            std::string more = patternData(5000, 8);
            int fd = ::open(growing.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
            ::close(fd);
        }
    });
    EXPECT_EQ(grown.result, DocumentResult::NOT_ACCESSIBLE);
    EXPECT_EQ(grown.failedPath, growing);
    // files stays empty, so neither the container nor a temporary file beside it was left.
    EXPECT_TRUE(folderContents(files.path()).empty());

    std::string huge = user.file("huge");
    int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 0x100000000ll), 0); // sparse: 4 GiB, one more than fits
    ::close(fd);
    // growing now stays at 35000 bytes, so only huge can fail. Its size stops the store before
    // anything is written, and files is empty again.
    StoreOutcome tooLarge = protect({growing, huge}, files.file("huge.vef"), DocumentKind::Container);
    EXPECT_EQ(tooLarge.result, DocumentResult::FILE_TOO_LARGE);
    EXPECT_EQ(tooLarge.failedPath, huge);
    EXPECT_TRUE(folderContents(files.path()).empty());
}

TEST(DirectOperations, SourcesAreCheckedBeforeAnythingIsRead)
{
    TempFolder user;
    ASSERT_EQ(::mkdir(user.file("one").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(user.file("one/same").c_str(), 0700), 0);
    writeFile(user.file("same"), "x");
    struct Case
    {
        std::vector<std::string> sources;
        int code;
    };
    // Each list is rejected before anything is read: a missing source, two sources that would both
    // be stored as "same", a path ending in "..", and /dev/null.
    const Case cases[] = {
        {{user.file("missing")}, ENOENT},
        {{user.file("same"), user.file("one/same")}, EEXIST},
        {{user.file("one/..")}, EINVAL},
        {{"/dev/null"}, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources.front());
        auto roots = RootsForSources(c.sources);
        ASSERT_TRUE(roots.isError());
        EXPECT_EQ(roots.error().code, c.code);
    }
    // A trailing slash is accepted and stored as "one". Roots come back sorted by stored name,
    // whatever order the sources were given in.
    auto roots = RootsForSources({user.file("same"), user.path() + "/one/"});
    ASSERT_FALSE(roots.isError());
    ASSERT_EQ(roots.value().size(), 2u);
    EXPECT_EQ(roots.value()[0].storedName, "one") << "stored in name order, as a folder holds them";
    EXPECT_EQ(roots.value()[1].storedName, "same");
}

TEST(DirectOperations, TargetInsideAStoredFolderIsFound)
{
    TempFolder user;
    ASSERT_EQ(::mkdir(user.file("docs").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(user.file("docs/deeper").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(user.file("docsbeside").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(user.file("docs").c_str(), user.file("link").c_str()), 0);
    writeFile(user.file("file"), "x");
    auto roots = RootsForSources({user.file("docs"), user.file("file")});
    ASSERT_FALSE(roots.isError());
    // A target deeper inside docs is held by docs, and a path through `link` resolves to docs as
    // well.
    EXPECT_EQ(SourceHoldingTarget(roots.value(), user.file("docs/deeper/box.vef")), user.file("docs"));
    EXPECT_EQ(SourceHoldingTarget(roots.value(), user.file("link/box.vef")), user.file("docs"));
    // docsbeside starts with the same letters as docs but lies outside it. A file next to the
    // sources is held by no source. Both give an empty string.
    EXPECT_EQ(SourceHoldingTarget(roots.value(), user.file("docsbeside/box.vef")), "");
    EXPECT_EQ(SourceHoldingTarget(roots.value(), user.file("box.vef")), "");
}

// Files written by an earlier version, whose pieces zlib packed one at a time, still open.
TEST(DirectOperations, FilesOfAnEarlierVersionStillOpen)
{
    std::string repeated;
    // 1200 copies of ten digits make the 12000 bytes expected in inner/piece.
    for (int index = 0; index < 1200; ++index)
        repeated += "0123456789";
    const std::map<std::string, std::string> expected{{"earlier", "/"},
                                                      {"earlier/hello.txt", "Hello from an earlier version.\n"},
                                                      {"earlier/inner", "/"},
                                                      {"earlier/inner/empty", ""},
                                                      {"earlier/inner/piece", repeated}};
    for (const char* name : {"earlier.vef", "earlier.bmp"}) {
        SCOPED_TRACE(name);
        TempFolder out;
        // Fixtures under DEVADIRE_TEST_DATA, one .vef and one .bmp, open with their own password.
        // The empty file inner/empty comes back as an empty file.
        RestoreOutcome restored = restore(std::string(DEVADIRE_TEST_DATA) + "/document/" + name, out.path(),
                                          ExistingFiles::Refuse, "fixture password");
        ASSERT_EQ(restored.result, DocumentResult::OK);
        EXPECT_EQ(restored.protection, Protection::Unprotected); // written before the integrity record
        EXPECT_EQ(folderContents(out.path()), expected);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(out.file("earlier/hello.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1400000000);
    }
}
