#pragma once
// The records that the lobby service fills or hands out, as the script
// values read them: fixed-size byte records with fields at fixed offsets.
// They are the service's memory, not stored data, so integers are in host
// order. The records a caller fills are its own scratch of one evaluation,
// zeroed when made; a text field is narrow and meant to be terminated, but
// a reader never looks past its room (the bytes up to the next field read,
// or to the record's end), terminated or not.
#include "core/cAssert.h"
#include "net/nwAddress.h"

#include <cstdint>
#include <cstring>
#include <string_view>

template <int nSize>
struct nwLobbyRecordT {
    static constexpr int s_nSize = nSize;

    // The 32-bit integer at byte nOffset.
    int32_t GetInt(int nOffset) const
    {
        cAssert(nOffset >= 0 && nOffset + 4 <= nSize);
        int32_t nValue = 0;
        std::memcpy(&nValue, m_bytes + nOffset, sizeof nValue);
        return nValue;
    }
    void SetInt(int nOffset, int32_t nValue)
    {
        cAssert(nOffset >= 0 && nOffset + 4 <= nSize);
        std::memcpy(m_bytes + nOffset, &nValue, sizeof nValue);
    }
    // The truth byte at nOffset: true when not 0.
    bool GetTruth(int nOffset) const
    {
        cAssert(nOffset >= 0 && nOffset < nSize);
        return m_bytes[nOffset] != 0;
    }
    void SetTruth(int nOffset, bool bValue)
    {
        cAssert(nOffset >= 0 && nOffset < nSize);
        m_bytes[nOffset] = bValue ? 1 : 0;
    }
    // The text at nOffset: up to its terminator, at most nRoom bytes.
    std::string_view GetText(int nOffset, int nRoom) const
    {
        cAssert(nOffset >= 0 && nRoom >= 0 && nOffset + nRoom <= nSize);
        auto const* const pText = reinterpret_cast<char const*>(m_bytes + nOffset);
        void const* const pEnd = std::memchr(pText, 0, static_cast<size_t>(nRoom));
        return {pText, pEnd ? static_cast<size_t>(static_cast<char const*>(pEnd) - pText) : static_cast<size_t>(nRoom)};
    }
    // Stores pText at nOffset, cut to nRoom - 1 bytes, and its terminator.
    void SetText(int nOffset, int nRoom, char const* pText)
    {
        cAssert(nOffset >= 0 && nRoom >= 1 && nOffset + nRoom <= nSize);
        size_t const nLength = pText ? strnlen(pText, static_cast<size_t>(nRoom - 1)) : 0;
        std::memcpy(m_bytes + nOffset, pText ? pText : "", nLength);
        m_bytes[nOffset + nLength] = 0;
    }

    uint8_t m_bytes[nSize] = {};
};

// An account (GetCurrentAccount, GetAccount).
struct nwLobbyAccountRecord : nwLobbyRecordT<24> {
    static constexpr int s_nText = 4;
    static constexpr int s_nTextRoom = 20;
};

// A mail (GetMail).
struct nwLobbyMail : nwLobbyRecordT<288> {
    static constexpr int s_nFlags = 4;
    static constexpr int s_nFirstText = 8;
    static constexpr int s_nFirstTextRoom = 20;
    static constexpr int s_nSecondText = 28;
    static constexpr int s_nSecondTextRoom = s_nSize - s_nSecondText;
};

// A friend (GetFriend).
struct nwLobbyFriendRecord : nwLobbyRecordT<72> {
    static constexpr int s_nFirstText = 4;
    static constexpr int s_nFirstTextRoom = 20;
    static constexpr int s_nFlags = 24;
    static constexpr int s_nSecondText = 32;
    static constexpr int s_nSecondTextRoom = 40;
};

// A user: the service's own record (GetUser), handed out by pointer.
struct nwLobbyUser : nwLobbyRecordT<40> {
    static constexpr int s_nUserId = 0;
    static constexpr int s_nText = 4;
    static constexpr int s_nTextRoom = 24;
    static constexpr int s_nNumberA = 28;
    // The user value that scripts set.
    static constexpr int s_nUserValue = 32;
    static constexpr int s_nMark = 36;
};

