#pragma once

#include "components/IDialogComponent.h"

namespace devadire {

// The run parameter and answer of the Random component.
namespace RandomTag {
inline constexpr ValueTag BLOCK = 0; // in: long, the number of bytes wanted; out: block, the bytes
} // namespace RandomTag

// The random-data collector; run answers 1 with exactly the number of bytes asked for.
class IRandomComponent : public IDialogComponent
{
};

} // namespace devadire
