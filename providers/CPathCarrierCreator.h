#pragma once

#include "components/ICarrierCreatorComponent.h"
#include "platform/ErrorOr.h"
#include "providers/CCarrierGenerator.h"

#include <functional>
#include <optional>
#include <string>

namespace devadire {

// What the command-line tool's carrier chooser works with: the carrier the user named.
struct CarrierChoiceOptions
{
    std::string path; // the carrier file
    // Mode 1 creates a new carrier at `path` when no file is there.
    bool createWhenMissing = true;
    // Mode 1 replaces an existing file that cannot hold the bytes by a new carrier. Without it an
    // existing file is never overwritten.
    bool replaceExisting = false;
    // The kind of a new carrier. Unset: by the name's ending (".wav" a sound; ".bmp" or ".dib" a
    // picture). When set and the name has no carrier ending, the ending is appended.
    std::optional<CarrierKind> kind;
};

// The carrier chooser of the command-line tool: no dialog, the carrier is the path it was given.
// - Mode 0 answers that path when the file exists; never a temporary copy.
// - Mode 1 answers it when the file can hold the bytes; otherwise it makes a new carrier there
//   (see CarrierChoiceOptions and CCarrierGenerator), with room for five times the stream so that
//   hiding it does not show (up to the generator's size limit). A new carrier is made in a
//   temporary file and renamed into place; its name is reserved first by creating the file
//   exclusively, so a file that appears in the meantime is not overwritten either.
// - Mode 2 answers the path it is given.
// - The check opens the file as the engine does to measure it (capacity query) and answers
//   CHECK_USABLE when that works and the capacity is above 0 and at least the needed bytes.
// Failures are reported through the error reporter.
class CPathCarrierCreator final : public ICarrierCreatorComponent
{
public:
    using ErrorReporter = std::function<void(const std::string& message)>;

    // An empty reporter writes the message and a line feed to standard error.
    explicit CPathCarrierCreator(CarrierChoiceOptions options, ErrorReporter reporter = {});

    int32_t ChooseCarrier(const std::string& text, CarrierPaths& paths) override;
    int32_t ChooseCarrierForBytes(uint32_t bytes, CarrierPaths& paths) override;
    int32_t UpdateCarrier(const std::string& path, uint32_t number, const std::string& secondPath,
                          std::string& updatedPath) override;
    int32_t CheckCarrier(const std::string& path, uint32_t neededBytes, uint32_t second, std::string& updatedPath,
                         std::string& secondPath) override;

    // The engine's capacity of a carrier (data bytes after the stream header), or why it cannot be
    // used.
    static ErrorOr<uint32_t> MeasureCapacity(const std::string& path);

    // The return value of a failed choice.
    static constexpr int32_t CHOICE_FAILED = 1;

private:
    ErrorOr<void> CreateCarrier(const std::string& path, CarrierKind kind, uint32_t bytes, bool replace);
    int32_t Fail(const std::string& message);

    CarrierChoiceOptions m_options;
    ErrorReporter m_reporter;
};

} // namespace devadire
