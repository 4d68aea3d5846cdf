#pragma once

namespace devadire {

// Initialises libsodium once per process; later calls give the first call's answer. False when
// the library cannot be used (it found no random source): nothing that needs it may run then.
[[nodiscard]] bool InitialiseSodium();

} // namespace devadire
