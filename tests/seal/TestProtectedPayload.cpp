/*
 * Tests containers written through CCryptedCarrier, with or without the integrity record, and read
 * back through ReadProtectedPayload. CarrierSink and CarrierSource adapt the carrier to the
 * payload sink and source interfaces. SaveProtected runs the signed writer twice: first into a
 * CountingSink to get the length Open needs, then into the carrier. ListProtected maps each read
 * status and protection level onto the local Outcome, so tests compare a single value. The tests
 * flip bits in saved files, omit the record, and check that sealed containers are recognized by
 * their contents.
 */
#include "document/ProtectedRead.h"
#include "engine/CCryptedCarrier.h"
#include "engine/ProtectedPayload.h"

#include "tests/seal/FastKeyDeriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace devadire {
namespace {

constexpr const char* PASSWORD = "pw";

class CarrierSink final : public IPayloadSink
{
public:
    explicit CarrierSink(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    bool Write(const void* bytes, size_t count) override { return m_carrier.Write(bytes, count); }

private:
    CCryptedCarrier& m_carrier;
};

class CarrierSource final : public IPayloadSource
{
public:
    explicit CarrierSource(CCryptedCarrier& carrier)
        : m_carrier(carrier)
    { }
    bool Read(void* bytes, size_t count) override
    {
        // Checking Remaining first refuses a read past the end before any bytes are taken from the
        // carrier, and a read that returns fewer bytes than asked also fails.
        return count <= m_carrier.Remaining() && m_carrier.Read(bytes, count) == count;
    }
    uint64_t Remaining() const override { return m_carrier.Remaining(); }

private:
    CCryptedCarrier& m_carrier;
};

// Saves the work folder into a container with the integrity record, as a save does.
void SaveProtected(const std::string& container, const std::string& workFolder)
{
    CValueNode tree;
    // The writer is a function, so it can run once per sink, and both runs use the same tree and
    // work folder.
    PayloadWriter signedPayload
        = WithIntegrityRecord([&](IPayloadSink& sink) { return WritePayload(sink, tree, workFolder); }, PASSWORD,
                              KDF_MINIMUM, test::FastKeyDeriver);
    CountingSink counting;
    ASSERT_EQ(signedPayload(counting).status, PayloadStatus::Ok);

    CCryptedCarrier carrier;
    // The length from the counting pass goes to Open, so the second pass must write exactly that
    // many bytes.
    ASSERT_TRUE(carrier.Open(container, OpenMode::Write, {}, PASSWORD, counting.Count(), true));
    CarrierSink sink(carrier);
    ASSERT_EQ(signedPayload(sink).status, PayloadStatus::Ok);
    ASSERT_TRUE(carrier.Close());
}

// Listed, Sealed and Unprotected are successful reads at different protection levels; the other
// outcomes are failures.
enum class Outcome { Listed, Unprotected, Refused, Damaged, Changed, WrongPasswordOrChanged, Sealed };

// Lists a protected file as a listing does, and says what came of it.
Outcome ListProtected(const std::string& path, std::vector<StoredFile>& files, const std::string& password = PASSWORD)
{
    files.clear();
    ProtectedReadOptions options;
    // This must be the deriver SaveProtected signed with, or every listing would fail
    // verification.
    options.derive = test::FastKeyDeriver;
    ProtectedReadOutcome outcome = ReadProtectedPayload(
        path, password,
        [&](IPayloadSource& source) {
            CValueNode tree;
            return ListPayload(source, tree, files);
        },
        options);
    switch (outcome.status) {
    case ProtectedReadStatus::Ok:
        // An Ok read whose protection is neither Intact nor Sealed counts as Unprotected.
        return outcome.protection == Protection::Intact ? Outcome::Listed
            : outcome.protection == Protection::Sealed  ? Outcome::Sealed
                                                        : Outcome::Unprotected;
    case ProtectedReadStatus::Refused:
        return Outcome::Refused;
    case ProtectedReadStatus::Changed:
        return Outcome::Changed;
    case ProtectedReadStatus::WrongPasswordOrChanged:
        return Outcome::WrongPasswordOrChanged;
    // Every other status, including any not named here, maps to Damaged.
    default:
        return Outcome::Damaged;
    }
}

TEST(ProtectedPayload, EverySingleBitFlipOfAContainerIsRefused)
{
    test::TempFolder folder;
    const std::string work = folder.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    test::writeFile(work + "/a.txt", "tamper");
    const std::string container = folder.file("small.vef");
    SaveProtected(container, work);

    const std::string original = test::readFile(container);
    std::vector<StoredFile> files;
    // The unchanged file must list cleanly first, so that each later failure can be put down to
    // the flipped bit.
    ASSERT_EQ(ListProtected(container, files), Outcome::Listed);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "a.txt");

