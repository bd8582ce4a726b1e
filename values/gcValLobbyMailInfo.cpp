/*
 * Supplies numbers read from the network lobby: mail, users, friends, games and scoreboards. Each
 * Evaluate asks nwNetwork for the lobby, gives 0.0 without one, turns its stored index or id into
 * a record and lets m_nSelector pick a field, a flag bit or a direct lobby query. Flags and tests
 * come out as 1.0 or 0.0 through Truth. The two scoreboard types share Id and Cell to find a
 * column by number or by text; one reads rows inside a board it names, the other a row the lobby
 * returns by index alone. The GetText methods describe the stored choice without asking the lobby.
 */
#include "values/gcValLobbyMailInfo.h"

#include "core/cStr.h"
#include "net/nwNetwork.h"

#include <cmath>

C_TYPE_DEFINE(gcValLobbyMailInfo, gcValue, .m_nTypeId = 500);
C_TYPE_DEFINE(gcValLobbyUserInfo, gcValue, .m_nTypeId = 458);
C_TYPE_DEFINE(gcValLobbyFriendInfo, gcValue, .m_nTypeId = 453);
C_TYPE_DEFINE(gcValLobbyGameInfo, gcValue, .m_nTypeId = 390);
C_TYPE_DEFINE(gcValLobbyScoreboardInfo, gcValue, .m_nTypeId = 292);
C_TYPE_DEFINE(gcValLobbyScoreboardRowInfo, gcValue, .m_nTypeId = 295);

namespace {

using Mail = gcValLobbyMailInfo;
using User = gcValLobbyUserInfo;
using Friend = gcValLobbyFriendInfo;
using Game = gcValLobbyGameInfo;
using Board = gcValLobbyScoreboardInfo;
using BoardRow = gcValLobbyScoreboardRowInfo;

constexpr gcActionField<Mail> s_mailFields[] = {gcField<&Mail::m_nSelector>(), gcField<&Mail::m_index>()};
constexpr gcActionField<User> s_userFields[] = {gcField<&User::m_nList>(), gcField<&User::m_nSelector>(),
                                                gcField<&User::m_index>()};
constexpr gcActionField<Friend> s_friendFields[] = {gcField<&Friend::m_nList>(), gcField<&Friend::m_nSelector>(),
                                                    gcField<&Friend::m_index>()};
// The 3 on m_slot ties it to version 3 of the block, while the form below also accepts version 2,
// which has no slot.
constexpr gcActionField<Game> s_gameFields[] = {gcField<&Game::m_nSource>(), gcField<&Game::m_nSelector>(),
                                                gcField<&Game::m_index>(), gcField<&Game::m_slot>(3)};
constexpr gcActionField<Board> s_boardFields[] = {
    gcField<&Board::m_nSelector>(),  gcField<&Board::m_nIdSource>(),   gcField<&Board::m_board>(),
    gcField<&Board::m_row>(),        gcField<&Board::m_argument>(),    gcField<&Board::m_column>(),
    gcField<&Board::m_pBoardText>(), gcField<&Board::m_pColumnText>(),
};
constexpr gcActionField<BoardRow> s_boardRowFields[] = {
    gcField<&BoardRow::m_nSelector>(), gcField<&BoardRow::m_nIdSource>(),   gcField<&BoardRow::m_row>(),
    gcField<&BoardRow::m_column>(),    gcField<&BoardRow::m_pColumnText>(),
};

// Callers pass masked integers as well as bools; the conversion to bool makes a surviving bit such
// as 0x200 read 1.0 and not 512.
float Truth(bool b) { return b ? 1.0f : 0.0f; }

// A board or column named by text: the text's first 19 characters read as
// atoi does; 0 without a text.
int TextId(cBasePtrT<gcStringValue> const& text)
{
    // Room for 19 characters and the terminator; a longer text is cut before it is read as a
    // number.
    char narrow[20];
    gcNarrowText(text, narrow, sizeof narrow);
    return nwAtoiSaturated(narrow);
}

// A board or column id: the number with id source 0, else the text.
int Id(int32_t nIdSource, gcDesiredValue const& number, cBasePtrT<gcStringValue> const& text)
{
    // Exactly one of the two operands is used, and every id source other than 0 selects the text.
    // The unused operand is not evaluated.
    return nIdSource == 0 ? gcValueToInt(number) : TextId(text);
}

// The column value of a row whose columns the scoreboard lists: the first
// column of the wanted id; 0.0 when the board has no such column.
float Cell(nwLobbyScoreboardRecord const& board, int nColumnId, auto const& readColumn)
{
    // The id is not a position: the board's own column list translates it, and a negative result
    // means the id is not listed.
    int const nColumn = board.FindColumn(nColumnId);
    // Column values are 4 bytes each, so the column at position 2 is read at s_nColumnValues + 8.
    // The offset is relative to the row; readColumn decides where that row lies, which lets both
    // scoreboard types share this code.
    return nColumn < 0 ? 0.0f
                       : static_cast<float>(readColumn(nwLobbyScoreboardRowRecord::s_nColumnValues + 4 * nColumn));
}

// Appends "[", the board or column's text, "]".
void AppendIdText(char* pBuffer, int32_t nIdSource, gcDesiredValue const& number, cBasePtrT<gcStringValue> const& text)
{
    gcExpression::AppendText(pBuffer, "[");
    if (nIdSource == 0)
        gcAppendValueText(pBuffer, number);
    else
        gcAppendStringName(pBuffer, text, "<none>");
    gcExpression::AppendText(pBuffer, "]");
}

void AppendValueInBrackets(char* pBuffer, gcDesiredValue const& value)
{
    gcExpression::AppendText(pBuffer, "[");
    gcAppendValueText(pBuffer, value);
    gcExpression::AppendText(pBuffer, "]");
}

} // namespace

