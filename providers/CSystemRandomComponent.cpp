/*
 * Answers a block of operating-system random bytes of the size asked for in the run parameters,
 * after removing any earlier block from the state.
 */
#include "providers/CSystemRandomComponent.h"

#include "platform/FileSystem.h"
#include "platform/Wipe.h"

#include <vector>

namespace devadire {

CSystemRandomComponent::RunAnswer CSystemRandomComponent::Run(const CValueSet& parameters, CValueSet& state)
{
    state.Remove(RandomTag::BLOCK);
    const CTypedValue* wanted = parameters.Find(RandomTag::BLOCK);
    // A missing count, or one that is not a Long, gives no result.
    if (!wanted || wanted->Type() != ValueType::Long)
        return {};
    int32_t count = wanted->LongValue();
    if (count < 0 || count > MAX_BYTES)
        return {};
    // A count of 0 gives an empty block.
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    platform::randomBytes(bytes.data(), bytes.size());
    state.Set(RandomTag::BLOCK, CTypedValue::Block(bytes.data(), bytes.size()));
    // The local buffer is wiped once the block has been set in the state.
    WipeBuffer(bytes.data(), bytes.size());
    return {1, true};
}

} // namespace devadire
