/*
 * Builds the callback that a detectability review calls before a carrier with detectable hidden
 * data replaces the original. When the settings turn asking off, the callback approves every
 * verdict without showing anything. Otherwise it puts the verdict's reason, fill fraction, sample
 * pair estimates and chi-square probabilities into one localised message, shows it as a Yes/No
 * warning and approves only on Yes. The callback holds the user interface by reference, so that
 * interface must outlive it.
 */
#include "app/VisibleHidingQuestion.h"

#include "app/LocalisedStrings.h"
#include "app/Settings.h"
#include "platform/UserInterface.h"

namespace devadire {

namespace {

constexpr uint32_t IDS_DETECTABLE_ESTIMATE_ROSE = 2450;
constexpr uint32_t IDS_DETECTABLE_MATCHING_FILL = 2451;
constexpr uint32_t IDS_DETECTABLE_REPLACED_FILL = 2452;
constexpr uint32_t IDS_FILL_MATCHING = 2453;
constexpr uint32_t IDS_FILL_REPLACED = 2454;
constexpr uint32_t IDS_SAMPLE_PAIR_ESTIMATES = 2455;
constexpr uint32_t IDS_ESTIMATES_BY_CHANCE = 2456;
constexpr uint32_t IDS_CHI_SQUARE = 2457;
constexpr uint32_t IDS_SAVE_ANYWAY = 2458;

// "%s" replaced by `first`, then by `second`.
std::string formatTwo(uint32_t id, const std::string& first, const std::string& second)
{
    return FormatString(FormatString(GetString(id), first), second);
}

std::string reasonText(const DetectabilityVerdict& verdict)
{
    // A verdict with no warning reason falls through to the empty text, so the question then opens
    // with the blank lines that follow it.
    switch (WarningReason(verdict)) {
    case DetectabilityReason::None:
        break;
    case DetectabilityReason::EstimateRose:
        return FormatString(GetString(IDS_DETECTABLE_ESTIMATE_ROSE), FigureText(verdict.rise));
    case DetectabilityReason::MatchingFill:
        return FormatString(GetString(IDS_DETECTABLE_MATCHING_FILL), FigureText(100 * MATCHING_FILL_LIMIT, "%.0f"));
    case DetectabilityReason::ReplacedFill:
        return FormatString(GetString(IDS_DETECTABLE_REPLACED_FILL), FigureText(100 * ESTIMATE_RISE_LIMIT, "%.0f"));
    }
    return {};
}

// The reason, the figures and the question, in the active language.
std::string questionText(const DetectabilityVerdict& verdict)
{
    // The fraction is shown as a percentage with one decimal: a fill of 0.125 reads "12.5".
    const uint32_t fillId = verdict.fill.embedding == Embedding::Matching ? IDS_FILL_MATCHING : IDS_FILL_REPLACED;
    std::string text = reasonText(verdict) + "\n\n"
        + FormatString(GetString(fillId), FigureText(100 * verdict.fill.fraction(), "%.1f")) + "\n"
        + formatTwo(IDS_SAMPLE_PAIR_ESTIMATES, EstimatesText(verdict.after), EstimatesText(verdict.before)) + "\n";
    // The line saying the estimates may come from chance is added only for verdicts marked
    // unreliable.
    if (!verdict.reliable)
        text += GetString(IDS_ESTIMATES_BY_CHANCE) + "\n";
    text += formatTwo(IDS_CHI_SQUARE, ProbabilityText(verdict.after.chiSquare),
                      ProbabilityText(verdict.before.chiSquare));
    return text + "\n\n" + GetString(IDS_SAVE_ANYWAY);
}

} // namespace

DetectabilityReview::Question VisibleHidingQuestion(const CValueSet& settings, platform::IUserInterface& ui)
{
    if (!AskBeforeVisibleHiding(settings))
        return [](const DetectabilityVerdict&) { return true; };
    // Only a press of Yes approves; No or any other answer keeps the original.
    return [&ui](const DetectabilityVerdict& verdict) {
        return ui.messageBox(questionText(verdict), platform::MessageButtons::YesNo, platform::MessageIcon::Warning)
            == platform::ANSWER_YES;
    };
}

} // namespace devadire
