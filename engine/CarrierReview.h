#pragma once

#include "engine/CarrierLayout.h"
#include "engine/SampleEmbedding.h"

#include <cstdint>
#include <string>

namespace devadire {

// How much of a sound or picture carrier a finished write used.
struct CarrierFill
{
    CarrierFormat format = CarrierFormat::Bitmap;
    Embedding embedding = Embedding::Replace;
    int32_t bitIndex = 0;
    uint64_t units = 0; // units the carrier has after its skip
    uint64_t bitsHidden = 0; // stream bits written, header included
    uint64_t skip = 0; // first byte of the first unit
    uint64_t usedEnd = 0; // end of the bytes holding the units that were chosen from

    double fraction() const { return units ? double(bitsHidden) / double(units) : 0.0; }
};

// Looks at the working copy of a sound or picture carrier being written: once in its plain layout
// before anything is hidden in it, once more when the stream is complete and the copy is about to
// replace the original. Text carriers and containers are not shown to it.
class ICarrierReview
{
public:
    virtual ~ICarrierReview() = default;
    virtual void Prepared(const std::string& copy, CarrierFormat format) = 0;
    // False keeps the original: the write then fails and the copy is removed.
    virtual bool Finished(const std::string& copy, const CarrierFill& fill) = 0;
};

} // namespace devadire
