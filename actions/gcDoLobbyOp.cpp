/*
 * Carries out lobby script actions by turning an op number and its value arguments into calls on
 * the nwLobby object, or into writes to a game or user record got from it. The actions hold only
 * their arguments: the lobby and its records are fetched again on each evaluation, and a missing
 * one ends it with 0.0. The field tables feed the s_form objects, and a registrar takes in the
 * classes by name at static initialization. GetText builds the readable form and picks its
 * arguments by op as Evaluate does, so a change to what an op takes usually has to be made in
 * both.
 */
#include "actions/gcDoLobbyOp.h"

#include "game/gcGameSettings.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "script/gcDesiredStringTable.h"
#include "values/gcValuePattern.h"

C_TYPE_DEFINE(gcDoLobbyOp, gcAction, .m_nTypeId = 385);
C_TYPE_DEFINE(gcDoLobbyConfigureGame, gcAction, .m_nTypeId = 394);
C_TYPE_DEFINE(gcDoLobbyFriendOp, gcAction, .m_nTypeId = 454);
C_TYPE_DEFINE(gcDoLobbyMailOp, gcAction, .m_nTypeId = 499);
C_TYPE_DEFINE(gcDoLobbyScoreboardOp, gcAction, .m_nTypeId = 291);
C_TYPE_DEFINE(gcDoLobbyUserOp, gcAction, .m_nTypeId = 459);

namespace {

using Op = gcDoLobbyOp;
using Configure = gcDoLobbyConfigureGame;
using Friend = gcDoLobbyFriendOp;
using Mail = gcDoLobbyMailOp;
using Scoreboard = gcDoLobbyScoreboardOp;
using User = gcDoLobbyUserOp;

// The order of the entries is the order of the fields in the stored block, so reordering them
// would misread existing data.
constexpr gcActionField<Op> s_opFields[] = {
    gcField<&Op::m_nOp>(),
    gcField<&Op::m_first>(),
    gcField<&Op::m_second>(),
    gcField<&Op::m_pJoinText>(),
};
// A number given to gcField is the first block version that holds the field: a version 2 block
// ends after m_first, and m_second is read from version 3 on.
constexpr gcActionField<Configure> s_configureFields[] = {
    gcField<&Configure::m_nOp>(),
    gcField<&Configure::m_first>(),
    gcField<&Configure::m_second>(3),
};
constexpr gcActionField<Friend> s_friendFields[] = {
    gcField<&Friend::m_nOp>(),
    gcField<&Friend::m_index>(),
    gcField<&Friend::m_bFlag>(),
};
constexpr gcActionField<Mail> s_mailFields[] = {
    gcField<&Mail::m_nOp>(),
    gcField<&Mail::m_nKind>(),
    gcField<&Mail::m_index>(),
};
// m_a and m_b came with version 2; a version 1 block stops at the two texts.
constexpr gcActionField<Scoreboard> s_scoreboardFields[] = {
    gcField<&Scoreboard::m_nOp>(),    gcField<&Scoreboard::m_nIdSource>(),  gcField<&Scoreboard::m_board>(),
    gcField<&Scoreboard::m_second>(), gcField<&Scoreboard::m_pBoardText>(), gcField<&Scoreboard::m_pSecondText>(),
    gcField<&Scoreboard::m_a>(2),     gcField<&Scoreboard::m_b>(2),
};
constexpr gcActionField<User> s_userFields[] = {
    gcField<&User::m_nOp>(),   gcField<&User::m_nKind>(),   gcField<&User::m_index>(),
    gcField<&User::m_bFlag>(), gcField<&User::m_second>(3),
};

// The unsigned answer of a lobby query as a script number.
float Unsigned(uint32_t n) { return static_cast<float>(n); }

// The names of the strings of the table that reference resolves to, in
// table order; nothing for an unset reference or one that finds no table.
void RegisterTableNames(cBasePtrT<gcDesiredStringTable> const& reference, nwLobby& lobby,
                        void (nwLobby::*pRegister)(char const*))
{
    // Two steps can come up empty, the reference itself and the table it resolves to; both end in
    // the one test below.
    gcDesiredStringTable const* const pReference = reference.Get();
    gcStringTable const* const pTable = pReference ? pReference->Get(true) : nullptr;
    if (!pTable)
        return;
    // Slots of the table may be null and are skipped, so the lobby can receive fewer names than
    // the table has slots.
    for (int i = 0; i < pTable->m_strings.GetSize(); ++i)
        if (gcString const* const pString = pTable->m_strings[i]) {
            // Declared inside the loop so that each name starts from an empty string. The buffer
            // is gone after the round, so pRegister may use the pointer only during its call.
            char name[gcExpression::s_nTextCapacity] = "";
            pString->GetName(name);
            (lobby.*pRegister)(name);
        }
}

// Which of the scoreboard action's arguments an op takes.
struct ScoreboardArguments {
    bool m_bA;
    bool m_bBoard;
    bool m_bSecond;
    bool m_bB;
};
// Indexed directly by m_nOp in both Evaluate and GetText, so a row's position is its op number and
// rows must not be moved or dropped. The names in the row comments give the order of the call's
// parameters, not the order of evaluation.
constexpr ScoreboardArguments s_scoreboardArguments[] = {
    {false, true, false, false},  // 0 (board)
    {false, true, false, false},  // 1 (board)
    {false, true, true, false},   // 2 (board, second)
    {false, true, true, false},   // 3 (board, second)
    {true, true, true, true},     // 4 (board, A, second, B)
    {true, false, false, false},  // 5 (A, 0)
    {true, false, false, false},  // 6 (A)
    {true, false, false, false},  // 7 (A)
    {true, false, false, true},   // 8 (A, B)
    {false, true, false, false},  // 9 (board)
    {false, true, true, false},   // 10 (board, second)
    {false, true, true, false},   // 11 (board, second)
    {false, false, false, false}, // 12
    {true, true, false, true},    // 13 (board, A, B)
    {true, true, false, true},    // 14 (board, A, B)
};
// 15 for the rows above, so ops 0 to 14 pass the range tests. A further row widens that range by
// itself, but also needs its case in Evaluate.
constexpr int s_nScoreboardOps = static_cast<int>(std::size(s_scoreboardArguments));

} // namespace

