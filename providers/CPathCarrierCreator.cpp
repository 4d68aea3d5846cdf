#include "providers/CPathCarrierCreator.h"

#include "engine/CCryptedCarrier.h"
#include "engine/DetectabilityCheck.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/TerminalText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace devadire {

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::optional<CarrierKind> kindByName(const std::string& path)
{
    const std::string name = lowered(platform::fileName(path));
    if (endsWith(name, ".wav"))
        return CarrierKind::Wave;
    if (endsWith(name, ".bmp") || endsWith(name, ".dib"))
        return CarrierKind::Bitmap;
    return std::nullopt;
}

} // namespace

CPathCarrierCreator::CPathCarrierCreator(CarrierChoiceOptions options, ErrorReporter reporter)
    : m_options(std::move(options))
    , m_reporter(std::move(reporter))
{
    if (!m_reporter)
        m_reporter = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
}

int32_t CPathCarrierCreator::Fail(const std::string& message)
{
    m_reporter(message);
    return CHOICE_FAILED;
}

namespace {

// Why `path` cannot be a container or carrier, or nothing when it is a regular file (or missing).
std::optional<std::string> notAFileReason(const std::string& path)
{
    auto status = platform::entryStatus(path, platform::FollowLinks::Yes);
    if (status.isError())
        return status.error().message;
    const std::string shown = platform::EscapeForTerminal(path);
    switch (status.value().kind) {
    case platform::EntryKind::Folder:
        return shown + " is a folder; only a container or carrier file can be opened";
    case platform::EntryKind::Other:
        return shown
            + " is not a regular file (a FIFO, device or socket); only a container or carrier file can be opened";
    default:
        return std::nullopt;
    }
}

// A new carrier gets room for this many times the stream it is made for (its 6-byte header and
// the data), so that the stream fills a fifth of the carrier: with ±1 embedding that stays well
// below the fill at which the detectability check warns, and the estimates hardly move.
constexpr uint64_t NEW_CARRIER_ROOM_FACTOR = 5;
constexpr uint64_t STREAM_HEADER_BYTES = 6;
static_assert(1.0 / NEW_CARRIER_ROOM_FACTOR < MATCHING_FILL_LIMIT, "new carriers must not warn");

// The data bytes a new carrier for `bytes` is made to hold: that room where the carrier stays
// within the generator's size limit, else as much as the limit allows, and never less than `bytes`.
uint32_t roomForNewCarrier(CarrierKind kind, uint32_t bytes)
{
    const uint64_t spacious = (uint64_t(bytes) + STREAM_HEADER_BYTES) * NEW_CARRIER_ROOM_FACTOR - STREAM_HEADER_BYTES;
    const uint64_t largest = std::max<uint64_t>(bytes, CCarrierGenerator::MaxBytes(kind));
    return uint32_t(std::min(spacious, largest));
}

} // namespace

ErrorOr<uint32_t> CPathCarrierCreator::MeasureCapacity(const std::string& path)
{
    if (auto reason = notAFileReason(path))
        return Error::withMessage(*reason);
    if (!platform::isRegularFile(path))
        return Error::withMessage(platform::EscapeForTerminal(path) + " is not a file");
    std::string problem;
    CCryptedCarrier carrier;
    const EngineCallback listen = [&](const EngineNotice& notice) -> int32_t {
        if (notice.kind == EngineKind::MESSAGE && problem.empty())
            problem = "the engine refuses " + path + " (message " + std::to_string(notice.first) + ")";
        return 0;
    };
    // The password does not matter for a capacity query.
    const bool opened = carrier.Open(path, OpenMode::Capacity, listen, "KZ", LENGTH_NOT_GIVEN, true);
    const uint32_t capacity = carrier.Capacity();
    carrier.Close();
    if (!opened)
        return Error::withMessage(problem.empty() ? path + " cannot be used as a carrier" : problem);
    return capacity;
}

ErrorOr<void> CPathCarrierCreator::CreateCarrier(const std::string& path, CarrierKind kind, uint32_t bytes,
                                                 bool replace)
{
    bool reserved = false;
    if (!replace || !platform::exists(path)) {
        // Reserve the name: an existing file, or one that appears now, is never overwritten.
        auto placeholder = platform::File::open(path, platform::FileMode::CreateExclusive);
        if (placeholder.isError())
            return placeholder.error();
        reserved = true;
    }
    auto written
        = CCarrierGenerator::Write(kind, path, roomForNewCarrier(kind, bytes), CCarrierGenerator::RandomSeed());
    if (written.isError()) {
        if (reserved)
            (void)platform::removeFile(path);
        return written;
    }
    return {};
}

int32_t CPathCarrierCreator::ChooseCarrier(const std::string& /*text*/, CarrierPaths& paths)
{
    paths = CarrierPaths();
    if (m_options.path.empty())
        return Fail("no carrier file given");
    if (auto reason = notAFileReason(m_options.path))
        return Fail(*reason);
    if (!platform::isRegularFile(m_options.path))
        return Fail("the carrier " + platform::EscapeForTerminal(m_options.path) + " does not exist");
    paths.chosen = m_options.path;
    return CHOICE_OK;
}

int32_t CPathCarrierCreator::ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths)
{
    paths = CarrierPaths();
    std::string path = m_options.path;
    if (path.empty())
        return Fail("no carrier file given");

    std::optional<CarrierKind> kind = kindByName(path);
    if (!kind && m_options.kind) {
        kind = m_options.kind;
        path += *kind == CarrierKind::Wave ? ".wav" : ".bmp";
    }

    bool replace = false;
    if (platform::exists(path)) {
        auto capacity = MeasureCapacity(path);
        if (!capacity.isError() && capacity.value() > 0 && capacity.value() >= bytes) {
            paths.chosen = path;
            return CHOICE_OK;
        }
        if (!m_options.replaceExisting) {
            if (capacity.isError())
                return Fail(capacity.error().message);
            return Fail("the carrier " + path + " holds " + std::to_string(capacity.value()) + " bytes, "
                        + std::to_string(bytes) + " are needed");
        }
        replace = true;
    } else if (!m_options.createWhenMissing) {
        return Fail("the carrier " + path + " does not exist");
    }

    if (!kind)
        return Fail("a new carrier needs a name ending in .bmp or .wav: " + path);
    auto created = CreateCarrier(path, *kind, bytes, replace);
    if (created.isError())
        return Fail("cannot create the carrier " + path + ": " + created.error().message);
    auto capacity = MeasureCapacity(path);
    if (capacity.isError() || capacity.value() < bytes)
        return Fail("the new carrier " + path + " cannot hold " + std::to_string(bytes) + " bytes");
    paths.chosen = path;
    return CHOICE_OK;
}

int32_t CPathCarrierCreator::UpdateCarrier(const std::string& path, uint32_t /*number*/,
                                           const std::string& /*secondPath*/, std::string& updatedPath)
{
    updatedPath = path;
    return CHOICE_OK;
}

int32_t CPathCarrierCreator::CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t /*second*/,
                                          std::string& updatedPath, std::string& secondPath)
{
    updatedPath = path;
    secondPath.clear();
    // A carrier that holds nothing cannot be used, whatever was asked for.
    if (auto reason = notAFileReason(path)) {
        m_reporter(*reason);
        return 0;
    }
    auto capacity = MeasureCapacity(path);
    if (capacity.isError() || capacity.value() == 0 || capacity.value() < neededBytes)
        return 0;
    return CHECK_USABLE;
}

} // namespace devadire
