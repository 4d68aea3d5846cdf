/*
 * Tests sealed containers end to end. It covers saving a work folder and loading it into another
 * folder, and refusing a wrong password or a truncated file. It also covers keeping the old file
 * when a save fails, and the read-back check that runs before the target is replaced. The fixture
 * creates a work folder holding a short text file and a 150000-byte incompressible file in a
 * subfolder. It hands out Writer and Reader functions that capture it, and reads counts how often
 * the reader was actually entered.
 */
#include "engine/SealedContainer.h"

#include "platform/FileSystem.h"
#include "tests/seal/FastKeyDeriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace devadire {
namespace {

// 150000 bytes that zlib cannot shrink, so that the payload spans three chunks.
std::string Incompressible()
{
    std::string bytes(150000, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        // A 32-bit linear congruential step whose top byte becomes each output byte; the fixed
        // seed makes every call return the same content, so written and restored files can be
        // compared.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

struct SealedContainerTest : ::testing::Test
{
    // The constructor body runs after the members are initialized in declaration order, folder
    // first, so work and restored already name paths inside it.
    SealedContainerTest()
    {
        ::mkdir(work.c_str(), 0700);
        ::mkdir(restored.c_str(), 0700);
        test::writeFile(work + "/letter.txt", "dear reader");
        ::mkdir((work + "/sub").c_str(), 0700);
        test::writeFile(work + "/sub/big.bin", Incompressible());
    }

    PayloadWriter Writer()
    {
        // Captures this, so the writer sees the fixture's tree and work folder as they are when it
        // is called.
        return [this](IPayloadSink& sink) { return WritePayload(sink, tree, work); };
    }
    PayloadReader Reader()
    {
        return [this](IPayloadSource& source) {
            // The count is raised before reading, so any call that reaches the reader is counted
            // even if the read fails.
            ++reads;
            CValueNode loaded;
            return ReadPayload(source, loaded, restored);
        };
    }

    // Declared before the paths below, which are initialized from it.
    test::TempFolder folder;
    const std::string work = folder.file("work");
    const std::string restored = folder.file("restored");
    const std::string target = folder.file("sealed.vef");
    CValueNode tree;
    int reads = 0;
};

TEST_F(SealedContainerTest, RoundTripsTheWorkFolder)
{
    // No deriver is given, so save and load both use the default one.
    ASSERT_EQ(SaveSealedContainer(target, "pw", Writer(), KDF_MINIMUM).status, PayloadStatus::Ok);
    EXPECT_TRUE(IsSealedContainerFile(target));

    SealedLoadOutcome loaded = LoadSealedContainer(target, "pw", Reader());
    ASSERT_EQ(loaded.status, SealedLoadStatus::Ok) << loaded.detail;
    EXPECT_EQ(test::readFile(restored + "/letter.txt"), "dear reader");
    EXPECT_EQ(test::readFile(restored + "/sub/big.bin"), Incompressible());
}

TEST_F(SealedContainerTest, AWrongPasswordNeverReachesThePayloadReader)
{
    // Saved with the fast deriver, so every load of this file must pass the same deriver.
    ASSERT_EQ(SaveSealedContainer(target, "pw", Writer(), KDF_MINIMUM, test::FastKeyDeriver).status, PayloadStatus::Ok);
    EXPECT_EQ(LoadSealedContainer(target, "Pw", Reader(), test::FastKeyDeriver).status,
              SealedLoadStatus::WrongPasswordOrChanged);
    // A wrong password never reached the payload reader.
    EXPECT_EQ(reads, 0);

    // A file cut after the first chunk: the reader got authentic bytes, but the load fails as a whole.
    std::string bytes = test::readFile(target);
    // The truncated file must fail with the same status as a wrong password.
    test::writeFile(target, bytes.substr(0, 77 + 65536 + 17));
    EXPECT_EQ(LoadSealedContainer(target, "pw", Reader(), test::FastKeyDeriver).status,
              SealedLoadStatus::WrongPasswordOrChanged);
}

TEST_F(SealedContainerTest, AFailedSaveLeavesTheOldFile)
{
    test::writeFile(target, "the old file");
    // Writes a few bytes and then reports failure, so the save has partial output to discard.
    PayloadWriter failing = [](IPayloadSink& sink) {
        PayloadOutcome outcome;
        (void)sink.Write("partial", 7);
        outcome.status = PayloadStatus::SourceUnreadable;
        outcome.detail = "letter.txt";
        return outcome;
    };
    EXPECT_EQ(SaveSealedContainer(target, "pw", failing, KDF_MINIMUM, test::FastKeyDeriver).status,
              PayloadStatus::SourceUnreadable);
    EXPECT_EQ(test::readFile(target), "the old file");
    auto entries = platform::folderEntries(folder.path(), platform::FollowLinks::No);
    ASSERT_FALSE(entries.isError());
    EXPECT_EQ(entries.value().size(), 3u); // work, restored, the target: no temporary file left
    EXPECT_FALSE(IsSealedContainerFile(target));
    // A missing file is reported as not sealed rather than as an error.
    EXPECT_FALSE(IsSealedContainerFile(folder.file("missing.vef")));
}

// The read-back sees the file as it was written, before it replaces the old one, and costs no
// second key derivation.
TEST_F(SealedContainerTest, TheFinishedFileIsReadBackWithTheKeyOfTheWrite)
{
    int derivations = 0;
    // Wraps the fast deriver to count how many times a key is derived.
    KeyDeriver counting
        = [&](const std::string& password, const uint8_t* salt, const KdfParameters& parameters, DerivedKey& key) {
              ++derivations;
              return test::FastKeyDeriver(password, salt, parameters, key);
          };
    std::vector<StoredFile> listed;
    std::string targetDuringReadBack;
    ReadBackCheck lists = [&](IPayloadSource& source) {
        // Reads the target while the check runs, which shows whether it has been replaced yet.
        targetDuringReadBack = test::readFile(target);
        CValueNode loaded;
        return ListPayload(source, loaded, listed).status == PayloadStatus::Ok;
    };
    test::writeFile(target, "the old file");
    ASSERT_EQ(SaveSealedContainer(target, "pw", Writer(), KDF_MINIMUM, counting, lists).status, PayloadStatus::Ok);
    // Save and read-back share a single derived key.
    EXPECT_EQ(derivations, 1);
    // The read-back listing holds two entries.
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(targetDuringReadBack, "the old file");
    EXPECT_EQ(LoadSealedContainer(target, "pw", Reader(), test::FastKeyDeriver).status, SealedLoadStatus::Ok);

    // A file the check refuses never replaces the target.
    const std::string written = test::readFile(target);
    ReadBackCheck refuses = [](IPayloadSource&) { return false; };
    PayloadOutcome refused = SaveSealedContainer(target, "pw", Writer(), KDF_MINIMUM, counting, refuses);
    // The refusal comes back as NotReadBack naming the target, and the file from the earlier save
    // stays byte for byte.
    EXPECT_EQ(refused.status, PayloadStatus::NotReadBack);
    EXPECT_EQ(refused.detail, target);
    EXPECT_TRUE(test::readFile(target) == written);
}

} // namespace
} // namespace devadire