// The outer numbers are the current block version and the middle one the oldest still read: 3, 2,
// 3 takes versions 2 and 3, while 5, 5, 5 takes version 5 alone.
gcActionForm<gcDoLobbyOp> const gcDoLobbyOp::s_form{5, 5, 5, s_opFields};
gcActionForm<gcDoLobbyConfigureGame> const gcDoLobbyConfigureGame::s_form{3, 2, 3, s_configureFields};
gcActionForm<gcDoLobbyFriendOp> const gcDoLobbyFriendOp::s_form{2, 2, 2, s_friendFields};
gcActionForm<gcDoLobbyMailOp> const gcDoLobbyMailOp::s_form{1, 1, 1, s_mailFields};
gcActionForm<gcDoLobbyScoreboardOp> const gcDoLobbyScoreboardOp::s_form{2, 1, 2, s_scoreboardFields};
gcActionForm<gcDoLobbyUserOp> const gcDoLobbyUserOp::s_form{3, 2, 3, s_userFields};

namespace {
gcActionClass const s_classes[] = {
    gcActionClassOf<Op>("gcDoLobbyOp"),
    gcActionClassOf<Configure>("gcDoLobbyConfigureGame"),
    gcActionClassOf<Friend>("gcDoLobbyFriendOp"),
    gcActionClassOf<Mail>("gcDoLobbyMailOp"),
    gcActionClassOf<Scoreboard>("gcDoLobbyScoreboardOp"),
    gcActionClassOf<User>("gcDoLobbyUserOp"),
};
// This object exists for its constructor, which receives the table. It has to stay below
// s_classes, since objects of one source file are initialized in the order of their definitions.
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoLobbyOp::gcDoLobbyOp(cBase* pOwner) : gcActionT(pOwner), m_first(this), m_second(this), m_pJoinText(this) {}

// Most ops make one call and leave by break to the shared 0.0, so that result says nothing about
// success. Ops without a case, such as 4, 7, 8, 13 to 16 and 34, do nothing and give 0.0 too.
float gcDoLobbyOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    switch (m_nOp) {
    case 0: pLobby->Command0(); break;
    case Command1: pLobby->OnNetworkOff(); break;
    // Command2 serves two ops: 2 passes false and 32 passes true. Command17 is shared in the same
    // way by 17 and 18.
    case 2: pLobby->Command2(false); break;
    case 3: pLobby->Command3(); break;
    case JoinGame: return Join();
    case 6: pLobby->LeaveGame(); break;
    case 9: pLobby->Command9(); break;
    case 10: pLobby->Command10(); break;
    case Command11: {
        // The second value first.
        int const nSecond = gcValueToInt(m_second);
        // With the second value already in a local, just one evaluation is left in the argument
        // list. Two of them there would run in an unspecified order, which matters if evaluating a
        // value has effects.
        pLobby->Command11(gcValueToInt(m_first), nSecond);
        break;
    }
    case 12: pLobby->Command12(gcValueToInt(m_first)); break;
    case 17: pLobby->Command17(true); break;
    case 18: pLobby->Command17(false); break;
    case 19: pLobby->Command19(); break;
    case 20: pLobby->Command20(gcValueToInt(m_first)); break;
    case 21: pLobby->Command21(); break;
    case 22: pLobby->Command22(); break;
    case 23: pLobby->Command23(gcValueToInt(m_first)); break;
    case 24: pLobby->Command24(gcValueToInt(m_first)); break;
    case 25: pLobby->Command25(); break;
    case 26: pLobby->Command26(); break;
    case 27: pLobby->Command27(); break;
    case 28: pLobby->Command28(); break;
    case 29: pLobby->Command29(); break;
    case 30: pLobby->Command30(); break;
    case 31: pLobby->Command31(); break;
    case 32: pLobby->Command2(true); break;
    case 33: pLobby->Command33(gcValueToInt(m_first)); break;
    // The answer passes through uint32_t, so one with all bits set arrives as about 4.29 billion
    // and not as -1. A float holds whole numbers exactly up to 16777216; larger answers may be
    // rounded.
    case Command35: return Unsigned(pLobby->Command35(gcValueToInt(m_first)));
    case 36: pLobby->Command36(); break;
    case Command37: return Unsigned(pLobby->Command37(gcValueToInt(m_first)));
    case 38: pLobby->Command38(); break;
    case RegisterNames:
        // Missing settings skip both tables, yet the op still answers 1.0.
        if (gcGameSettings const* const pSettings = gcGameSettings::Get()) {
            RegisterTableNames(pSettings->m_lobbyStringTables[0], *pLobby, &nwLobby::RegisterNameA);
            RegisterTableNames(pSettings->m_lobbyStringTables[1], *pLobby, &nwLobby::RegisterNameB);
        }
        return 1.0f;
    case 40: pLobby->Command40(); break;
    case 41: pLobby->Command41(gcValueToInt(m_first)); break;
    default: break;
    }
    return 0.0f;
}

