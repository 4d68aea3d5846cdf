/*
 * Runs the statistical attacks on a carrier's sample values and turns their results into a
 * verdict, texts for people and a capacity figure. DetectabilityReview ties them to a write.
 * Prepared reads the plain working copy into memory before anything is hidden. Finished reads the
 * copy again, analyses both byte images over the fill's range and judges them. The original bytes
 * are held only between those two calls. AnalyseCarrierFile analyses one file alone, rewriting it
 * to its plain layout in a temporary file first when its layout needs that.
 */
#include "engine/DetectabilityCheck.h"

#include "engine/CarrierSamples.h"
#include "engine/ChiSquareAttack.h"
#include "engine/SamplePairAnalysis.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>

namespace devadire {

namespace {

// Carriers are read whole for the analysis; the carrier code handles no larger ones.
constexpr uint64_t MAX_CARRIER_SIZE = uint64_t(1) << 32;

// A whole file in memory, without clearing the buffer first: carriers are large.
struct FileBytes
{
    // Left uninitialised on allocation; a successful read of exactly `size` bytes fills all of it.
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

ErrorOr<FileBytes> readBytes(const std::string& path)
{
    auto file = platform::File::open(path, platform::FileMode::Read);
    if (file.isError())
        return file.error();
    auto length = file.value().length();
    if (length.isError())
        return length.error();
    // The length is checked before anything is allocated, so a file above 2^32 bytes never reaches
    // the allocation.
    if (length.value() > MAX_CARRIER_SIZE)
        return Error::withMessage(path + ": file too large");
    FileBytes bytes;
    bytes.size = static_cast<size_t>(length.value());
    // The nothrow form turns a failed allocation into an error result instead of an exception.
    bytes.data.reset(new (std::nothrow) uint8_t[bytes.size]);
    if (!bytes.data)
        return Error::withMessage(path + ": not enough memory to analyse the file");
    auto got = file.value().read(bytes.data.get(), bytes.size);
    if (got.isError())
        return got.error();
    // A short read means the file's length changed between the length query and the read.
    if (got.value() != bytes.size)
        return Error::withMessage(path + ": file changed while it was read");
    return bytes;
}

} // namespace

CarrierAnalysis AnalyseCarrierBytes(const uint8_t* bytes, size_t size, CarrierFormat format, uint64_t usedStart,
                                    uint64_t usedEnd)
{
    CarrierAnalysis analysis;
    CarrierSamples samples = ReadCarrierSamples(bytes, size, format, usedStart, usedEnd);
    // ReadCarrierSamples gives no channels when the bytes lack the plain layout of `format`; the
    // analysis then stays unmeasured with no estimates and no chi-square figure.
    if (samples.channels.empty())
        return analysis;
    analysis.measured = true;
    for (const auto& channel : samples.channels)
        analysis.channels.push_back(channel.Result());
    // Stays empty when fewer than two value pairs reach the minimum expected count.
    analysis.chiSquare = ChiSquareEmbeddingProbability(samples.histogram);
    analysis.matchable = samples.matchable;
    return analysis;
}

ErrorOr<CarrierAnalysis> AnalyseCarrierFile(const std::string& path, CarrierFormat format)
{
    auto layout = InspectCarrierLayout(path, format);
    if (layout.isError())
        return layout.error();
    if (layout.value().status == LayoutStatus::Unsupported)
        return Error::withMessage(path + ": " + layout.value().reason);
    std::string plainPath = path;
    std::string temporary;
    // The temporary plain copy is removed on every path: after a failed rewrite, and after reading
    // whether or not the read worked.
    if (layout.value().status == LayoutStatus::NeedsRewrite) {
        auto created = platform::createTemporaryFile(platform::temporaryFolder(), "analysis");
        if (created.isError())
            return created.error();
        temporary = created.value();
        auto written = WritePlainCarrier(path, temporary, format);
        if (written.isError()) {
            (void)platform::removeFile(temporary);
            return written.error();
        }
        plainPath = temporary;
    }
    auto bytes = readBytes(plainPath);
    // Removed before the read error is checked, so a failed read leaves no temporary file behind.
    if (!temporary.empty())
        (void)platform::removeFile(temporary);
    if (bytes.isError())
        return bytes.error();
    // The whole file is both the paired range and the histogram range.
    return AnalyseCarrierBytes(bytes.value().data.get(), bytes.value().size, format, 0, bytes.value().size);
}

DetectabilityVerdict JudgeDetectability(const CarrierAnalysis& before, const CarrierAnalysis& after,
                                        const CarrierFill& fill)
{
    DetectabilityVerdict verdict;
    verdict.before = before;
    verdict.after = after;
    verdict.fill = fill;
    // Only channels present in both analyses are compared; `rise` starts at 0, so estimates that
    // fall never make it negative.
    const size_t channels = std::min(before.channels.size(), after.channels.size());
    for (size_t channel = 0; channel < channels; ++channel) {
        if (!before.reliable(channel) || !after.channels[channel].rate)
            continue;
        verdict.reliable = true;
        verdict.rise = std::max(verdict.rise, *after.channels[channel].rate - *before.channels[channel].rate);
    }
    // `rise` and `reliable` are kept even for an unmeasured carrier, but `warn` then stays false.
    if (!before.measured || !after.measured)
        return verdict;
    // Without a reliable estimate, replaced bits are taken to show as they do where it is
    // reliable: the estimate rises by about the fraction of units that carry them.
    const double fillLimit = fill.embedding == Embedding::Matching ? MATCHING_FILL_LIMIT
        : verdict.reliable                                         ? 1.0
                                                                   : ESTIMATE_RISE_LIMIT;
    // With replaced bits and a reliable channel, the fill limit is 1.0, so the rise decides. In a
    // noisy carrier, 3000 bits in 100000 units give a fraction of 0.03, which is above 0.02 and
    // warns.
    verdict.warn = verdict.rise > ESTIMATE_RISE_LIMIT || fill.fraction() > fillLimit;
    return verdict;
}

std::string FigureText(double value, const char* format)
{
    char text[32];
    // Output longer than 31 characters is cut off by snprintf.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string EstimatesText(const CarrierAnalysis& analysis)
{
    std::string text;
    for (size_t channel = 0; channel < analysis.channels.size(); ++channel) {
        const auto& rate = analysis.channels[channel].rate;
        // One estimate per channel, separated by spaces; "-" stands for a channel with no rate.
        text += (text.empty() ? "" : " ") + (rate ? FigureText(*rate) : std::string("-"));
        if (rate && !analysis.reliable(channel))
            text += "?";
    }
    return text;
}

std::string ProbabilityText(const std::optional<double>& value)
{
    return value ? FigureText(*value) : std::string("-");
}

std::string DescribeDetectability(const DetectabilityVerdict& verdict)
{
    std::string text = "Fill: " + FigureText(100 * verdict.fill.fraction(), "%.1f") + " % of the carrier's units, "
        + (verdict.fill.embedding == Embedding::Matching ? "±1 embedding" : "bits replaced") + "\n";
    if (!verdict.before.measured || !verdict.after.measured)
        return text + "Detectability: not measured (the carrier's units are no sample values)\n";
    text += "Sample pair estimate per channel: " + EstimatesText(verdict.after)
        + " (before hiding: " + EstimatesText(verdict.before) + ")\n";
    if (!verdict.reliable)
        text += "  (? marks estimates that are mostly chance in this carrier)\n";
    text += "Chi-square attack over the used part: " + ProbabilityText(verdict.after.chiSquare)
        + " (before hiding: " + ProbabilityText(verdict.before.chiSquare) + ")\n";
    return text;
}

std::string DescribeAnalysis(const CarrierAnalysis& analysis)
{
    if (!analysis.measured)
        return "Detectability: not measured (the carrier's units are no sample values)\n";
    std::string text = "Sample pair estimate per channel: " + EstimatesText(analysis) + "\n";
    bool reliable = false;
    for (size_t channel = 0; channel < analysis.channels.size(); ++channel)
        reliable = reliable || analysis.reliable(channel);
    if (!reliable)
        text += "  (? marks estimates that are mostly chance in this carrier)\n";
    return text + "Chi-square attack: " + ProbabilityText(analysis.chiSquare) + "\n";
}

DetectabilityReason WarningReason(const DetectabilityVerdict& verdict)
{
    if (!verdict.warn)
        return DetectabilityReason::None;
    // The rise is checked first, so a verdict over both limits reports the rise.
    if (verdict.rise > ESTIMATE_RISE_LIMIT)
        return DetectabilityReason::EstimateRose;
    if (verdict.fill.embedding == Embedding::Matching)
        return DetectabilityReason::MatchingFill;
    return DetectabilityReason::ReplacedFill;
}

std::string DetectabilityWarning(const DetectabilityVerdict& verdict)
{
    switch (WarningReason(verdict)) {
    case DetectabilityReason::None:
        break;
    case DetectabilityReason::EstimateRose:
        return "the hidden data can be detected: sample pair analysis rose by " + FigureText(verdict.rise)
            + " over the carrier as it was.";
    case DetectabilityReason::MatchingFill:
        return "the hidden data can be detected: at a fill above " + FigureText(100 * MATCHING_FILL_LIMIT, "%.0f")
            + " % even ±1 embedding raises the carrier's noise measurably.";
    case DetectabilityReason::ReplacedFill:
        return "the hidden data can be detected: replaced bits show above a fill of "
            + FigureText(100 * ESTIMATE_RISE_LIMIT, "%.0f")
            + " %, and this carrier is too noisy to check the estimate.";
    }
    // Reached only for None: a verdict that does not warn gives an empty sentence.
    return {};
}

uint64_t BytesBeforeWarning(uint64_t units, Embedding embedding, bool measured)
{
    if (!measured)
        return units / 8;
    // Replaced bits raise the estimate by about the fraction of units that carry them.
    const double limit = embedding == Embedding::Matching ? MATCHING_FILL_LIMIT : ESTIMATE_RISE_LIMIT;
    // For example, 1000000 units with replaced bits allow 20000 bits, or 2500 bytes; ±1 embedding
    // allows 250000 bits, or 31250 bytes.
    return static_cast<uint64_t>(double(units) * limit) / 8;
}

DetectabilityReview::DetectabilityReview(Question ask)
    : m_ask(std::move(ask))
{ }

void DetectabilityReview::Prepared(const std::string& copy, CarrierFormat)
{
    // Cleared first, so a failed read leaves neither a verdict nor original bytes from an earlier
    // write.
    m_verdict.reset();
    m_original.reset();
    m_originalSize = 0;
    auto bytes = readBytes(copy);
    // A failed read is not reported; Finished then finds no original and lets the write pass.
    if (!bytes.isError()) {
        m_original = std::move(bytes.value().data);
        m_originalSize = bytes.value().size;
    }
}

bool DetectabilityReview::Finished(const std::string& copy, const CarrierFill& fill)
{
    auto written = readBytes(copy);
    if (written.isError() || !m_original)
        return true; // nothing to compare: the check does not hold the write up
    CarrierAnalysis before
        = AnalyseCarrierBytes(m_original.get(), m_originalSize, fill.format, fill.skip, fill.usedEnd);
    // Released once analysed, so a later Finished without a new Prepared passes without a
    // comparison.
    m_original.reset();
    CarrierAnalysis after
        = AnalyseCarrierBytes(written.value().data.get(), written.value().size, fill.format, fill.skip, fill.usedEnd);
    m_verdict = JudgeDetectability(before, after, fill);
    if (m_verdict->warn && m_ask)
        return m_ask(*m_verdict);
    return true;
}

} // namespace devadire
