/*
 * Turns a flat run of bytes into a lobby double and a set of lobby values, and back.
 * FuzzLobbyInput walks the fields in one fixed order and calls the same methods on whichever IO
 * object it gets: the reader fills fields and makes children, the writer appends what they hold.
 * Each pair of methods must therefore agree on the bytes it takes. The format has no tags, so
 * position alone says which field a byte belongs to. FuzzLobbyValues must be built before the
 * walk, which follows its pointers unchecked.
 */
#pragma once
// The input of the lobby-records target and what its seeds share: the
// lobby double's answers and records, then the fields and children of one
// value of each lobby class, laid out by one description (FuzzLobbyInput)
// that both reads an input (FuzzLobbyReader) and writes a seed
// (FuzzLobbyWriter). Integers and floats are 4 bytes in host order; a
// child is a presence byte and its number; a text child a presence byte,
// a length byte and its bytes (each a character). An input that ends early
// reads zeros.
#include "fuzz/support/FuzzSupport.h"
#include "script/gcLValue.h"
#include "script/values/gcValue.h"
#include "tests/fixtures/net/LobbyRecordsDouble.h"
#include "values/gcLobbyAccountStrings.h"
#include "values/gcValLobbyMailInfo.h"
#include "values/gcValLobbyStatus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A text child holding a text of the input; never stored or copied.
class FuzzText : public gcStringValue {
public:
    explicit FuzzText(cBase* pOwner) : gcStringValue(pOwner) {}
    void AssignCopy(cBase const*) override {}
    // Copies as much of the text as fits and always terminates what it writes: "subject" with a
    // capacity of 5 gives "subj" and the terminator, and a capacity of 1 gives the terminator
    // alone.
    void Get(char16_t* pBuffer, int nCapacity) const override
    {
        // Has to come before the cast below: a capacity of 0 would turn -1 into a huge size_t and
        // lift the limit on the copy. The buffer is left untouched here.
        if (nCapacity <= 0)
            return;
        size_t const n = std::min(m_text.size(), static_cast<size_t>(nCapacity - 1));
        std::copy_n(m_text.begin(), n, pBuffer);
        pBuffer[n] = u'\0';
    }
    void GetName(char* pBuffer) const override { gcExpression::AppendText(pBuffer, "text"); }

    std::u16string m_text;
};

// One value of each lobby class, made in pPool.
struct FuzzLobbyValues {
    explicit FuzzLobbyValues(cMemPool* pPool);
    ~FuzzLobbyValues();
    // The destructor deletes every object pointed to, so a copy would delete the same objects a
    // second time.
    FuzzLobbyValues(FuzzLobbyValues const&) = delete;
    FuzzLobbyValues& operator=(FuzzLobbyValues const&) = delete;

    gcValLobbyStatus* m_pStatus;
    gcValLobbySessionStatus* m_pSession;
    gcValLobbyConnectionStatus* m_pConnection;
    gcValLobbyOptions* m_pOptions;
    gcValLobbyInfo* m_pInfo;
    gcValLobbyMailInfo* m_pMail;
    gcValLobbyUserInfo* m_pUser;
    gcValLobbyFriendInfo* m_pFriend;
    gcValLobbyGameInfo* m_pGame;
    gcValLobbyScoreboardInfo* m_pBoard;
    gcValLobbyScoreboardRowInfo* m_pBoardRow;
    gcLobbyAccountStrings* m_pAccountText;
    gcLobbyConfigStrings* m_pConfigText;
    gcLobbyFriendStrings* m_pFriendText;
    gcLobbyGameStrings* m_pGameText;
    gcLobbyMailStrings* m_pMailText;
    gcLobbyUserStrings* m_pUserText;
    gcLobbyScoreboardRowStrings* m_pBoardRowText;
    gcLobbyScoreboardStrings* m_pBoardText;
    gcNetworkConfigStrings* m_pNetworkText;
    // What the settable values are set to, and the texts' buffer sizes.
    float m_fOptionSet = 0.0f;
    std::u16string m_configSet;
    std::u16string m_gameSet;
    // Comes from the input as raw bytes, so it can be zero or negative as well as huge.
    int32_t m_nCapacity = 64;
};