// Joins the listed game that m_first names by index. The lobby pointer is used untested because
// Evaluate, the caller, has already returned when there is none; another caller would have to make
// that test itself.
float gcDoLobbyOp::Join() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    int const nIndex = gcValueToInt(m_first);
    // Zero-filled, so the text is a valid empty string even if nothing is written to it.
    char joinText[s_nJoinTextSize] = {};
    gcNarrowText(m_pJoinText, joinText, s_nJoinTextSize);
    // Selecting comes first because GetCurrentGame below is expected to give the record of this
    // game. The index is not range-checked here; a null record afterwards ends the join before a
    // client is started.
    pLobby->SelectGame(nIndex);
    nwLobbyGame const* const pGame = pLobby->GetCurrentGame();
    if (!pGame)
        return 0.0f;
    // The result is kept in a local because FinishJoin has to run whether or not the client
    // started.
    bool const bStarted =
        gcNetGame::StartClient(pGame->GetTruth(nwLobbyGame::s_nJoinFlag), pGame->GetHostAddress(), joinText);
    pLobby->FinishJoin();
    return bStarted ? 1.0f : 0.0f;
}

void gcDoLobbyOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Lobby.%s( ", "???");
    // These are exactly the ops whose Evaluate reads m_first. A new op that takes a value must be
    // added here as well, or its text shows empty parentheses.
    if (gcIsOneOf(m_nOp, {JoinGame, Command11, 12, 20, 23, 24, 33, Command35, Command37, 41}))
        gcAppendValueText(pBuffer, m_first);
    if (m_nOp == Command11) {
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_second);
    }
    AppendText(pBuffer, " )");
}

gcDoLobbyConfigureGame::gcDoLobbyConfigureGame(cBase* pOwner) : gcActionT(pOwner), m_first(this), m_second(this) {}

