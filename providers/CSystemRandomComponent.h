#pragma once

#include "components/CDialogComponent.h"
#include "components/IRandomComponent.h"

namespace devadire {

// The random-data collector without a dialog: the bytes come from the operating system's random
// source. Run answers 1 with the block; 0 without a result for a count below 0 or above
// MAX_BYTES.
class CSystemRandomComponent final : public CDialogComponent<IRandomComponent>
{
public:
    static constexpr int32_t MAX_BYTES = 1 << 20;

private:
    RunAnswer Run(const CValueSet& parameters, CValueSet& state) override;
};

} // namespace devadire
