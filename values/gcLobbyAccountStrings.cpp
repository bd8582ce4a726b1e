/*
 * Gives expressions access to texts held by the lobby's records and by the network layer. A lobby
 * Get asks nwNetwork for the lobby each time it runs, turns its index child into an int, obtains
 * the record and copies one text out through Put, in several cases by way of PutField. The network
 * texts skip the lobby and are fetched into a local buffer. The two classes based on
 * gcStringLValue also have a Set that narrows the caller's text before handing it on. GetName
 * appends a readable form of the expression. The tables near the top tie each class to its block
 * fields and register it.
 */
#include "values/gcLobbyAccountStrings.h"

#include "core/cStr.h"
#include "net/nwNetwork.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// The second argument is the parent type. It has to agree with the base class in the header and
// with the second template argument in s_classes, so the two classes that have a Set name
// gcStringLValue here.
C_TYPE_DEFINE(gcLobbyAccountStrings, gcStringValue, .m_nTypeId = 255);
C_TYPE_DEFINE(gcLobbyConfigStrings, gcStringLValue, .m_nTypeId = 370);
C_TYPE_DEFINE(gcLobbyFriendStrings, gcStringValue, .m_nTypeId = 452);
C_TYPE_DEFINE(gcLobbyGameStrings, gcStringLValue, .m_nTypeId = 388);
C_TYPE_DEFINE(gcLobbyMailStrings, gcStringValue, .m_nTypeId = 503);
C_TYPE_DEFINE(gcLobbyUserStrings, gcStringValue, .m_nTypeId = 396);
C_TYPE_DEFINE(gcLobbyScoreboardRowStrings, gcStringValue, .m_nTypeId = 296);
C_TYPE_DEFINE(gcLobbyScoreboardStrings, gcStringValue, .m_nTypeId = 293);
C_TYPE_DEFINE(gcNetworkConfigStrings, gcStringValue, .m_nTypeId = 248);

namespace {

using Account = gcLobbyAccountStrings;
using Config = gcLobbyConfigStrings;
using Friend = gcLobbyFriendStrings;
using Game = gcLobbyGameStrings;
using Mail = gcLobbyMailStrings;
using User = gcLobbyUserStrings;
using Row = gcLobbyScoreboardRowStrings;
using Board = gcLobbyScoreboardStrings;
using Network = gcNetworkConfigStrings;

// The entries stand in the order of the block's fields, which is not always the order of the
// members. The row table lists m_nField before m_row although the class declares m_row first, and
// the network table starts with the selector. Sorting them by declaration would read values into
// the wrong members.
constexpr gcActionField<Account> s_accountFields[] = {gcField<&Account::m_nAccount>(), gcField<&Account::m_index>(),
                                                      gcField<&Account::m_nField>()};
constexpr gcActionField<Config> s_configFields[] = {gcField<&Config::m_nSelector>()};
constexpr gcActionField<Friend> s_friendFields[] = {gcField<&Friend::m_index>(), gcField<&Friend::m_nField>()};
constexpr gcActionField<Game> s_gameFields[] = {gcField<&Game::m_nGame>(), gcField<&Game::m_index>(),
                                                gcField<&Game::m_nField>()};
constexpr gcActionField<Mail> s_mailFields[] = {gcField<&Mail::m_index>(), gcField<&Mail::m_nField>()};
constexpr gcActionField<User> s_userFields[] = {gcField<&User::m_index>(), gcField<&User::m_nField>()};
constexpr gcActionField<Row> s_rowFields[] = {gcField<&Row::m_nField>(), gcField<&Row::m_row>()};
constexpr gcActionField<Board> s_boardFields[] = {gcField<&Board::m_board>(), gcField<&Board::m_row>(),
                                                  gcField<&Board::m_nField>(), gcField<&Board::m_pBoardText>(),
                                                  gcField<&Board::m_nBoardSource>()};
constexpr gcActionField<Network> s_networkFields[] = {gcField<&Network::m_nSelector>(), gcField<&Network::m_index>()};

// The largest room of a record text (the mail's second text).
constexpr int kMaxRoom = nwLobbyMail::s_nSecondTextRoom;
// The narrow buffers of the texts handed to the lobby and the network
// layer's texts: 254 and 255 characters and a terminator.
constexpr int kConfigText = 255;
constexpr int kNetworkText = 256;
// A board text: 19 characters and a terminator.
constexpr int kBoardText = 20;

// Writes a record's text (within its room) into the caller's buffer,
// widened, cut to nCapacity - 1 characters.
void Put(char16_t* pBuffer, int nCapacity, std::string_view text)
{
    // Without this, a capacity of 0 would leave no room even for the terminator. Callers such as
    // PutField rely on the test being made here.
    if (nCapacity <= 0)
        return;
    // The extra byte is for a text that fills its whole room and so brings no terminator of its
    // own.
    char narrow[kMaxRoom + 1];
    // The view carries a length and need not end in a zero, so it is copied by length and
    // terminated here, because cStrCopy is given no source length. The limit keeps a text longer
    // than kMaxRoom inside the array.
    size_t const nLength = std::min(text.size(), sizeof narrow - 1);
    std::memcpy(narrow, text.data(), nLength);
    narrow[nLength] = '\0';
    cStrCopy(pBuffer, narrow, nCapacity);
}

// The text of field 0 or 1 of a record; nothing for any other field.
template <class R>
void PutField(char16_t* pBuffer, int nCapacity, R const& record, int32_t nField)
{
    // Works for any record type that defines the four offset and room constants used here. Records
    // with a single text, such as the account and the user, lack the pair and call Put directly.
    if (nField == 0)
        Put(pBuffer, nCapacity, record.GetText(R::s_nFirstText, R::s_nFirstTextRoom));
    else if (nField == 1)
        Put(pBuffer, nCapacity, record.GetText(R::s_nSecondText, R::s_nSecondTextRoom));
}

// Appends "pPrefix[", pWord, "].???".
void AppendWordName(char* pBuffer, char const* pPrefix, char const* pWord)
{
    gcExpression::AppendText(pBuffer, pPrefix);
    gcExpression::AppendText(pBuffer, "[");
    gcExpression::AppendText(pBuffer, pWord);
    gcExpression::AppendTextF(pBuffer, "].%s", "???");
}

} // namespace