float gcDoLobbyConfigureGame::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    nwLobbyGame* const pGame = pLobby->GetCurrentGame();
    if (!pGame)
        return 0.0f;
    // An option of a list: only an index within it (a truncated index
    // below 0 would stand before the list).
    auto const toggle = [&](int nList, int nCount) {
        // The list's entries are consecutive field numbers, so entry 2 is field nList + 2. With a
        // count of n, indices 0 to n - 1 pass; n itself would flip whatever field follows the
        // list.
        int const nIndex = gcValueToInt(m_first);
        if (nIndex >= 0 && nIndex < nCount)
            pGame->SetTruth(nList + nIndex, !pGame->GetTruth(nList + nIndex));
    };
    switch (m_nOp) {
    case ValueA: pGame->SetInt(nwLobbyGame::s_nValueA, gcValueToInt(m_first)); break;
    case ValueB: pGame->SetInt(nwLobbyGame::s_nValueB, gcValueToInt(m_first)); break;
    // Flags test the value itself and not its integer form, so 0.5 counts as true.
    case FlagA: pGame->SetTruth(nwLobbyGame::s_nFlagA, m_first.Evaluate() != 0.0f); break;
    case ValueC: pGame->SetInt(nwLobbyGame::s_nValueC, gcValueToInt(m_first)); break;
    case FlagB: pGame->SetTruth(nwLobbyGame::s_nFlagB, m_first.Evaluate() != 0.0f); break;
    case FlagC: pGame->SetTruth(nwLobbyGame::s_nFlagC, m_first.Evaluate() != 0.0f); break;
    case ToggleSecondOption: toggle(nwLobbyGame::s_nSecondOptions, nwLobbyGame::s_nNumSecondOptions); break;
    case ToggleFirstOption: toggle(nwLobbyGame::s_nFirstOptions, nwLobbyGame::s_nNumFirstOptions); break;
    case ValueD: pGame->SetInt(nwLobbyGame::s_nValueD, gcValueToInt(m_first)); break;
    // Flips the stored flag and evaluates neither value.
    case ToggleFlagD: pGame->SetTruth(nwLobbyGame::s_nFlagD, !pGame->GetTruth(nwLobbyGame::s_nFlagD)); break;
    default:
        // ValueE to ValueK are seven ops whose fields lie 4 apart: op 11 writes s_nValueE, op 13
        // writes s_nValueE + 8 and op 17 writes s_nValueE + 24. An op without a field, such as 2,
        // falls through unchanged.
        if (m_nOp >= ValueE && m_nOp <= ValueK)
            pGame->SetInt(nwLobbyGame::s_nValueE + 4 * (m_nOp - ValueE), gcValueToInt(m_first));
        break;
    }
    // Reached because every case leaves by break; a new case that returned early would leave its
    // change unmarked.
    pGame->SetTruth(nwLobbyGame::s_nChanged, true);
    return 1.0f;
}

void gcDoLobbyConfigureGame::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "LobbyGame.Set%s( ", "???");
    // Printed for every op, so ToggleFlagD also shows a value that its evaluation does not read.
    gcAppendValueText(pBuffer, m_first);
    AppendText(pBuffer, " )");
}

gcDoLobbyFriendOp::gcDoLobbyFriendOp(cBase* pOwner) : gcActionT(pOwner), m_index(this) {}

float gcDoLobbyFriendOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    // Evaluated before the op is looked at, so an op outside 0 to 13 still evaluates the index,
    // though it makes no call.
    int const nIndex = gcValueToInt(m_index);
    switch (m_nOp) {
    case 0: pLobby->FriendCommand0(nIndex); break;
    case 1: pLobby->FriendCommand1(nIndex); break;
    case 2: pLobby->FriendCommand2(nIndex, m_bFlag); break;
    case 3: pLobby->FriendCommand3(nIndex); break;
    case 4: pLobby->FriendCommand4(nIndex); break;
    case 5: pLobby->FriendCommand5(nIndex); break;
    case 6: pLobby->FriendCommand6(nIndex); break;
    case 7: pLobby->FriendCommand7(nIndex); break;
    case 8: pLobby->FriendCommand8(nIndex); break;
    case 9: pLobby->FriendCommand9(nIndex); break;
    case 10: pLobby->FriendCommand10(nIndex); break;
    case 11: pLobby->FriendCommand11(nIndex); break;
    case 12: pLobby->FriendCommand12(nIndex); break;
    case 13: pLobby->FriendCommand13(nIndex); break;
    default: break;
    }
    return 0.0f;
}

void gcDoLobbyFriendOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Friend.%s( ", "???");
    gcAppendValueText(pBuffer, m_index);
    AppendText(pBuffer, " )");
}

gcDoLobbyMailOp::gcDoLobbyMailOp(cBase* pOwner) : gcActionT(pOwner), m_index(this) {}

float gcDoLobbyMailOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    // Scratch of this evaluation, which the lobby fills.
    nwLobbyMail mail;
    // Must precede the switch, as each mail command works on this filled record and not on the
    // index.
    pLobby->GetMail(gcValueToInt(m_index), &mail);
    switch (m_nOp) {
    // The record is a local handed over by address, so it is valid only until this evaluation
    // returns.
    case MailCommand0: pLobby->MailCommand0(&mail); break;
    // Two ops share MailCommand1 and differ only in the truth value they pass.
    case MailCommand1Off: pLobby->MailCommand1(&mail, false); break;
    case MailCommand1On: pLobby->MailCommand1(&mail, true); break;
    case MailCommand3: pLobby->MailCommand3(&mail, m_nKind); break;
    default: break;
    }
    return 0.0f;
}

void gcDoLobbyMailOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "LobbyMail.%s( ", "???");
    gcAppendValueText(pBuffer, m_index);
    if (m_nOp == MailCommand3)
        AppendTextF(pBuffer, ", %s", "???");
    AppendText(pBuffer, " )");
}

gcDoLobbyScoreboardOp::gcDoLobbyScoreboardOp(cBase* pOwner)
    : gcActionT(pOwner), m_board(this), m_second(this), m_pBoardText(this), m_pSecondText(this), m_a(this), m_b(this)
{
}

// Gives a board or second id from either its value or its text, whichever m_nIdSource selects for
// both ids alike. With source 0 the text is ignored; with any other source, negative ones
// included, the value is not evaluated and a text "1234" gives 1234.
int gcDoLobbyScoreboardOp::Id(gcDesiredValue const& value, cBasePtrT<gcStringValue> const& text) const
{
    if (m_nIdSource == 0)
        return gcValueToInt(value);
    // An unset text counts as id 0, which the command receives like any other id.
    if (!text.Get())
        return 0;
    char digits[s_nIdTextSize];
    gcNarrowText(text, digits, s_nIdTextSize);
    return nwAtoiSaturated(digits);
}

float gcDoLobbyScoreboardOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    // The range test has to come before the table lookup below, since m_nOp is signed and a
    // negative or too large op would index outside the table.
    if (!pLobby || m_nOp < 0 || m_nOp >= s_nScoreboardOps)
        return 0.0f;
    ScoreboardArguments const& uses = s_scoreboardArguments[m_nOp];
    // Arguments the op does not take are left unevaluated and stay 0. Op 4 evaluates board,
    // second, B and A in that order, then passes them as board, A, second, B.
    int const nBoard = uses.m_bBoard ? Id(m_board, m_pBoardText) : 0;
    int const nSecond = uses.m_bSecond ? Id(m_second, m_pSecondText) : 0;
    // B before A.
    int const nB = uses.m_bB ? gcValueToInt(m_b) : 0;
    int const nA = uses.m_bA ? gcValueToInt(m_a) : 0;
    switch (m_nOp) {
    case 0: pLobby->ScoreboardCommand0(nBoard); break;
    case 1: pLobby->ScoreboardCommand1(nBoard); break;
    case 2: pLobby->ScoreboardCommand2(nBoard, nSecond); break;
    case 3: pLobby->ScoreboardCommand3(nBoard, nSecond); break;
    case 4: pLobby->ScoreboardCommand4(nBoard, nA, nSecond, nB); break;
    // The second argument is a constant 0; B is not evaluated for this op.
    case 5: pLobby->ScoreboardCommand5(nA, 0); break;
    case 6: pLobby->ScoreboardCommand6(nA); break;
    case 7: pLobby->ScoreboardCommand7(nA); break;
    case 8: pLobby->ScoreboardCommand8(nA, nB); break;
    case 9: pLobby->ScoreboardCommand9(nBoard); break;
    case 10: pLobby->ScoreboardCommand10(nBoard, nSecond); break;
    case 11: pLobby->ScoreboardCommand11(nBoard, nSecond); break;
    case 12: pLobby->ScoreboardCommand12(); break;
    // Code 13 makes its own call only (code 14's is not repeated).
    case 13: pLobby->ScoreboardCommand13(nBoard, nA, nB); break;
    case 14: pLobby->ScoreboardCommand14(nBoard, nA, nB); break;
    default: break;
    }
    return 0.0f;
}

