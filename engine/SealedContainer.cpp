/*
 * Saves and loads sealed containers through the same payload writers and readers as the classic
 * format, wrapping a SealedWriter or SealedReader in payload sink and source adapters. A save runs
 * inside an atomic file write: RememberedKey derives the key once, the payload is written and the
 * stream finished, and with a read-back check the file is reopened from its start with the
 * remembered key before the write may commit. A load opens the reader, hands it to the payload
 * reader, and then lets the stream's own status decide whether the result may be used.
 */
#include "engine/SealedContainer.h"

#include "engine/ProtectedPayload.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "seal/SealedStream.h"

#include <algorithm>

namespace devadire {

namespace {

// Collects the sealed stream's writes so that a full disk is reported with its reason.
class ReportingFileSink final : public IByteSink
{
public:
    explicit ReportingFileSink(platform::File& file)
        : m_file(file)
    { }
    bool Write(const void* bytes, size_t count) override
    {
        auto written = m_file.write(bytes, count);
        // Only the first failure is kept, so a later write error cannot hide the reason the stream
        // first broke.
        if (written.isError() && m_error.message.empty())
            m_error = written.error();
        return !written.isError();
    }
    const Error& error() const { return m_error; }

private:
    platform::File& m_file;
    Error m_error;
};

// Runs a key derivation once and hands its key out again, so that the file just written is read
// back without a second slow derivation. The remembered key is wiped when this goes.
class RememberedKey
{
public:
    explicit RememberedKey(const KeyDeriver& derive)
        : m_derive(derive)
    { }

    KeyDeriver Deriving()
    {
        // The key is copied out only when derivation succeeded, and each call overwrites the known
        // flag, so a later failed derivation makes Remembered refuse.
        return [this](const std::string& password, const uint8_t* salt, const KdfParameters& parameters,
                      DerivedKey& key) -> ErrorOr<void> {
            auto derived = m_derive(password, salt, parameters, key);
            m_known = !derived.isError();
            if (m_known)
                std::copy(key.data(), key.data() + DerivedKey::size(), m_key.data());
            return derived;
        };
    }

    // Hands back the key of the last successful derivation whatever password, salt or parameters
    // it is called with. Both lambdas capture this object, so it must outlive them.
    KeyDeriver Remembered()
    {
        return [this](const std::string&, const uint8_t*, const KdfParameters&, DerivedKey& key) -> ErrorOr<void> {
            if (!m_known)
                return Error::withMessage("no key was derived for the write");
            std::copy(m_key.data(), m_key.data() + DerivedKey::size(), key.data());
            return {};
        };
    }

private:
    const KeyDeriver& m_derive;
    DerivedKey m_key;
    bool m_known = false;
};

// Opens the sealed file just written in `file` from its start and lets `readsBack` judge its payload.
bool readsBackAsWritten(platform::File& file, const std::string& password, const KeyDeriver& derive,
                        const ReadBackCheck& readsBack)
{
    auto length = file.length();
    // Writing left the position at the end, so the file is rewound before the reader sees it, and
    // the reader is given the full length.
    if (length.isError() || file.seek(0).isError())
        return false;
    FileByteSource bytes(file);
    SealedReader::Opened opened = SealedReader::Open(bytes, length.value(), password, derive);
    if (opened.status != SealedStatus::Ok)
        return false;
    SealedPayloadSource source(*opened.reader);
    return readsBack(source);
}

} // namespace

bool IsSealedContainerFile(const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return false;
    uint8_t start[SEALED_TEXT_SIZE] = {};
    size_t got = 0;
    // Loops because a read may return fewer bytes than asked. A file shorter than the clear text
    // stops at its end, and `got` tells the start check how many bytes are real.
    while (got < sizeof start) {
        auto read = file.value().read(start + got, sizeof start - got);
        if (read.isError() || read.value() == 0)
            break;
        got += read.value();
    }
    return IsSealedContainerStart(start, got);
}

PayloadOutcome SaveSealedContainer(const std::string& path, const std::string& password,
                                   const PayloadWriter& writePayload, const KdfParameters& parameters,
                                   const KeyDeriver& derive, const ReadBackCheck& readsBack)
{
    PayloadOutcome outcome;
    RememberedKey key(derive);
    auto saved = platform::writeFileAtomically(path, [&](platform::File& file) -> ErrorOr<void> {
        ReportingFileSink bytes(file);
        auto writer = SealedWriter::Create(bytes, password, parameters, key.Deriving());
        if (writer.isError())
            return writer.error();
        SealedPayloadSink sink(*writer.value());
        // `outcome` is captured by reference, so the payload writer's own status survives.
        // Returning an error here aborts the atomic write and leaves `path` as it was.
        outcome = writePayload(sink);
        if (outcome.status != PayloadStatus::Ok)
            return Error::withMessage(outcome.detail);
        auto finished = writer.value()->Finish();
        // Prefers the file error the sink recorded, such as a full disk, over the stream's own
        // failure.
        if (finished.isError())
            return bytes.error().message.empty() ? finished.error() : bytes.error();
        if (readsBack && !readsBackAsWritten(file, password, key.Remembered(), readsBack)) {
            outcome.status = PayloadStatus::NotReadBack;
            outcome.detail = path;
            return Error::withMessage("the file written does not read back as written");
        }
        return {};
    });
    // Only an outcome that still reports Ok is rewritten, so a payload failure or NotReadBack
    // keeps its own status. This covers a writer that could not be created, a failed finish and a
    // failed commit.
    if (saved.isError() && outcome.status == PayloadStatus::Ok) {
        outcome.status = PayloadStatus::WriteFailed;
        outcome.detail = saved.error().message;
    }
    return outcome;
}

SealedLoadOutcome LoadSealedContainer(const std::string& path, const std::string& password,
                                      const PayloadReader& readPayload, const KeyDeriver& derive)
{
    SealedLoadOutcome result;
    auto file = platform::File::open(path, platform::FileMode::Read, platform::FollowLinks::Yes);
    if (file.isError())
        return {SealedLoadStatus::Unreadable, {}, file.error().message};
    auto length = file.value().length();
    if (length.isError())
        return {SealedLoadStatus::Unreadable, {}, length.error().message};

    FileByteSource bytes(file.value());
    SealedReader::Opened opened = SealedReader::Open(bytes, length.value(), password, derive);
    switch (opened.status) {
    case SealedStatus::Ok:
        break;
    case SealedStatus::NotSealed:
    case SealedStatus::Unsupported:
        return {SealedLoadStatus::Unsupported, {}, opened.detail};
    case SealedStatus::ReadFailed:
    case SealedStatus::KeyDerivationFailed:
        return {SealedLoadStatus::Unreadable, {}, opened.detail};
    case SealedStatus::WrongPasswordOrChanged:
    case SealedStatus::Truncated:
        return {SealedLoadStatus::WrongPasswordOrChanged, {}, opened.detail};
    }

    SealedPayloadSource source(*opened.reader);
    result.payload = readPayload(source);
    const SealedStatus stream
        = result.payload.status == PayloadStatus::Ok ? opened.reader->Finish() : opened.reader->Status();
    // The stream's status outranks the payload's: a payload failure is reported as PayloadFailed
    // only when every byte was authentic.
    if (stream == SealedStatus::ReadFailed)
        result.status = SealedLoadStatus::Unreadable;
    else if (stream != SealedStatus::Ok)
        result.status = SealedLoadStatus::WrongPasswordOrChanged;
    else if (result.payload.status != PayloadStatus::Ok)
        result.status = SealedLoadStatus::PayloadFailed;
    return result;
}

} // namespace devadire
