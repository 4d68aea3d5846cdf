#include "document/PayloadTransfer.h"

#include "engine/CCryptedCarrier.h"
#include "engine/DocumentResult.h"
#include "platform/FileLock.h"
#include "seal/IntegrityRecord.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/engine/CarrierTestHelpers.h"
#include "tests/support/CarrierMaker.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace devadire;
using namespace devadire::test;

namespace {

// The target as it is written by the engine when the payload's length is given up front.
std::string writtenWithKnownLength(const std::string& path, const std::string& password, const std::string& payload)
{
    CCryptedCarrier carrier;
    EXPECT_TRUE(carrier.Open(path, OpenMode::Write, {}, password, static_cast<int64_t>(payload.size()), true));
    EXPECT_TRUE(carrier.Write(payload.data(), payload.size()));
    EXPECT_TRUE(carrier.Close());
    return readFile(path);
}

// Writes an empty payload but claims a file record: what it wrote cannot read back as claimed.
PayloadOutcome claimsAFileItNeverWrote(IPayloadSink& sink)
{
    CValueNode tree;
    TempFolder empty;
    PayloadOutcome written = WritePayload(sink, tree, empty.path());
    written.files = 1;
    return written;
}

constexpr const char* OLD_CONTENT = "the old container";

// A container save in `format` over an old file at `target`.
StoreRequest saveOverOldFile(const std::string& target, ProtectionFormat format)
{
    writeFile(target, OLD_CONTENT);
    StoreRequest request;
    request.target = target;
    request.password = SecretString("pw");
    request.format = format;
    return request;
}

} // namespace

// One pass (the container's length set in place at the end, the carrier's payload held in memory)
// gives exactly the bytes that the engine writes when it is told the length first.
TEST(SinglePass, TargetIsByteIdenticalToOneWrittenWithTheKnownLength)
{
    struct Case
    {
        const char* name;
        std::string carrier; // empty: a container
        size_t fileSize; // 0: no file, only the tree
    };
    const Case cases[] = {
        {"box.vef", "", 0},
        {"box.vef", "", 4090}, // the payload ends inside the first 4096-byte transfer
        {"box.vef", "", 250000},
        {"picture.bmp", makeBitmap(24, 300, 200), 20000},
        {"sound.wav", makeWav(16, 2, 1200000), 30001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.fileSize));
        TempFolder files;
        TempFolder source;
        if (c.fileSize > 0) {
            ASSERT_EQ(::mkdir(source.file("inner").c_str(), 0700), 0);
            writeFile(source.file("inner/data"), patternData(c.fileSize, 9));
            writeFile(source.file("text"), std::string(c.fileSize, 'q'));
        }
        StringSink expected;
        CValueNode tree;
        ASSERT_EQ(WritePayload(expected, tree, source.path()).status, PayloadStatus::Ok);

        std::string known = files.file(std::string("known-") + c.name);
        std::string single = files.file(c.name);
        if (!c.carrier.empty()) {
            writeFile(known, c.carrier);
            writeFile(single, c.carrier);
        }

        Components components;
        StoreRequest request;
        request.kind = c.carrier.empty() ? DocumentKind::Container : DocumentKind::Carrier;
        request.target = single;
        request.password = SecretString("same password");
        request.embedding = Embedding::Replace; // ±1 picks its directions at random
        StoreOutcome outcome
            = StorePayload(request, [&](IPayloadSink& sink) { return WritePayload(sink, tree, source.path()); },
                           components.set, components.ui, {});
        ASSERT_EQ(outcome.result, DocumentResult::OK);
        // A save puts the integrity record (random salt) in front of the end marker.
        std::string stored = readStream(single, "same password").value_or("");
        const size_t end = expected.bytes.size() - 4;
        ASSERT_EQ(stored.size(), expected.bytes.size() + INTEGRITY_RECORD_SIZE);
        EXPECT_TRUE(stored.compare(0, end, expected.bytes, 0, end) == 0);
        EXPECT_EQ(stored.substr(stored.size() - 4), std::string(4, '\0'));
        EXPECT_EQ(outcome.length, stored.size());
        std::string knownBytes = writtenWithKnownLength(known, "same password", stored);
        EXPECT_TRUE(readFile(single) == knownBytes) << "the single pass wrote other bytes";
    }
}

