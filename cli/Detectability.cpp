/*
 * Turns the engine's detectability checks into terminal output for the hide and capacity commands,
 * and reads the --embedding choice they use. Descriptions and estimates go to standard output,
 * while warnings and option errors go to standard error. Anything the checks cannot judge is
 * passed over silently.
 */
#include "cli/Detectability.h"

#include "cli/Arguments.h"
#include "engine/CCryptedCarrier.h"

#include <algorithm>
#include <cstdio>

namespace devadire::cli {

bool ParseEmbeddingOption(const Arguments& arguments, Embedding& embedding)
{
    auto value = arguments.value(EMBEDDING_OPTION);
    if (!value || *value == "matching") {
        embedding = Embedding::Matching;
        return true;
    }
    if (*value == "replace") {
        embedding = Embedding::Replace;
        return true;
    }
    // Any other value leaves `embedding` unchanged.
    std::fprintf(stderr, "devadire-cli: --embedding takes matching or replace, not \"%s\"\n", value->c_str());
    return false;
}

void ReportHideDetectability(const DetectabilityReview& review)
{
    if (!review.Verdict())
        return;
    std::printf("%s", DescribeDetectability(*review.Verdict()).c_str());
    // Flushed before the warning so the two arrive in order when both streams go to one terminal
    // or file.
    std::fflush(stdout);
    std::string warning = DetectabilityWarning(*review.Verdict());
    if (!warning.empty())
        std::fprintf(stderr, "devadire-cli: warning: %s\n", warning.c_str());
}

void ReportCapacityDetectability(const std::string& path, int64_t capacity)
{
    auto format = CarrierFormatOfName(path);
    if (!format || capacity <= 0)
        return;
    auto analysis = AnalyseCarrierFile(path, *format);
    if (analysis.isError())
        return;
    std::printf("%s", DescribeAnalysis(analysis.value()).c_str());
    if (!analysis.value().measured)
        return;
    // The capacity plus the stream header, counted in bits.
    const uint64_t units = (uint64_t(capacity) + STREAM_HEADER_SIZE) * 8;
    auto before = [&](Embedding embedding) {
        uint64_t bytes = BytesBeforeWarning(units, embedding, true);
        // The header is taken back off and the result is clamped to the range 0 to capacity, so a
        // limit that falls within the header prints 0.
        bytes = bytes > STREAM_HEADER_SIZE ? bytes - STREAM_HEADER_SIZE : 0;
        return static_cast<unsigned long long>(std::min<uint64_t>(bytes, uint64_t(capacity)));
    };
    // Carriers that are not matchable get only the replace figure.
    if (analysis.value().matchable)
        std::printf("Hidden without a warning: up to %llu bytes with --embedding matching, %llu with replace\n",
                    before(Embedding::Matching), before(Embedding::Replace));
    else
        std::printf("Hidden without a warning: up to %llu bytes (its bits are always replaced)\n",
                    before(Embedding::Replace));
}

} // namespace devadire::cli