// A game: the service's own record (GetCurrentGame, GetGame), handed out
// by pointer; the configured game's fields.
struct nwLobbyGame : nwLobbyRecordT<180> {
    // The game's two texts and their rooms, terminator included.
    static constexpr int s_nFirstText = 4;
    static constexpr int s_nFirstTextRoom = 64;
    static constexpr int s_nSecondText = 68;
    static constexpr int s_nSecondTextRoom = 8;
    // Whether joining goes through the lobby (handed to the client start).
    static constexpr int s_nJoinFlag = 76;
    static constexpr int s_nFlagA = 77;
    static constexpr int s_nSwitch8 = 78;
    static constexpr int s_nNumber1 = 80;
    // The host's address: nwAddress's five words.
    static constexpr int s_nHostAddress = 84;
    static constexpr int s_nNumber2 = 108;
    static constexpr int s_nValueB = 112;
    static constexpr int s_nValueA = 116;
    static constexpr int s_nNumber5 = 120;
    static constexpr int s_nValueC = 124;
    static constexpr int s_nFlagB = 128;
    static constexpr int s_nFlagC = 129;
    // Set by every change a script makes to the record.
    static constexpr int s_nChanged = 130;
    static constexpr int s_nSwitch13 = 131;
    static constexpr int s_nSwitch14 = 132;
    // The first option list (6 truths) and the second (5).
    static constexpr int s_nFirstOptions = 133;
    static constexpr int s_nNumFirstOptions = 6;
    static constexpr int s_nSecondOptions = 139;
    static constexpr int s_nNumSecondOptions = 5;
    static constexpr int s_nValueD = 144;
    static constexpr int s_nFlagD = 148;
    // ValueE to ValueK, 4 bytes apart.
    static constexpr int s_nValueE = 152;
    static constexpr int s_nNumValuesEToK = 7;

    nwAddress GetHostAddress() const
    {
        nwAddress address;
        std::memcpy(address.m_nWords, m_bytes + s_nHostAddress, sizeof address.m_nWords);
        return address;
    }
    void SetHostAddress(nwAddress const& address)
    {
        std::memcpy(m_bytes + s_nHostAddress, address.m_nWords, sizeof address.m_nWords);
    }
};
static_assert(nwLobbyGame::s_nHostAddress + sizeof(nwAddress::m_nWords) <= nwLobbyGame::s_nNumber2);
static_assert(nwLobbyGame::s_nValueE + 4 * nwLobbyGame::s_nNumValuesEToK == nwLobbyGame::s_nSize);

// A scoreboard row (GetScoreboardRow, and each row of a scoreboard).
struct nwLobbyScoreboardRowRecord : nwLobbyRecordT<296> {
    static constexpr int s_nNumberA = 12;
    static constexpr int s_nNumberB = 16;
    static constexpr int s_nText = 20;
    static constexpr int s_nTextRoom = 20;
    static constexpr int s_nColumnValues = 40;
    static constexpr int s_nMaxColumns = 64;
};

// A scoreboard (GetScoreboard, GetCurrentScoreboard): its columns, then its
// rows as whole row records. Counts are the service's: a reader takes at
// most the columns a row holds and the rows the record holds.
struct nwLobbyScoreboardRecord : nwLobbyRecordT<82344> {
    static constexpr int s_nColumnCount = 4;
    static constexpr int s_nColumnIds = 8;
    static constexpr int s_nRowCount = 52748;
    static constexpr int s_nRows = 52752;
    static constexpr int s_nMaxRows = (s_nSize - s_nRows) / nwLobbyScoreboardRowRecord::s_nSize;

    // The column count, within 0 to a row's 64 column values.
    int GetNumColumns() const;
    // The row count, within 0 to the s_nMaxRows whole rows the record holds.
    int GetNumRows() const;
    // The byte of row nRow (0 to s_nMaxRows - 1) at nOffset of the row.
    int GetRowOffset(int nRow, int nOffset) const
    {
        cAssert(nRow >= 0 && nRow < s_nMaxRows);
        return s_nRows + nRow * nwLobbyScoreboardRowRecord::s_nSize + nOffset;
    }
    // The position of the first column whose id is nColumnId, or -1.
    int FindColumn(int32_t nColumnId) const;
};
static_assert(nwLobbyScoreboardRecord::s_nMaxRows == 99);

// atoi's syntax (leading blanks, an optional sign, the digits up to the
// first other character; 0 without digits) with a defined result: a number
// beyond 32 bits saturates to INT32_MIN or INT32_MAX. A null text gives 0.
int32_t nwAtoiSaturated(char const* pText);
