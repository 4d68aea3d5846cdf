#pragma once

#include "engine/DetectabilityCheck.h"
#include "values/CValueSet.h"

namespace devadire::platform {
class IUserInterface;
}

namespace devadire {

// The question the desktop application asks before a carrier whose hidden data the statistical
// attacks would detect replaces the original: the figures and the reason, "Yes" writes it anyway.
// When the settings turn the question off, the carrier is written without asking.
DetectabilityReview::Question VisibleHidingQuestion(const CValueSet& settings, platform::IUserInterface& ui);

} // namespace devadire
