#pragma once
// The records that the lobby service keeps or fills for the script's lobby
// actions and values, as byte layouts: every field the scripts read or
// write stands at a fixed byte offset (integers are 32-bit in host order,
// truths one byte, true when not 0, texts narrow and terminated within
// their room). The service owns the game and user records and returns
// them by pointer; mail, friend and scoreboard records are the caller's,
// filled by the service, and live for one evaluation.
//
// Also the one decimal parser of the lobby's board and column texts.
#include "core/cAssert.h"
#include "net/nwAddress.h"

#include <cstdint>
#include <cstring>

// A record of nSize bytes with typed access at byte offsets; an access
// must lie within the record.
template <int nSize>
struct nwLobbyRecordT {
    static constexpr int s_nSize = nSize;

    int32_t GetInt(int nOffset) const
    {
        int32_t n = 0;
        std::memcpy(&n, m_bytes + Checked(nOffset, 4), sizeof n);
        return n;
    }
    void SetInt(int nOffset, int32_t n) { std::memcpy(m_bytes + Checked(nOffset, 4), &n, sizeof n); }
    bool GetTruth(int nOffset) const { return m_bytes[Checked(nOffset, 1)] != 0; }
    void SetTruth(int nOffset, bool b) { m_bytes[Checked(nOffset, 1)] = b ? 1 : 0; }

    uint8_t m_bytes[nSize] = {};

private:
    // The offset itself; outside the record, 0 (an access there is a
    // programmer's error: offsets are this header's constants).
    static int Checked(int nOffset, int nBytes)
    {
        bool const bInside = nOffset >= 0 && nOffset + nBytes <= nSize;
        cAssert(bInside);
        return bInside ? nOffset : 0;
    }
};

// Lobby, Store and statistics operations

// The game record: the current (or hosted) game and the listed ones.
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

// The user record.
struct nwLobbyUser : nwLobbyRecordT<40> {
    // The id every user operation is given.
    static constexpr int s_nUserId = 0;
    static constexpr int s_nText = 4;
    static constexpr int s_nTextRoom = 24;
    static constexpr int s_nNumberA = 28;
    // The user value that scripts set.
    static constexpr int s_nUserValue = 32;
    static constexpr int s_nMark = 36;
};

// The mail record that GetMail fills.
struct nwLobbyMail : nwLobbyRecordT<288> {
    static constexpr int s_nFlags = 4;
    static constexpr int s_nFirstText = 8;
    static constexpr int s_nFirstTextRoom = 20;
    // The second text runs to the record's end.
    static constexpr int s_nSecondText = 28;
};

// The decimal number at the start of pText with the C library's atoi
// syntax (leading white space, an optional sign, digits up to the first
// other character; "12abc" is 12, no digits 0), saturated to the 32-bit
// range instead of overflowing: "99999999999" gives 2,147,483,647. A null
// text gives 0.
int32_t nwAtoiSaturated(char const* pText);