// Reads the layout from an input.
class FuzzLobbyReader {
public:
    FuzzLobbyReader(uint8_t const* pData, size_t nSize, cMemPool* pPool)
        : m_pData(pData), m_nSize(nSize), m_pPool(pPool)
    {
    }

    // Copies what is left, up to nCount, and zeroes the rest. With 2 bytes left and 4 asked for, 2
    // are copied, 2 are zeroed and the position stops at the end, so every later read yields
    // zeros.
    void Bytes(void* pTo, size_t nCount)
    {
        size_t const n = std::min(nCount, m_nSize - m_nAt);
        std::memcpy(pTo, m_pData + m_nAt, n);
        std::memset(static_cast<uint8_t*>(pTo) + n, 0, nCount - n);
        m_nAt += n;
    }
    // The field's own type sets how many bytes are taken, so changing a field's type moves
    // everything after it in the layout. The bytes are copied unconverted, which suits only
    // trivially copyable types.
    template <class T>
    void Scalar(T& value)
    {
        Bytes(&value, sizeof value);
    }
    void Truth(bool& b)
    {
        uint8_t n = 0;
        Scalar(n);
        // Only the lowest bit counts, so any input byte is valid: 2 reads as false, 3 as true.
        b = (n & 1) != 0;
    }
    // The length takes two bytes and is capped at nMax; only the capped number of bytes is
    // consumed. A length of 500 with a cap of 400 takes 400 bytes, and the next field starts right
    // after them. If the input runs out, the text keeps its length and is filled up with zero
    // characters.
    void Text(std::string& text, size_t nMax)
    {
        uint16_t nLength = 0;
        Scalar(nLength);
        text.resize(std::min<size_t>(nLength, nMax));
        Bytes(text.data(), text.size());
    }
    void Text(std::u16string& text)
    {
        std::string narrow;
        Text(narrow, 255);
        // Each byte widens to one char16_t. Where char is signed, a byte of 0xE9 becomes 0xFFE9;
        // the writer keeps only the low byte, so the input byte still survives a round trip.
        text.assign(narrow.begin(), narrow.end());
    }
    // An absent child leaves the slot as it was.
    void Child(gcDesiredValue& slot)
    {
        bool bSet = false;
        Truth(bSet);
        float fValue = 0.0f;
        // Read before the presence test so that a number child takes 5 bytes whether present or
        // not, matching the writer.
        Scalar(fValue);
        if (!bSet)
            return;
        auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(m_pPool, slot.GetOwner()));
        // New may give null when the pool has no room; the slot is then passed a null child.
        if (pNumber)
            pNumber->SetValue(fValue);
        slot.Set(pNumber);
    }
    void Child(cBasePtrT<gcStringValue>& slot)
    {
        bool bSet = false;
        Truth(bSet);
        std::u16string text;
        // Consumed even when the child is absent, since the writer puts a length there in both
        // cases.
        Text(text);
        if (!bSet)
            return;
        auto* const pText = new (m_pPool) FuzzText(slot.GetOwner());
        if (pText)
            pText->m_text = text;
        slot.Set(pText);
    }

private:
    uint8_t const* m_pData;
    size_t m_nSize;
    // Never passes m_nSize, because Bytes advances it by no more than what is left; the
    // subtraction there relies on this to not wrap around.
    size_t m_nAt = 0;
    cMemPool* m_pPool;
};