// The three numbers are equal within each form because each of these blocks is read in exactly one
// version. They have to change together with the field table when a block's layout changes.
gcActionForm<Account> const gcLobbyAccountStrings::s_form{2, 2, 2, s_accountFields};
gcActionForm<Config> const gcLobbyConfigStrings::s_form{1, 1, 1, s_configFields};
gcActionForm<Friend> const gcLobbyFriendStrings::s_form{1, 1, 1, s_friendFields};
gcActionForm<Game> const gcLobbyGameStrings::s_form{3, 3, 3, s_gameFields};
gcActionForm<Mail> const gcLobbyMailStrings::s_form{1, 1, 1, s_mailFields};
gcActionForm<User> const gcLobbyUserStrings::s_form{1, 1, 1, s_userFields};
gcActionForm<Row> const gcLobbyScoreboardRowStrings::s_form{1, 1, 1, s_rowFields};
gcActionForm<Board> const gcLobbyScoreboardStrings::s_form{1, 1, 1, s_boardFields};
gcActionForm<Network> const gcNetworkConfigStrings::s_form{10, 10, 10, s_networkFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<Account, gcStringValue>("gcLobbyAccountStrings"),
    gcValueClassOf<Config, gcStringLValue>("gcLobbyConfigStrings"),
    gcValueClassOf<Friend, gcStringValue>("gcLobbyFriendStrings"),
    gcValueClassOf<Game, gcStringLValue>("gcLobbyGameStrings"),
    gcValueClassOf<Mail, gcStringValue>("gcLobbyMailStrings"),
    gcValueClassOf<User, gcStringValue>("gcLobbyUserStrings"),
    gcValueClassOf<Row, gcStringValue>("gcLobbyScoreboardRowStrings"),
    gcValueClassOf<Board, gcStringValue>("gcLobbyScoreboardStrings"),
    gcValueClassOf<Network, gcStringValue>("gcNetworkConfigStrings"),
};
// Nothing uses this object by name; constructing it is what hands the table over. It stays below
// s_classes because objects of one file that need dynamic initialization are set up in order of
// definition.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Accounts

void gcLobbyAccountStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    nwLobbyAccountRecord account;
    // An account code that is neither of the two returns before any text is copied, so the
    // caller's buffer is left alone.
    if (m_nAccount == Current)
        pLobby->GetCurrentAccount(&account);
    else if (m_nAccount == ByIndex)
        pLobby->GetAccount(gcValueToInt(m_index), &account);
    else
        return;
    if (m_nField == FirstText)
        Put(pBuffer, nCapacity, account.GetText(nwLobbyAccountRecord::s_nText, nwLobbyAccountRecord::s_nTextRoom));
}

