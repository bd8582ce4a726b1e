#include "net/nwLobbyRecords.h"

#include <algorithm>
#include <cctype>
#include <limits>

int nwLobbyScoreboardRecord::GetNumColumns() const
{
    return std::clamp(GetInt(s_nColumnCount), 0, nwLobbyScoreboardRowRecord::s_nMaxColumns);
}

int nwLobbyScoreboardRecord::GetNumRows() const { return std::clamp(GetInt(s_nRowCount), 0, s_nMaxRows); }

int nwLobbyScoreboardRecord::FindColumn(int32_t nColumnId) const
{
    int const nColumns = GetNumColumns();
    for (int i = 0; i < nColumns; ++i)
        if (GetInt(s_nColumnIds + 4 * i) == nColumnId)
            return i;
    return -1;
}

int32_t nwAtoiSaturated(char const* pText)
{
    if (!pText)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*pText)))
        ++pText;
    bool const bNegative = *pText == '-';
    if (*pText == '-' || *pText == '+')
        ++pText;
    // Accumulated as a magnitude one past INT32_MAX at most, so that
    // INT32_MIN itself is exact.
    int64_t const nLimit =
        bNegative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    int64_t nValue = 0;
    for (; *pText >= '0' && *pText <= '9'; ++pText)
        nValue = std::min(nValue * 10 + (*pText - '0'), nLimit);
    return static_cast<int32_t>(bNegative ? -nValue : nValue);
}
