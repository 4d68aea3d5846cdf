/*
 * Names the document kind an operation works on; None is zero.
 */
#pragma once

#include <cstdint>

namespace devadire {

enum class DocumentKind : int32_t {
    None = 0,
    Container = 1,
    Carrier = 2,
};

} // namespace devadire