// Writes the layout into a seed.
class FuzzLobbyWriter {
public:
    void Bytes(void const* pFrom, size_t nCount)
    {
        auto const* const p = static_cast<uint8_t const*>(pFrom);
        m_bytes.insert(m_bytes.end(), p, p + nCount);
    }
    template <class T>
    void Scalar(T const& value)
    {
        Bytes(&value, sizeof value);
    }
    // Goes through a uint8_t so that a truth value is one byte of 0 or 1, whatever the size of
    // bool.
    void Truth(bool const& b) { Scalar(static_cast<uint8_t>(b ? 1 : 0)); }
    void Text(std::string const& text, size_t nMax)
    {
        // The cap is applied before the narrowing. A text of 70,000 characters capped at 400
        // stores 400; narrowed first, its length would wrap to 4,464. A cap must itself fit 16
        // bits, as 255 and 400 do.
        auto const nLength = static_cast<uint16_t>(std::min(text.size(), nMax));
        Scalar(nLength);
        Bytes(text.data(), nLength);
    }
    void Text(std::u16string const& text)
    {
        std::string narrow;
        for (char16_t c : text)
            narrow.push_back(static_cast<char>(c));
        Text(narrow, 255);
    }
    void Child(gcDesiredValue const& slot)
    {
        // The cast is unchecked: a slot written to a seed must hold a gcValNumber, as the reader
        // and the seeds' Number put there.
        auto const* const pNumber = static_cast<gcValNumber const*>(slot.Get());
        Truth(pNumber != nullptr);
        Scalar(pNumber ? pNumber->Evaluate() : 0.0f);
    }
    void Child(cBasePtrT<gcStringValue> const& slot)
    {
        // Likewise unchecked, so the child must be a FuzzText. An absent one is written as three
        // zero bytes, its presence byte and an empty length.
        auto const* const pText = static_cast<FuzzText const*>(slot.Get());
        Truth(pText != nullptr);
        Text(pText ? pText->m_text : std::u16string());
    }

    FuzzBytes m_bytes;
};