// A container's payload that fails part-way leaves no container and no temporary file.
TEST(SinglePass, FailedContainerPayloadLeavesNothing)
{
    TempFolder files;
    Components components;
    StoreRequest request;
    request.target = files.file("never.vef");
    request.password = SecretString("pw");
    StoreOutcome outcome = StorePayload(request,
                                        [](IPayloadSink& sink) {
                                            std::string half(50000, 'h');
                                            EXPECT_TRUE(sink.Write(half.data(), half.size()));
                                            PayloadOutcome failed;
                                            failed.status = PayloadStatus::SourceUnreadable;
                                            failed.detail = "a file that changed";
                                            return failed;
                                        },
                                        components.set, components.ui, {});
    EXPECT_EQ(outcome.result, DocumentResult::NOT_ACCESSIBLE);
    EXPECT_EQ(outcome.failedPath, "a file that changed");
    EXPECT_TRUE(folderContents(files.path()).empty());
}

// The memory that holds a carrier's payload is bounded by the carrier: a payload too large for it
// stops being compressed, and the engine refuses the carrier with its own message.
TEST(SinglePass, CarrierTooSmallStopsThePayloadAndTheEngineSaysWhy)
{
    TempFolder files;
    std::string picture = files.file("small.bmp");
    std::string original = makeBitmap(24, 16, 16);
    writeFile(picture, original);
    Components components;
    Recorder recorder;
    StoreRequest request;
    request.kind = DocumentKind::Carrier;
    request.target = picture;
    request.password = SecretString("pw");
    uint64_t offered = 0;
    StoreOutcome outcome = StorePayload(
        request,
        [&](IPayloadSink& sink) {
            std::string piece(1000, 'p');
            PayloadOutcome result;
            while (offered < 10'000'000) {
                if (!sink.Write(piece.data(), piece.size())) {
                    result.status = PayloadStatus::WriteFailed;
                    break;
                }
                offered += piece.size();
            }
            return result;
        },
        components.set, components.ui, recorder.callback());
    EXPECT_EQ(outcome.result, DocumentResult::REFUSED);
    EXPECT_EQ(recorder.messages(), std::vector<int64_t>{EngineMessageCode::CARRIER_TOO_SMALL});
    EXPECT_LT(offered, 2000u) << "the payload was not stopped at the carrier's capacity";
    EXPECT_EQ(readFile(picture), original);
}

// An 8-bit bitmap holds more once it is converted to 24 bits, which the engine offers while it
// writes: a payload that fits only the converted picture is not stopped at the smaller size.
TEST(SinglePass, CarrierBoundLeavesRoomForAConversion)
{
    TempFolder files;
    std::string picture = files.file("plasma.bmp");
    writeFile(picture, readFile(std::string(DEVADIRE_TEST_DATA) + "/engine/plasma_8bit.bmp"));
    int64_t unconverted = EngineCarrierCapacity(picture);
    ASSERT_GT(unconverted, 0);
    std::string payload = patternData(static_cast<size_t>(unconverted) + 40, 5);
    Components components;
    Recorder recorder;
    recorder.answers.push_back(ANSWER_YES);
    StoreRequest request;
    request.kind = DocumentKind::Carrier;
    request.target = picture;
    request.password = SecretString("pw");
    StoreOutcome outcome = StorePayload(
        request,
        [&](IPayloadSink& sink) {
            PayloadOutcome result;
            if (!sink.Write(payload.data(), payload.size()))
                result.status = PayloadStatus::WriteFailed;
            return result;
        },
        components.set, components.ui, recorder.callback());
    ASSERT_EQ(outcome.result, DocumentResult::OK);
    EXPECT_EQ(readStream(picture, "pw"), payload);
}

// A store whose file does not read back as what was written is never reported as done.
TEST(SinglePass, FileThatDoesNotReadBackIsReported)
{
    TempFolder files;
    Components components;
    StoreRequest request;
    request.target = files.file("claimed.vef");
    request.password = SecretString("pw");
    StoreOutcome outcome = StorePayload(request, claimsAFileItNeverWrote, components.set, components.ui, {});
    EXPECT_EQ(outcome.result, DocumentResult::NOT_READ_BACK);
    EXPECT_EQ(outcome.failedPath, request.target);
}