void gcLobbyAccountStrings::GetName(char* pBuffer) const
{
    // Only Current is shown as a word. Any other code is shown with the index, even one for which
    // Get gives nothing.
    if (m_nAccount == Current)
        AppendWordName(pBuffer, "LobbyAccount", "Current");
    else
        gcAppendIndexedText(pBuffer, "LobbyAccount", m_index);
}

// ---------------------------------------------------------------------------
// The configuration text

void gcLobbyConfigStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    // The capacity is tested here because this text goes straight to cStrCopy and does not pass
    // through Put.
    if (!pLobby || m_nSelector != ConfigString || nCapacity <= 0)
        return;
    cStrCopy(pBuffer, pLobby->GetConfigString(), nCapacity);
}

void gcLobbyConfigStrings::Set(char16_t const* pText) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby || m_nSelector != ConfigString)
        return;
    // A text of 300 characters reaches the lobby as its first 254. The array lives only until Set
    // returns, so the pointer passed on is valid just for the duration of the call.
    char narrow[kConfigText];
    cStrCopy(narrow, pText, kConfigText);
    pLobby->SetConfigString(narrow);
}

void gcLobbyConfigStrings::GetName(char* pBuffer) const { gcExpression::AppendTextF(pBuffer, "Lobby[ %s ]", "???"); }

// ---------------------------------------------------------------------------
// Friends, mail and users

void gcLobbyFriendStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    // The record is a local that the lobby fills, so its text has to be copied into the caller's
    // buffer before the method returns.
    nwLobbyFriendRecord friendRecord;
    pLobby->GetFriend(gcValueToInt(m_index), &friendRecord);
    PutField(pBuffer, nCapacity, friendRecord, m_nField);
}

void gcLobbyFriendStrings::GetName(char* pBuffer) const { gcAppendIndexedText(pBuffer, "LobbyFriend", m_index); }

void gcLobbyMailStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    nwLobbyMail mail;
    pLobby->GetMail(gcValueToInt(m_index), &mail);
    PutField(pBuffer, nCapacity, mail, m_nField);
}

void gcLobbyMailStrings::GetName(char* pBuffer) const { gcAppendIndexedText(pBuffer, "LobbyMail", m_index); }

void gcLobbyUserStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    // Here the lobby returns a pointer instead of filling a local record, so null has to be ruled
    // out before the text is read.
    nwLobbyUser const* const pUser = pLobby->GetUser(gcValueToInt(m_index));
    if (pUser && m_nField == 0)
        Put(pBuffer, nCapacity, pUser->GetText(nwLobbyUser::s_nText, nwLobbyUser::s_nTextRoom));
}

void gcLobbyUserStrings::GetName(char* pBuffer) const { gcAppendIndexedText(pBuffer, "LobbyUser", m_index); }

// ---------------------------------------------------------------------------
// Games

void gcLobbyGameStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    nwLobbyGame const* pGame = nullptr;
    // Current and Hosted read the same game. They differ only in GetName and in Set, which accepts
    // Hosted alone.
    if (m_nGame == Current || m_nGame == Hosted)
        pGame = pLobby->GetCurrentGame();
    else if (m_nGame == ByIndex)
        pGame = pLobby->GetGame(gcValueToInt(m_index));
    // Null covers both a lobby that returns no game and a game code outside the three.
    if (pGame)
        PutField(pBuffer, nCapacity, *pGame, m_nField);
}

void gcLobbyGameStrings::Set(char16_t const* pText) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    // Current is refused although it names the same record, which makes it a read-only view of the
    // game.
    if (!pLobby || m_nGame != Hosted)
        return;
    nwLobbyGame* const pGame = pLobby->GetCurrentGame();
    if (!pGame)
        return;
    using R = nwLobbyGame;
    // One array serves both fields, so it takes the larger room, 64 bytes against 8. If the second
    // room ever grew past the first, the copy for field 1 would overrun it.
    char narrow[R::s_nFirstTextRoom];
    if (m_nField == 0) {
        cStrCopy(narrow, pText, R::s_nFirstTextRoom);
        pGame->SetText(R::s_nFirstText, R::s_nFirstTextRoom, narrow);
    } else if (m_nField == 1) {
        // The capacity is the second room, not the size of the array: "ABCDEFGHIJ" is stored as
        // "ABCDEFG" and a terminator.
        cStrCopy(narrow, pText, R::s_nSecondTextRoom);
        pGame->SetText(R::s_nSecondText, R::s_nSecondTextRoom, narrow);
    }
    // A raw byte of the record at offset s_nChanged, written after the text is in place. The early
    // returns above leave it untouched.
    pGame->m_bytes[R::s_nChanged] = 1;
}

