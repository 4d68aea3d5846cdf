#pragma once

#include "engine/DetectabilityCheck.h"

#include <cstdint>
#include <string>

namespace devadire::cli {

class Arguments;

inline constexpr const char* EMBEDDING_OPTION = "embedding";

// Reads --embedding (matching when missing); false after a message.
bool ParseEmbeddingOption(const Arguments& arguments, Embedding& embedding);

// After hiding: the fill and the estimates on standard output, and a warning on standard error
// when they show the data. Nothing for carriers the review did not see (text, containers).
void ReportHideDetectability(const DetectabilityReview& review);

// For `capacity`: the estimates of the carrier as it is and how many of its `capacity` bytes can
// be hidden each way before the warning would appear. Nothing for text carriers and containers.
void ReportCapacityDetectability(const std::string& path, int64_t capacity);

} // namespace devadire::cli
