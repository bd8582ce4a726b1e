/*
 * Narrows the standard library's clock to 32 bits, which wrap in 2106.
 */
#include "core/cDateTime.h"

#include <ctime>

uint32_t cDateTime::Now() { return static_cast<uint32_t>(std::time(nullptr)); }
