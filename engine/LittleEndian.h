#pragma once

// The byte-order helpers live in the platform layer, below every format that needs them.
#include "platform/LittleEndian.h"