// The layout: whether a lobby is installed, its answers and records, the
// scoreboard (its counts and column ids, then one row's bytes repeated
// over the whole row area, past the record's whole rows too), then each
// value's fields and children.
template <class IO, class Lobby, class Values>
void FuzzLobbyInput(IO& io, bool& bLobby, Lobby& lobby, Values& values)
{
    // The order of the calls is the file format. Inserting, removing or moving one shifts all that
    // follows, so inputs saved earlier would then fill different fields.
    io.Truth(bLobby);
    for (auto& n : lobby.m_nStatus)
        io.Scalar(n);
    io.Scalar(lobby.m_nSessionState);
    io.Scalar(lobby.m_nConnectionState);
    io.Truth(lobby.m_bOption[0]);
    io.Truth(lobby.m_bOption[1]);
    for (auto& n : lobby.m_nInfo)
        io.Scalar(n);
    io.Scalar(lobby.m_fInfo13);
    io.Scalar(lobby.m_nMailQuery9);
    for (auto& n : lobby.m_nUserQuery)
        io.Scalar(n);
    io.Scalar(lobby.m_nUserFlags);
    io.Scalar(lobby.m_nFriendQuery13);
    io.Scalar(lobby.m_nFriendQuery16);
    io.Scalar(lobby.m_nBoardQuery5);
    io.Truth(lobby.m_bHasUser);
    io.Truth(lobby.m_bHasCurrentGame);
    io.Truth(lobby.m_bHasListedGame);
    io.Truth(lobby.m_bHasConfig);
    io.Text(lobby.m_config, 400);
    // Records travel as whole raw byte arrays with no length in front, so texts without a
    // terminator and arbitrary numbers inside them reach the lobby unchanged.
    io.Bytes(lobby.m_account.m_bytes, sizeof lobby.m_account.m_bytes);
    io.Bytes(lobby.m_mail.m_bytes, sizeof lobby.m_mail.m_bytes);
    io.Bytes(lobby.m_friend.m_bytes, sizeof lobby.m_friend.m_bytes);
    io.Bytes(lobby.m_row.m_bytes, sizeof lobby.m_row.m_bytes);
    io.Bytes(lobby.m_user.m_bytes, sizeof lobby.m_user.m_bytes);
    io.Bytes(lobby.m_currentGame.m_bytes, sizeof lobby.m_currentGame.m_bytes);
    io.Bytes(lobby.m_listedGame.m_bytes, sizeof lobby.m_listedGame.m_bytes);
    nwLobbyScoreboardRecord& board = *lobby.m_pBoard;
    // Takes the record from its start through the last possible column id, 4 bytes per id,
    // whatever the column count says.
    io.Bytes(board.m_bytes, nwLobbyScoreboardRecord::s_nColumnIds + 4 * nwLobbyScoreboardRowRecord::s_nMaxColumns);
    // Not clamped to the rows the record can hold, so counts such as 200 or -1 come through as
    // they are.
    io.Bytes(board.m_bytes + nwLobbyScoreboardRecord::s_nRowCount, 4);
    // Only the bytes of the first row are part of the layout; text or numbers set in later rows do
    // not reach a seed.
    io.Bytes(board.m_bytes + nwLobbyScoreboardRecord::s_nRows, nwLobbyScoreboardRowRecord::s_nSize);

    auto& v = values;
    io.Scalar(v.m_nCapacity);
    // Selectors are passed on raw, with no range check, so an input can select codes that no class
    // knows.
    io.Scalar(v.m_pStatus->m_nSelector);
    io.Scalar(v.m_pStatus->m_nStatus);
    io.Scalar(v.m_pSession->m_nState);
    io.Scalar(v.m_pConnection->m_nState);
    io.Scalar(v.m_pOptions->m_nSelector);
    io.Scalar(v.m_fOptionSet);
    io.Scalar(v.m_pInfo->m_nSelector);
    io.Scalar(v.m_pMail->m_nSelector);
    io.Child(v.m_pMail->m_index);
    io.Scalar(v.m_pUser->m_nList);
    io.Scalar(v.m_pUser->m_nSelector);
    io.Child(v.m_pUser->m_index);
    io.Scalar(v.m_pFriend->m_nList);
    io.Scalar(v.m_pFriend->m_nSelector);
    io.Child(v.m_pFriend->m_index);
    io.Scalar(v.m_pGame->m_nSource);
    io.Scalar(v.m_pGame->m_nSelector);
    io.Child(v.m_pGame->m_index);
    io.Child(v.m_pGame->m_slot);
    io.Scalar(v.m_pBoard->m_nSelector);
    io.Scalar(v.m_pBoard->m_nIdSource);
    io.Child(v.m_pBoard->m_board);
    io.Child(v.m_pBoard->m_argument);
    io.Child(v.m_pBoard->m_row);
    io.Child(v.m_pBoard->m_column);
    io.Child(v.m_pBoard->m_pBoardText);
    io.Child(v.m_pBoard->m_pColumnText);
    io.Scalar(v.m_pBoardRow->m_nSelector);
    io.Scalar(v.m_pBoardRow->m_nIdSource);
    io.Child(v.m_pBoardRow->m_row);
    io.Child(v.m_pBoardRow->m_column);
    io.Child(v.m_pBoardRow->m_pColumnText);
    io.Scalar(v.m_pAccountText->m_nAccount);
    io.Child(v.m_pAccountText->m_index);
    io.Scalar(v.m_pAccountText->m_nField);
    io.Scalar(v.m_pConfigText->m_nSelector);
    // Has no presence byte, unlike the text children, because it is a plain string that always
    // exists.
    io.Text(v.m_configSet);
    io.Child(v.m_pFriendText->m_index);
    io.Scalar(v.m_pFriendText->m_nField);
    io.Scalar(v.m_pGameText->m_nGame);
    io.Child(v.m_pGameText->m_index);
    io.Scalar(v.m_pGameText->m_nField);
    io.Text(v.m_gameSet);
    io.Child(v.m_pMailText->m_index);
    io.Scalar(v.m_pMailText->m_nField);
    io.Child(v.m_pUserText->m_index);
    io.Scalar(v.m_pUserText->m_nField);
    io.Child(v.m_pBoardRowText->m_row);
    io.Scalar(v.m_pBoardRowText->m_nField);
    io.Child(v.m_pBoardText->m_board);
    io.Child(v.m_pBoardText->m_row);
    io.Scalar(v.m_pBoardText->m_nField);
    io.Scalar(v.m_pBoardText->m_nBoardSource);
    io.Child(v.m_pBoardText->m_pBoardText);
    io.Child(v.m_pNetworkText->m_index);
    io.Scalar(v.m_pNetworkText->m_nSelector);
}
