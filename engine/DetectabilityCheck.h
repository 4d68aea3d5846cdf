#pragma once

#include "engine/CarrierReview.h"
#include "engine/SamplePairAnalysis.h"
#include "platform/ErrorOr.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devadire {

// A carrier is taken as giving itself away when the sample pair estimate of one of its channels
// rises by more than this over the carrier's own before anything was hidden.
inline constexpr double ESTIMATE_RISE_LIMIT = 0.02;
// Fill (hidden bits per unit) above which even ±1 embedding is taken as visible: beyond it the
// changed samples raise the noise of the carrier measurably (see docs/STEGANALYSIS.md).
inline constexpr double MATCHING_FILL_LIMIT = 0.25;

// A channel's sample pair estimate counts only when its standard error is below this: in loud
// 16-bit sound the estimate swings by tenths from chance alone.
inline constexpr double RELIABLE_STANDARD_ERROR = 0.01;

// What the statistical attacks say about one state of a carrier.
struct CarrierAnalysis
{
    bool measured = false; // false: the carrier's units hold no sample values we can judge
    std::vector<SamplePairStatistics> channels; // sample pair analysis per channel
    std::optional<double> chiSquare; // chi-square attack's probability over the used part
    bool matchable = false; // whether ±1 embedding works on the carrier's samples

    // Whether the sample pair estimate of `channel` can be relied on.
    bool reliable(size_t channel) const
    {
        return channel < channels.size() && channels[channel].rate
            && channels[channel].standardError <= RELIABLE_STANDARD_ERROR;
    }
};

// The attacks on a carrier in its plain layout, given as bytes; `usedStart`/`usedEnd` bound the
// bytes the chi-square attack looks at.
CarrierAnalysis AnalyseCarrierBytes(const uint8_t* bytes, size_t size, CarrierFormat format, uint64_t usedStart,
                                    uint64_t usedEnd);
// The same for a carrier file in any layout the carrier code accepts, as a whole.
ErrorOr<CarrierAnalysis> AnalyseCarrierFile(const std::string& path, CarrierFormat format);

// The comparison of a carrier before and after hiding.
struct DetectabilityVerdict
{
    CarrierAnalysis before;
    CarrierAnalysis after;
    CarrierFill fill;
    double rise = 0; // largest rise of a reliable channel's sample pair estimate
    bool reliable = false; // whether any channel's estimate could be relied on
    bool warn = false;
};

DetectabilityVerdict JudgeDetectability(const CarrierAnalysis& before, const CarrierAnalysis& after,
                                        const CarrierFill& fill);

// The verdict for people: the fill, the estimates before and after, the chi-square probability,
// one line each.
std::string DescribeDetectability(const DetectabilityVerdict& verdict);
// The estimates of one state of a carrier, for people.
std::string DescribeAnalysis(const CarrierAnalysis& analysis);
// Why the verdict warns, as a sentence; empty when it does not.
std::string DetectabilityWarning(const DetectabilityVerdict& verdict);

// Why a verdict warns, for texts built elsewhere (the desktop's in the user's language).
enum class DetectabilityReason {
    None,
    EstimateRose, // a reliable sample pair estimate rose by more than ESTIMATE_RISE_LIMIT
    MatchingFill, // ±1 embedding filled more than MATCHING_FILL_LIMIT of the units
    ReplacedFill, // replaced bits above ESTIMATE_RISE_LIMIT in a carrier too noisy to check
};
DetectabilityReason WarningReason(const DetectabilityVerdict& verdict);
// A figure with `format` (printf style), "%.3f" by default.
std::string FigureText(double value, const char* format = "%.3f");
// The sample pair estimates per channel, "-" for none and "?" after mostly chance.
std::string EstimatesText(const CarrierAnalysis& analysis);
// The chi-square attack's probability, "-" when not measured.
std::string ProbabilityText(const std::optional<double>& value);

// Of `units` units of a carrier (8 per stream byte), how many stream bytes can be hidden without
// the verdict warning, for the embedding given; `measured` tells whether the check applies.
uint64_t BytesBeforeWarning(uint64_t units, Embedding embedding, bool measured);

// Compares the working copy of a carrier before and after hiding. When the verdict warns, `ask`
// decides whether the copy may still replace the original (no `ask`: it may).
class DetectabilityReview : public ICarrierReview
{
public:
    using Question = std::function<bool(const DetectabilityVerdict&)>;
    explicit DetectabilityReview(Question ask = {});

    void Prepared(const std::string& copy, CarrierFormat format) override;
    bool Finished(const std::string& copy, const CarrierFill& fill) override;

    // The verdict of the last finished write, if there was one.
    const std::optional<DetectabilityVerdict>& Verdict() const { return m_verdict; }

private:
    Question m_ask;
    std::unique_ptr<uint8_t[]> m_original;
    size_t m_originalSize = 0;
    std::optional<DetectabilityVerdict> m_verdict;
};

} // namespace devadire
