#include "net/nwLobbyRecords.h"

#include <cstdint>
#include <limits>

int32_t nwAtoiSaturated(char const* pText)
{
    if (!pText)
        return 0;
    // The white space of the C locale's isspace.
    while (*pText == ' ' || (*pText >= '\t' && *pText <= '\r'))
        ++pText;
    bool const bNegative = *pText == '-';
    if (*pText == '-' || *pText == '+')
        ++pText;
    // Accumulates up to one past the largest magnitude, so that both
    // limits are reached and nothing overflows.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t nMagnitude = 0;
    for (; *pText >= '0' && *pText <= '9'; ++pText)
        if (nMagnitude < kLimit)
            nMagnitude = nMagnitude * 10 + (*pText - '0');
    if (nMagnitude > kLimit)
        nMagnitude = kLimit;
    int64_t const n = bNegative ? -nMagnitude : nMagnitude;
    return n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(n);
}