gcActionForm<Mail> const gcValLobbyMailInfo::s_form{1, 1, 1, s_mailFields};
gcActionForm<User> const gcValLobbyUserInfo::s_form{1, 1, 1, s_userFields};
gcActionForm<Friend> const gcValLobbyFriendInfo::s_form{1, 1, 1, s_friendFields};
gcActionForm<Game> const gcValLobbyGameInfo::s_form{3, 2, 3, s_gameFields};
gcActionForm<Board> const gcValLobbyScoreboardInfo::s_form{1, 1, 1, s_boardFields};
gcActionForm<BoardRow> const gcValLobbyScoreboardRowInfo::s_form{1, 1, 1, s_boardRowFields};

namespace {
gcValueClass const s_classes[] = {
    gcValueClassOf<Mail>("gcValLobbyMailInfo"),        gcValueClassOf<User>("gcValLobbyUserInfo"),
    gcValueClassOf<Friend>("gcValLobbyFriendInfo"),    gcValueClassOf<Game>("gcValLobbyGameInfo"),
    gcValueClassOf<Board>("gcValLobbyScoreboardInfo"), gcValueClassOf<BoardRow>("gcValLobbyScoreboardRowInfo"),
};
// Registers all six classes during static initialisation; the array has to be defined first.
gcValueClass::gcRegistrar const s_registrar(s_classes);
} // namespace

// ---------------------------------------------------------------------------
// Mail

float gcValLobbyMailInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    // The number belongs to the lobby as a whole, so it is answered before m_index is evaluated or
    // a mail fetched.
    if (m_nSelector == MailNumber)
        return static_cast<float>(pLobby->MailQuery9());
    nwLobbyMail mail;
    pLobby->GetMail(gcValueToInt(m_index), &mail);
    // Indexed by the selector itself, so the selectors let through below must lie in 0 to 8. The
    // masks are not consecutive: entry 6 is 0x40, but entry 7 jumps to 0x10000.
    static constexpr uint32_t kBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x10000, 0x20000};
    // Must come before the lookup, since a selector outside the range would read beyond the table.
    if (m_nSelector < MailFlag0 || m_nSelector > MailFlag17)
        return 0.0f;
    return Truth(static_cast<uint32_t>(mail.GetInt(nwLobbyMail::s_nFlags)) & kBits[m_nSelector]);
}

void gcValLobbyMailInfo::GetText(char* pBuffer) const { gcAppendIndexedText(pBuffer, "LobbyMailInfo", m_index); }

// ---------------------------------------------------------------------------
// Users

float gcValLobbyUserInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int const nIndex = gcValueToInt(m_index);
    // List 0 is the only one served here; any other list reads 0.0, as does a negative index.
    if (nIndex < 0 || m_nList != 0)
        return 0.0f;
    nwLobbyUser const* const pUser = pLobby->GetUser(nIndex);
    if (!pUser)
        return 0.0f;
    // The index only finds the user. The lobby queries below are keyed by the user's id, so
    // passing nIndex to them would ask about somebody else.
    int const nUserId = pUser->GetInt(nwLobbyUser::s_nUserId);
    switch (m_nSelector) {
    case UserTest0: return Truth(pLobby->UserQuery0(nUserId) != 0);
    case UserTest1: return Truth(pLobby->UserQuery1(nUserId) != 0);
    // Bit 9 of the user's flags is 0x200 and bit 10, in the next case, is 0x400. With flags of
    // 0x600 both selectors read 1.0.
    case UserFlag9: return Truth(pLobby->GetUserFlags(nUserId) & 0x200);
    case UserFlag10: return Truth(pLobby->GetUserFlags(nUserId) & 0x400);
    case UserTest4: return Truth(pLobby->UserQuery4(nUserId) != 0);
    case 5: return Truth(pLobby->UserQuery5(nUserId) != 0);
    case 6: return Truth(pLobby->UserQuery6(nUserId) != 0);
    case 7: return Truth(pLobby->UserQuery7(nUserId) != 0);
    case UserTest8: return Truth(pLobby->UserQuery8(nUserId) != 0);
    // The numbers and the mark come straight from the user record and need no further lobby query.
    case UserNumberA: return static_cast<float>(pUser->GetInt(nwLobbyUser::s_nNumberA));
    case UserMark: return Truth(pUser->GetTruth(nwLobbyUser::s_nMark));
    case UserNumberB: return static_cast<float>(pUser->GetInt(nwLobbyUser::s_nUserValue));
    default: return 0.0f;
    }
}

void gcValLobbyUserInfo::GetText(char* pBuffer) const { gcAppendIndexedText(pBuffer, "UserInfo", m_index); }

// ---------------------------------------------------------------------------
// Friends

float gcValLobbyFriendInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int const nIndex = gcValueToInt(m_index);
    if (m_nList != 0)
        return 0.0f;
    nwLobbyFriendRecord friendRecord;
    pLobby->GetFriend(nIndex, &friendRecord);
    // The flag bit of each selector; 0 where the selector reads no flag.
    static constexpr uint32_t kBits[] = {0x1,    0x1, 0x20, 0x40,  0x200, 0x400,  0x4,   0x8, 0x10,
                                         0x1000, 0x2, 0x80, 0x100, 0,     0x2000, 0x800, 0};
    // The mask table has 17 entries, 0 to 16, so FriendNumber must not exceed 16. A new selector
    // needs its own entry there as well as a wider limit.
    if (m_nSelector < 0 || m_nSelector > FriendNumber)
        return 0.0f;
    // FriendTest and FriendNumber are answered by lobby queries and must leave before the mask is
    // applied; a mask of 0 would make them read 0.0 whatever the lobby says.
    if (m_nSelector == FriendTest)
        return Truth(pLobby->FriendQuery13(nIndex) != 0);
    if (m_nSelector == FriendNumber)
        return static_cast<float>(pLobby->FriendQuery16());
    bool const bSet =
        (static_cast<uint32_t>(friendRecord.GetInt(nwLobbyFriendRecord::s_nFlags)) & kBits[m_nSelector]) != 0;
    // FriendFlag0Clear reports that its bit is absent. The first two masks are both 0x1, so one
    // bit can serve two opposite selectors: with flags of 0x20 the plain test gives 0.0 and the
    // inverted one 1.0.
    return Truth(m_nSelector == FriendFlag0Clear ? !bSet : bSet);
}

void gcValLobbyFriendInfo::GetText(char* pBuffer) const
{
    // FriendNumber is the selector whose query takes no index, so its text leaves the index out.
    if (m_nSelector == FriendNumber)
        AppendTextF(pBuffer, "FriendInfo.%s", "???");
    else
        gcAppendIndexedText(pBuffer, "FriendInfo", m_index);
}

// ---------------------------------------------------------------------------
// Games

float gcValLobbyGameInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    nwLobbyGame const* pGame = nullptr;
    // Current and Hosted read the same game and differ only in the text GetText writes. A source
    // that matches none of the three leaves pGame null and reads 0.0.
    if (m_nSource == Current || m_nSource == Hosted)
        pGame = pLobby->GetCurrentGame();
    else if (m_nSource == ByIndex)
        pGame = pLobby->GetGame(gcValueToInt(m_index));
    if (!pGame)
        return 0.0f;
    using R = nwLobbyGame;
    // Both helpers copy the pointer at this point, so they have to stay below its assignment and
    // the null test.
    auto const number = [pGame](int nOffset) { return static_cast<float>(pGame->GetInt(nOffset)); };
    auto const truth = [pGame](int nOffset) { return Truth(pGame->GetTruth(nOffset)); };
    // The option byte of the slot, below nCount; a slot past the list, below
    // 0 or not a number reads nothing.
    auto const choice = [&](int nList, int nCount) {
        float const fSlot = m_slot.Evaluate();
        // Written as a negated "less than" because every comparison with NaN is false; a plain >=
        // would let NaN through. Testing the float first also keeps huge values away from the
        // conversion.
        if (!(fSlot < static_cast<float>(nCount)))
            return 0.0f;
        // The fraction is dropped before the sign is tested. With a count of 4, 3.9 reads slot 3,
        // 4.0 reads nothing, -0.5 becomes slot 0 and -1.0 reads nothing.
        int const nSlot = cTruncSatNaNMin<int>(fSlot);
        return nSlot < 0 ? 0.0f : truth(nList + nSlot);
    };
    switch (m_nSelector) {
    case 1: return number(R::s_nNumber1);
    // Read as unsigned, so a stored -1 becomes 4294967295, which a float rounds to 4294967296,
    // instead of a negative number.
    case 2: return static_cast<float>(static_cast<uint32_t>(pGame->GetInt(R::s_nNumber2)));
    case 3: return number(R::s_nValueB);
    case 4: return number(R::s_nValueA);
    case GameNumber5: return number(R::s_nNumber5);
    case 6: return number(R::s_nValueC);
    case 7: return truth(R::s_nFlagA);
    case 8: return truth(R::s_nSwitch8);
    // The pairing is crosswise: GameChoiceOf5 looks in the second option list and GameChoiceOf6 in
    // the first, each with its own count as the limit.
    case GameChoiceOf5: return choice(R::s_nSecondOptions, R::s_nNumSecondOptions);
    case GameChoiceOf6: return choice(R::s_nFirstOptions, R::s_nNumFirstOptions);
    case 11: return truth(R::s_nFlagD);
    case 12: return number(R::s_nValueD);
    case 13: return truth(R::s_nSwitch13);
    case 14: return truth(R::s_nSwitch14);
    // Compares the two integers themselves, not their float results, so large values that differ
    // only in the last digits still count as different.
    case 15: return Truth(pGame->GetInt(R::s_nValueA) == pGame->GetInt(R::s_nNumber5));
    default:
        // From 16 on, selectors map onto consecutive 4-byte numbers starting at s_nValueE:
        // selector 18 reads s_nValueE + 8. The count bounds the run, and anything else unmatched
        // reads 0.0.
        if (m_nSelector >= 16 && m_nSelector < 16 + R::s_nNumValuesEToK)
            return number(R::s_nValueE + 4 * (m_nSelector - 16));
        return 0.0f;
    }
}

void gcValLobbyGameInfo::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "LobbyGameInfo[");
    if (m_nSource == Current)
        AppendText(pBuffer, "Current");
    else if (m_nSource == Hosted)
        AppendText(pBuffer, "Hosted");
    else
        gcAppendValueText(pBuffer, m_index);
    AppendTextF(pBuffer, "].%s", "???");
    if (m_nSelector == GameChoiceOf5 || m_nSelector == GameChoiceOf6) {
        // The slot's text is appended to this buffer, so it must start out empty; it is then
        // formatted between the parentheses.
        char slot[s_nActionArgumentText] = "";
        gcAppendValueText(slot, m_slot);
        AppendTextF(pBuffer, "( %s )", slot);
    }
}

// ---------------------------------------------------------------------------
// Scoreboards

float gcValLobbyScoreboardInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int const nBoard = Id(m_nIdSource, m_board, m_pBoardText);
    // Handled before the negative-id test, so this query receives the board id as it is, along
    // with the argument that no other selector uses.
    if (m_nSelector == BoardQuery)
        return static_cast<float>(pLobby->ScoreboardQuery5(nBoard, gcValueToInt(m_argument)));
    if (nBoard < 0)
        return 0.0f;
    nwLobbyScoreboardRecord board;
    pLobby->GetScoreboard(nBoard, &board);
    // The two counts need no row and are answered before m_row is evaluated.
    if (m_nSelector == NumColumns)
        return static_cast<float>(board.GetInt(nwLobbyScoreboardRecord::s_nColumnCount));
    if (m_nSelector == NumRows)
        return static_cast<float>(board.GetInt(nwLobbyScoreboardRecord::s_nRowCount));
    // Relies on the selectors from RowNumberA to CellValue being consecutive. The switch below
    // treats whatever is neither row number as a cell, so a selector added inside this range needs
    // its own case.
    if (m_nSelector < RowNumberA || m_nSelector > CellValue)
        return 0.0f;
    int const nRow = gcValueToInt(m_row);
    // The row must be known to exist in this record before rowInt computes an offset from it.
    if (nRow < 0 || nRow >= board.GetNumRows())
        return 0.0f;
    // Turns an offset within a row into one within the whole board record. Cell receives this same
    // reader, so its column offsets are shifted to the chosen row too.
    auto const rowInt = [&](int nOffset) { return board.GetInt(board.GetRowOffset(nRow, nOffset)); };
    switch (m_nSelector) {
    case RowNumberA: return static_cast<float>(rowInt(nwLobbyScoreboardRowRecord::s_nNumberA));
    case RowNumberB: return static_cast<float>(rowInt(nwLobbyScoreboardRowRecord::s_nNumberB));
    default: return Cell(board, Id(m_nIdSource, m_column, m_pColumnText), rowInt);
    }
}

void gcValLobbyScoreboardInfo::GetText(char* pBuffer) const
{
    AppendText(pBuffer, "ScoreboardInfo");
    AppendIdText(pBuffer, m_nIdSource, m_board, m_pBoardText);
    AppendTextF(pBuffer, ".%s", "???");
    if (m_nSelector == BoardQuery)
        AppendValueInBrackets(pBuffer, m_argument);
    else if (m_nSelector >= RowNumberA && m_nSelector <= CellValue)
        AppendValueInBrackets(pBuffer, m_row);
    // A cell is named by board, row and column, so its column follows the row bracket added just
    // above.
    if (m_nSelector == CellValue)
        AppendIdText(pBuffer, m_nIdSource, m_column, m_pColumnText);
}

float gcValLobbyScoreboardRowInfo::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    int const nRow = gcValueToInt(m_row);
    if (nRow < 0)
        return 0.0f;
    nwLobbyScoreboardRowRecord row;
    // Only the row index is passed; unlike gcValLobbyScoreboardInfo, this type has no board of its
    // own to name.
    pLobby->GetScoreboardRow(nRow, &row);
    switch (m_nSelector) {
    case RowNumberA: return static_cast<float>(row.GetInt(nwLobbyScoreboardRowRecord::s_nNumberA));
    case RowNumberB: return static_cast<float>(row.GetInt(nwLobbyScoreboardRowRecord::s_nNumberB));
    case CellValue: {
        int const nColumnId = Id(m_nIdSource, m_column, m_pColumnText);
        nwLobbyScoreboardRecord board;
        // The row record holds values by position only, so the current scoreboard is fetched to
        // translate the column id, and just for this selector. An id listed at position 1 is then
        // read from the row at s_nColumnValues + 4.
        pLobby->GetCurrentScoreboard(&board);
        // The row is a record of its own, so the offset is used directly, without GetRowOffset.
        return Cell(board, nColumnId, [&](int nOffset) { return row.GetInt(nOffset); });
    }
    default: return 0.0f;
    }
}

void gcValLobbyScoreboardRowInfo::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "ScoreboardRowInfo.%s", "???");
    AppendValueInBrackets(pBuffer, m_row);
    // The id source applies only to the column here, because the row is always given as a number.
    if (m_nSelector == CellValue)
        AppendIdText(pBuffer, m_nIdSource, m_column, m_pColumnText);
}
