// Key-block text: the first byte picks the radix, the rest is the text. A text that is taken must
// come back as the same value through the block's own text.

#include "fuzz/FuzzSupport.h"
#include "keyagree/KeyBlock.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace devadire;
    if (size == 0)
        return 0;
    const int radix = 2 + data[0] % 35;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    KeyBlock block;
    block[0] = 0x5A;
    const KeyBlock before = block;
    if (TextToKeyBlock(text, radix, block).isError()) {
        fuzz::Check(block == before, "a refused text changed the block");
        return 0;
    }
    auto written = KeyBlockToText(block, radix);
    fuzz::Check(!written.isError(), "a block read from text cannot be written as text");
    KeyBlock again;
    fuzz::Check(!TextToKeyBlock(written.value().str(), radix, again).isError(), "the block's own text is refused");
    fuzz::Check(again == block, "the block's own text gives another block");
    return 0;
}