void gcDoLobbyScoreboardOp::AppendId(char* pBuffer, gcDesiredValue const& value,
                                     cBasePtrT<gcStringValue> const& text) const
{
    // Makes the same choice as Id, so the text shows the source that evaluation would use.
    if (m_nIdSource == 0)
        gcAppendValueText(pBuffer, value);
    else
        gcAppendStringName(pBuffer, text, "<none>");
}

void gcDoLobbyScoreboardOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Scoreboard.%s( ", "???");
    // An op outside the table prints empty parentheses, matching Evaluate, which makes no call for
    // it.
    if (m_nOp >= 0 && m_nOp < s_nScoreboardOps) {
        ScoreboardArguments const& uses = s_scoreboardArguments[m_nOp];
        // A is printed first, although the calls that take a board pass it ahead of A: op 13 reads
        // as A, board, B here but is called with board, A, B.
        if (uses.m_bA)
            gcAppendValueText(pBuffer, m_a);
        if (uses.m_bBoard) {
            // Only the board can be either first or second in the list, so only its comma depends
            // on A: op 2 prints board, second without a leading comma, op 4 prints all four.
            if (uses.m_bA)
                AppendText(pBuffer, ", ");
            AppendId(pBuffer, m_board, m_pBoardText);
        }
        if (uses.m_bSecond) {
            // Needs no test, because every row that takes the second id also takes the board. The
            // comma before B relies likewise on each such row taking A; a new row must keep to
            // both.
            AppendText(pBuffer, ", ");
            AppendId(pBuffer, m_second, m_pSecondText);
        }
        if (uses.m_bB) {
            AppendText(pBuffer, ", ");
            gcAppendValueText(pBuffer, m_b);
        }
    }
    AppendText(pBuffer, " )");
}

gcDoLobbyUserOp::gcDoLobbyUserOp(cBase* pOwner) : gcActionT(pOwner), m_index(this), m_second(this) {}

float gcDoLobbyUserOp::Evaluate() const
{
    nwLobby* const pLobby = nwNetwork::GetLobby();
    if (!pLobby)
        return 0.0f;
    // The index only finds the user; the lobby commands below take the id stored in the user's
    // record.
    nwLobbyUser* const pUser = pLobby->GetUser(gcValueToInt(m_index));
    if (!pUser)
        return 0.0f;
    // Read before the command runs, so the UserUpdated call at the end does not have to go back to
    // pUser.
    int32_t const nId = pUser->GetInt(nwLobbyUser::s_nUserId);
    switch (m_nOp) {
    case UserCommand0: pLobby->UserCommand0(nId, m_nKind); break;
    case UserCommand1: pLobby->UserCommand1(nId, m_bFlag); break;
    case UserCommand2: pLobby->UserCommand2(nId); break;
    case UserCommand3: pLobby->UserCommand3(nId); break;
    case UserCommand4: pLobby->UserCommand4(nId, gcValueToInt(m_second)); break;
    case UserCommand5: pLobby->UserCommand5(nId); break;
    // The one op that writes to the user's record directly; the others go through the lobby.
    case SetUserValue: pUser->SetInt(nwLobbyUser::s_nUserValue, gcValueToInt(m_second)); break;
    default: break;
    }
    // Runs for an op without a case too, but not when the lookup found no user.
    pLobby->UserUpdated(nId);
    return 0.0f;
}

void gcDoLobbyUserOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "User.%s( ", "???");
    gcAppendValueText(pBuffer, m_index);
    // Shows the further argument of the ops that take a kind or a second value; UserCommand1's
    // flag is not printed.
    if (m_nOp == UserCommand0)
        AppendTextF(pBuffer, ", %s", "???");
    else if (m_nOp == UserCommand4 || m_nOp == SetUserValue) {
        AppendText(pBuffer, ", ");
        gcAppendValueText(pBuffer, m_second);
    }
    AppendText(pBuffer, " )");
}
