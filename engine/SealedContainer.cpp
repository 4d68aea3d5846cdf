#include "engine/SealedContainer.h"

#include "engine/ProtectedPayload.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "seal/SealedStream.h"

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
        if (written.isError() && m_error.message.empty())
            m_error = written.error();
        return !written.isError();
    }
    const Error& error() const { return m_error; }

private:
    platform::File& m_file;
    Error m_error;
};

} // namespace

bool IsSealedContainerFile(const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return false;
    uint8_t start[SEALED_TEXT_SIZE] = {};
    size_t got = 0;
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
                                   const KeyDeriver& derive)
{
    PayloadOutcome outcome;
    auto saved = platform::writeFileAtomically(path, [&](platform::File& file) -> ErrorOr<void> {
        ReportingFileSink bytes(file);
        auto writer = SealedWriter::Create(bytes, password, parameters, derive);
        if (writer.isError())
            return writer.error();
        SealedPayloadSink sink(*writer.value());
        outcome = writePayload(sink);
        if (outcome.status != PayloadStatus::Ok)
            return Error::withMessage(outcome.detail);
        auto finished = writer.value()->Finish();
        if (finished.isError())
            return bytes.error().message.empty() ? finished.error() : bytes.error();
        return {};
    });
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
    if (stream == SealedStatus::ReadFailed)
        result.status = SealedLoadStatus::Unreadable;
    else if (stream != SealedStatus::Ok)
        result.status = SealedLoadStatus::WrongPasswordOrChanged;
    else if (result.payload.status != PayloadStatus::Ok)
        result.status = SealedLoadStatus::PayloadFailed;
    return result;
}

} // namespace devadire