    // From offset 25: the stream header (check byte, version, length), the tree record, the file
    // record's name, times and piece, the integrity record and the end marker.
    const std::string changedFile = folder.file("changed.vef");
    for (size_t bit = CONTAINER_TEXT_SIZE * 8; bit < original.size() * 8; ++bit) {
        const size_t offset = bit / 8;
        std::string changed = original;
        // Flips bit bit % 8 of byte bit / 8 in a fresh copy each time, so exactly one bit differs
        // from the saved file.
        changed[offset] = static_cast<char>(changed[offset] ^ (1 << (bit % 8)));
        test::writeFile(changedFile, changed);
        const Outcome outcome = ListProtected(changedFile, files);
        SCOPED_TRACE("offset " + std::to_string(offset) + " bit " + std::to_string(bit % 8));
        if (offset < CONTAINER_TEXT_SIZE + STREAM_HEADER_SIZE) {
            // The stream header: the engine itself refuses most (a wrong check byte reads as a
            // wrong password, a version above 17 as a newer format, a length beyond the file as a
            // short file); whatever passes it is caught by the record.
            EXPECT_TRUE(outcome == Outcome::Refused || outcome == Outcome::Damaged || outcome == Outcome::Changed);
        } else {
            // Past the stream header, every flip must be reported as Changed by the record, not
            // merely as damage.
            EXPECT_EQ(outcome, Outcome::Changed);
        }
    }
}

TEST(ProtectedPayload, AContainerWithoutTheRecordListsAsUnprotected)
{
    test::TempFolder folder;
    const std::string work = folder.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    test::writeFile(work + "/a.txt", "classic");
    const std::string container = folder.file("classic.vef");
    CValueNode tree;
    CountingSink counting;
    // The same writer without WithIntegrityRecord, counted first and then written, produces a file
    // with no record.
    ASSERT_EQ(WritePayload(counting, tree, work).status, PayloadStatus::Ok);
    {
        CCryptedCarrier carrier;
        ASSERT_TRUE(carrier.Open(container, OpenMode::Write, {}, PASSWORD, counting.Count(), true));
        CarrierSink sink(carrier);
        ASSERT_EQ(WritePayload(sink, tree, work).status, PayloadStatus::Ok);
        ASSERT_TRUE(carrier.Close());
    }
    std::vector<StoredFile> files;
    // A file without the record still lists its file; only the protection level differs.
    EXPECT_EQ(ListProtected(container, files), Outcome::Unprotected);
    EXPECT_EQ(files.size(), 1u);
}

TEST(ProtectedPayload, BytesWithoutAnEndMarkerPassUnsigned)
{
    CountingSink counting;
    SigningPayloadSink signing(counting);
    ASSERT_TRUE(signing.Write("\x01\x00\x00\x00\x02", 5));
    // Five bytes with no end marker give the sink nothing to sign after: Finish succeeds and adds
    // no bytes, so both counts stay at 5.
    EXPECT_FALSE(signing.Finish(PASSWORD, KDF_MINIMUM, test::FastKeyDeriver).isError());
    EXPECT_EQ(counting.Count(), 5u);
    EXPECT_EQ(signing.Written(), 5u);
}

TEST(ProtectedPayload, SealedContainersAreFoundByTheirStartWhateverTheirName)
{
    test::TempFolder folder;
    const std::string work = folder.file("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    test::writeFile(work + "/b.bin", std::string(30000, 'x'));
    // The .dat name shows that detection does not depend on the file's extension.
    const std::string path = folder.file("sealed.dat");
    CValueNode tree;
    ASSERT_EQ(SaveSealedContainer(
                  path, PASSWORD, [&](IPayloadSink& sink) { return WritePayload(sink, tree, work); }, KDF_MINIMUM,
                  test::FastKeyDeriver)
                  .status,
              PayloadStatus::Ok);

    std::vector<StoredFile> files;
    ASSERT_EQ(ListProtected(path, files), Outcome::Sealed);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size, 30000u);
    // For a sealed container, a wrong password produces the same outcome as changed bytes.
    EXPECT_EQ(ListProtected(path, files, "wrong"), Outcome::WrongPasswordOrChanged);

    // A classic container refuses a wrong password through the engine, as ever.
    const std::string classic = folder.file("classic.vef");
    SaveProtected(classic, work);
    // A classic container answers the same wrong password with Refused rather than
    // WrongPasswordOrChanged.
    EXPECT_EQ(ListProtected(classic, files, "wrong"), Outcome::Refused);
}

} // namespace
} // namespace devadire
