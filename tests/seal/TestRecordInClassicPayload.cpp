#include "engine/Payload.h"
#include "seal/IntegrityRecord.h"

#include "tests/seal/FastKeyDeriver.h"
#include "tests/support/StringPayload.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace devadire {
namespace {

using test::StringSink;
using test::StringSource;

// A reader that knows nothing of the integrity record passes over it as an unknown record, so
// files saved with it stay readable by every version.
TEST(RecordInClassicPayload, ReadersThatDoNotKnowItSkipIt)
{
    test::TempFolder work;
    test::writeFile(work.file("notes.txt"), "the content of a stored file");
    CValueNode tree;
    StringSink sink;
    ASSERT_EQ(WritePayload(sink, tree, work.path()).status, PayloadStatus::Ok);
    std::string payload = sink.bytes;
    ASSERT_EQ(payload.substr(payload.size() - 4), std::string(4, '\0'));
    payload.resize(payload.size() - 4); // the end marker goes after the record

    const uint8_t header[6] = {0x58, 0x11, 0x00, 0x00, 0x00, 0x00}; // as the stream header would be read
    IntegritySigner signer;
    signer.Update(payload.data(), payload.size());
    auto record = signer.Finish("pw", {header, sizeof header}, KDF_MINIMUM, test::FastKeyDeriver);
    ASSERT_FALSE(record.isError());
    const std::string withRecord
        = payload + std::string(record.value().begin(), record.value().end()) + std::string(4, '\0');

    StringSource source(withRecord);
    CValueNode listedTree;
    std::vector<StoredFile> files;
    ASSERT_EQ(ListPayload(source, listedTree, files).status, PayloadStatus::Ok);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "notes.txt");
    EXPECT_EQ(source.Remaining(), 0u);

    IntegrityVerifier verifier;
    verifier.Update(withRecord.data(), withRecord.size());
    EXPECT_EQ(verifier.Verify("pw", {header, sizeof header}, test::FastKeyDeriver).value(), IntegrityVerdict::Intact);
}

} // namespace
} // namespace devadire
