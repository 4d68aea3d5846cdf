#include "app/VisibleHidingQuestion.h"

#include "app/Settings.h"
#include "platform/UserInterface.h"

namespace devadire {

DetectabilityReview::Question VisibleHidingQuestion(const CValueSet& settings, platform::IUserInterface& ui)
{
    if (!AskBeforeVisibleHiding(settings))
        return [](const DetectabilityVerdict&) { return true; };
    return [&ui](const DetectabilityVerdict& verdict) {
        std::string warning = DetectabilityWarning(verdict);
        if (!warning.empty())
            warning[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(warning[0])));
        const std::string text = warning + "\n\n" + DescribeDetectability(verdict)
            + "\nSave the carrier anyway? \"No\" keeps it as it was.";
        return ui.messageBox(text, platform::MessageButtons::YesNo, platform::MessageIcon::Warning)
            == platform::ANSWER_YES;
    };
}

} // namespace devadire