// A container whose bytes on disk are not the ones written is never reported as done, whether its
// records are read back too (a small one) or only its bytes compared (a large one). Here another
// program changes one byte between the write and the read-back.
TEST(SinglePass, ContainerChangedOnDiskAfterTheWriteIsReported)
{
    for (size_t size : {size_t{3000}, size_t{5 * 1024 * 1024}}) {
        SCOPED_TRACE(size);
        TempFolder files;
        TempFolder source;
        writeFile(source.file("data"), patternData(size, 5));
        Components components;
        StoreRequest request;
        request.target = files.file("changed.vef");
        request.password = SecretString("pw");
        CValueNode tree;
        auto produce = [&](IPayloadSink& sink) { return WritePayload(sink, tree, source.path()); };

        StoreOutcome intact = StorePayload(request, produce, components.set, components.ui, {});
        EXPECT_EQ(intact.result, DocumentResult::OK);

        const std::string target = request.target;
        auto changeOneByte = [&](const EngineNotice& notice) {
            if (notice.kind == EngineKind::OPERATION_END) {
                std::string bytes = readFile(target);
                bytes[bytes.size() - 2] ^= 0x20;
                writeFile(target, bytes);
            }
            return 1;
        };
        StoreOutcome changed = StorePayload(request, produce, components.set, components.ui, changeOneByte);
        EXPECT_EQ(changed.result, DocumentResult::NOT_READ_BACK);
    }
}

// A sealed save takes the same lock as a classic one: while another writer holds the target, the
// save gives up and the old file stays.
TEST(SinglePass, SealedSaveLeavesALockedTargetAlone)
{
    TempFolder files;
    std::string target = files.file("held.vef");
    StoreRequest request = saveOverOldFile(target, ProtectionFormat::Sealed);
    auto held = platform::ExclusiveFileLock::acquire(target);
    ASSERT_FALSE(held.isError());

    Components components;
    bool produced = false;
    StoreOutcome outcome = StorePayload(request,
                                        [&](IPayloadSink& sink) {
                                            produced = true;
                                            CValueNode tree;
                                            TempFolder empty;
                                            return WritePayload(sink, tree, empty.path());
                                        },
                                        components.set, components.ui, {});
    EXPECT_EQ(outcome.result, DocumentResult::TARGET_BUSY);
    EXPECT_EQ(outcome.failedPath, target);
    EXPECT_FALSE(outcome.problem.empty());
    EXPECT_FALSE(produced) << "the payload was written although the target is held";
    EXPECT_TRUE(readFile(target) == OLD_CONTENT) << "the old file was replaced";
}

// A sealed file is read back before it replaces the target: one that does not read back as
// written is reported, and the old file and the folder stay as they were.
TEST(SinglePass, SealedFileThatDoesNotReadBackLeavesTheOldOne)
{
    TempFolder files;
    std::string target = files.file("claimed.vef");
    StoreRequest request = saveOverOldFile(target, ProtectionFormat::Sealed);
    Components components;
    StoreOutcome outcome = StorePayload(request, claimsAFileItNeverWrote, components.set, components.ui, {});
    EXPECT_EQ(outcome.result, DocumentResult::NOT_READ_BACK);
    EXPECT_EQ(outcome.failedPath, target);
    EXPECT_TRUE(readFile(target) == OLD_CONTENT) << "the old file was replaced";
    EXPECT_EQ(folderContents(files.path()).size(), 1u) << "a temporary file was left beside the target";
}

// A save cancelled part-way stops at the next piece in either format: the old file stays and
// nothing is left beside it.
TEST(SinglePass, CancelledSaveLeavesTheOldFile)
{
    for (ProtectionFormat format : {ProtectionFormat::Classic, ProtectionFormat::Sealed}) {
        SCOPED_TRACE(format == ProtectionFormat::Sealed ? "sealed" : "classic");
        TempFolder files;
        TempFolder source;
        writeFile(source.file("big"), patternData(300000, 3));
        std::string target = files.file("kept.vef");
        StoreRequest request = saveOverOldFile(target, format);
        Components components;
        int asked = 0;
        request.cancelled = [&] { return ++asked > 2; };
        CValueNode tree;
        StoreOutcome outcome
            = StorePayload(request, [&](IPayloadSink& sink) { return WritePayload(sink, tree, source.path()); },
                           components.set, components.ui, {});
        EXPECT_NE(outcome.result, DocumentResult::OK);
        EXPECT_GT(asked, 2) << "the save was not asked whether to go on";
        EXPECT_TRUE(readFile(target) == OLD_CONTENT) << "the old file was replaced";
        EXPECT_EQ(folderContents(files.path()).size(), 1u) << "a temporary file was left beside the target";
    }
}