void gcLobbyGameStrings::GetName(char* pBuffer) const
{
    if (m_nGame == Current)
        AppendWordName(pBuffer, "LobbyGame", "Current");
    else if (m_nGame == Hosted)
        AppendWordName(pBuffer, "LobbyGame", "Hosted");
    else
        gcAppendIndexedText(pBuffer, "LobbyGame", m_index);
}

// ---------------------------------------------------------------------------
// Scoreboards

void gcLobbyScoreboardRowStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    // The row is checked before the lobby is asked, so a negative one fetches nothing. The number
    // selects a single row record, whereas gcLobbyScoreboardStrings fetches a board and picks the
    // row inside it.
    int const nRow = gcValueToInt(m_row);
    if (nRow < 0)
        return;
    nwLobbyScoreboardRowRecord row;
    pLobby->GetScoreboardRow(nRow, &row);
    if (m_nField == 0)
        Put(pBuffer, nCapacity,
            row.GetText(nwLobbyScoreboardRowRecord::s_nText, nwLobbyScoreboardRowRecord::s_nTextRoom));
}

void gcLobbyScoreboardRowStrings::GetName(char* pBuffer) const
{
    gcAppendIndexedText(pBuffer, "LobbyScoreboardRow", m_row);
}

void gcLobbyScoreboardStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return;
    // Stays 0 when the board is to come from a text but no text value is set, so board 0 is then
    // fetched.
    int nBoard = 0;
    // Any source code other than BoardNumber means the board text.
    if (m_nBoardSource == BoardNumber)
        nBoard = gcValueToInt(m_board);
    else if (gcStringValue const* const pText = m_pBoardText.Get()) {
        // Zeroed first because a string value may write nothing at all, as the lobby texts here do
        // without a lobby. cAtoI then still finds a terminator.
        char16_t text[kBoardText] = {};
        pText->Get(text, kBoardText);
        nBoard = cAtoI(text);
    }
    nwLobbyScoreboardRecord board;
    pLobby->GetScoreboard(nBoard, &board);
    if (m_nField != 0)
        return;
    int const nRow = gcValueToInt(m_row);
    // The record's own row count is the limit: with 10 rows, row 9 is the last and row 10 leaves
    // the buffer as it was. GetRowOffset turns the row and the text's place within a row into an
    // offset in the whole board record.
    if (nRow >= 0 && nRow < board.GetNumRows())
        Put(pBuffer, nCapacity,
            board.GetText(board.GetRowOffset(nRow, nwLobbyScoreboardRowRecord::s_nText),
                          nwLobbyScoreboardRowRecord::s_nTextRoom));
}

void gcLobbyScoreboardStrings::GetName(char* pBuffer) const
{
    gcExpression::AppendText(pBuffer, "LobbyScoreboard[");
    if (m_nBoardSource == BoardNumber)
        gcAppendValueText(pBuffer, m_board);
    else
        gcAppendStringName(pBuffer, m_pBoardText, "<none>");
    gcExpression::AppendText(pBuffer, "][");
    gcAppendValueText(pBuffer, m_row);
    gcExpression::AppendTextF(pBuffer, "].%s", "???");
}

// ---------------------------------------------------------------------------
// Network configuration

void gcNetworkConfigStrings::Get(char16_t* pBuffer, int nCapacity) const
{
    if (nCapacity <= 0)
        return;
    // The last byte stays a terminator whatever the network layer writes.
    char text[kNetworkText] = {};
    // Only the interface name uses m_index; the other selectors ignore it.
    switch (m_nSelector) {
    case InterfaceName: nwNetwork::GetInterfaceName(gcValueToInt(m_index), text, kNetworkText - 1); break;
    case InterfaceStatus: nwNetwork::GetInterfaceStatus(text, kNetworkText - 1); break;
    case LastErrorString: nwNetwork::GetLastErrorString(text, kNetworkText - 1); break;
    case EULA: nwNetwork::GetEULA(text, kNetworkText - 1); break;
    default: break;
    }
    // Reached for every selector, including the default, where the zeroed array yields just a
    // terminator.
    cStrCopy(pBuffer, text, nCapacity);
}

void gcNetworkConfigStrings::GetName(char* pBuffer) const
{
    if (m_nSelector == InterfaceName) {
        gcExpression::AppendText(pBuffer, "NetworkConfig[");
        gcAppendValueText(pBuffer, m_index);
        gcExpression::AppendText(pBuffer, "].");
    }
    gcExpression::AppendText(pBuffer, "???");
}
