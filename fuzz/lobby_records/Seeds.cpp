// Seeds of the lobby-records target, written through the target's own
// layout from records built with the records' setters: no lobby; empty
// records; well-formed records (terminated texts, a repeated column id,
// three rows) with every selector of every class; and wild ones (counts of
// 200 rows and 1,000 columns, negative counts, unterminated texts, NaN and
// huge children).
#include "fuzz/lobby_records/LobbyRecords.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// Makes the same kind of child as the reader does, which the writer's unchecked cast to
// gcValNumber depends on.
void Number(gcDesiredValue& slot, cMemPool* pPool, float fValue)
{
    auto* const pNumber = static_cast<gcValNumber*>(gcValNumber::New(pPool, slot.GetOwner()));
    pNumber->SetValue(fValue);
    slot.Set(pNumber);
}

void Text(cBasePtrT<gcStringValue>& slot, cMemPool* pPool, char16_t const* pText)
{
    // Must be a FuzzText, since the writer casts the child to that class and reads m_text from it
    // directly.
    auto* const pValue = new (pPool) FuzzText(slot.GetOwner());
    pValue->m_text = pText;
    slot.Set(pValue);
}

// Every selector-like field set to nCode, every child to fChild, the texts
// to pText.
void Select(FuzzLobbyValues& v, cMemPool* pPool, int32_t nCode, float fChild, char16_t const* pText)
{
    // The remainder folds the running code into a small range, so a selector with few codes
    // repeats them while the wider ones below take nCode whole. For nCode 23, this one becomes 3,
    // the options' selector 2 and the scoreboard's 2.
    v.m_pStatus->m_nSelector = nCode % 5;
    v.m_pSession->m_nState = nCode;
    v.m_pConnection->m_nState = nCode % 4;
    v.m_pOptions->m_nSelector = nCode % 3;
    // Alternates between 0.0 and 1.0 with even and odd codes.
    v.m_fOptionSet = static_cast<float>(nCode % 2);
    v.m_pInfo->m_nSelector = nCode;
    v.m_pMail->m_nSelector = nCode;
    v.m_pUser->m_nSelector = nCode;
    v.m_pFriend->m_nSelector = nCode;
    v.m_pGame->m_nSource = nCode % 4;
    v.m_pGame->m_nSelector = nCode;
    v.m_pBoard->m_nSelector = nCode % 7;
    v.m_pBoard->m_nIdSource = nCode % 2;
    v.m_pBoardRow->m_nSelector = nCode % 4;
    v.m_pBoardRow->m_nIdSource = nCode % 2;
    v.m_pAccountText->m_nAccount = nCode % 3;
    v.m_pConfigText->m_nSelector = nCode % 2;
    v.m_pFriendText->m_nField = nCode % 3;
    v.m_pGameText->m_nGame = nCode % 4;
    v.m_pGameText->m_nField = nCode % 3;
    v.m_pMailText->m_nField = nCode % 3;
    v.m_pUserText->m_nField = nCode % 2;
    v.m_pBoardRowText->m_nField = nCode % 2;
    v.m_pBoardText->m_nField = nCode % 2;
    v.m_pBoardText->m_nBoardSource = nCode % 2;
    v.m_pNetworkText->m_nSelector = nCode % 5;
    // Names every number child that FuzzLobbyInput passes on. A child added to the layout belongs
    // here too, or the seeds carry it only as New left it.
    for (gcDesiredValue* pSlot :
         {&v.m_pMail->m_index,       &v.m_pUser->m_index,      &v.m_pFriend->m_index,    &v.m_pGame->m_index,
          &v.m_pGame->m_slot,        &v.m_pBoard->m_board,     &v.m_pBoard->m_argument,  &v.m_pBoard->m_row,
          &v.m_pBoard->m_column,     &v.m_pBoardRow->m_row,    &v.m_pBoardRow->m_column, &v.m_pAccountText->m_index,
          &v.m_pFriendText->m_index, &v.m_pGameText->m_index,  &v.m_pMailText->m_index,  &v.m_pUserText->m_index,
          &v.m_pBoardRowText->m_row, &v.m_pBoardText->m_board, &v.m_pBoardText->m_row,   &v.m_pNetworkText->m_index})
        Number(*pSlot, pPool, fChild);
    for (cBasePtrT<gcStringValue>* pSlot : {&v.m_pBoard->m_pBoardText, &v.m_pBoard->m_pColumnText,
                                            &v.m_pBoardRow->m_pColumnText, &v.m_pBoardText->m_pBoardText})
        Text(*pSlot, pPool, pText);
    v.m_configSet = pText;
    v.m_gameSet = pText;
}

// Well-formed records: terminated texts, four columns (id 20 twice), three
// rows.
void WellFormed(LobbyRecordsDouble& lobby)
{
    lobby.m_account.SetText(nwLobbyAccountRecord::s_nText, nwLobbyAccountRecord::s_nTextRoom, "account");
    lobby.m_mail.SetInt(nwLobbyMail::s_nFlags, 0x20041);
    lobby.m_mail.SetText(nwLobbyMail::s_nFirstText, nwLobbyMail::s_nFirstTextRoom, "subject");
    lobby.m_mail.SetText(nwLobbyMail::s_nSecondText, nwLobbyMail::s_nSecondTextRoom, "body");
    lobby.m_friend.SetInt(nwLobbyFriendRecord::s_nFlags, 0x2A5);
    lobby.m_friend.SetText(nwLobbyFriendRecord::s_nFirstText, nwLobbyFriendRecord::s_nFirstTextRoom, "friend");
    lobby.m_friend.SetText(nwLobbyFriendRecord::s_nSecondText, nwLobbyFriendRecord::s_nSecondTextRoom, "status");
    lobby.m_user.SetInt(nwLobbyUser::s_nUserId, 7);
    lobby.m_user.SetText(nwLobbyUser::s_nText, nwLobbyUser::s_nTextRoom, "user");
    lobby.m_user.SetInt(nwLobbyUser::s_nUserValue, 32);
    // Both games get the same contents, so a value reads the same texts whichever of the two it
    // takes.
    for (nwLobbyGame* pGame : {&lobby.m_currentGame, &lobby.m_listedGame}) {
        pGame->SetText(nwLobbyGame::s_nFirstText, nwLobbyGame::s_nFirstTextRoom, "game");
        pGame->SetText(nwLobbyGame::s_nSecondText, nwLobbyGame::s_nSecondTextRoom, "mode");
        pGame->SetInt(nwLobbyGame::s_nNumber5, 5);
        pGame->m_bytes[nwLobbyGame::s_nSecondOptions + 4] = 1;
    }
    lobby.m_row.SetText(nwLobbyScoreboardRowRecord::s_nText, nwLobbyScoreboardRowRecord::s_nTextRoom, "row");
    // The offset of 4 is the second 4-byte value, index 1, the same position as the first 20 in
    // kIds.
    lobby.m_row.SetInt(nwLobbyScoreboardRowRecord::s_nColumnValues + 4, 41);
    nwLobbyScoreboardRecord& board = *lobby.m_pBoard;
    board.SetInt(nwLobbyScoreboardRecord::s_nColumnCount, 4);
    // The repeated 20 sits at indexes 1 and 2, so a search for that id has two columns that match.
    int32_t const kIds[] = {10, 20, 20, 30};
    for (int i = 0; i < 4; ++i)
        board.SetInt(nwLobbyScoreboardRecord::s_nColumnIds + 4 * i, kIds[i]);
    board.SetInt(nwLobbyScoreboardRecord::s_nRowCount, 3);
    // Only row 0 gets a text, as the layout carries no other row.
    board.SetText(board.GetRowOffset(0, nwLobbyScoreboardRowRecord::s_nText), nwLobbyScoreboardRowRecord::s_nTextRoom,
                  "first");
    lobby.m_config = "config";
}

// Wild records: every text byte set (no terminator anywhere), counts past
// what the records hold.
void Wild(LobbyRecordsDouble& lobby, int32_t nRows, int32_t nColumns)
{
    // Integers inside the filled records become the repeated byte as well: four bytes of 'a' read
    // as 0x61616161, or 1,633,771,873.
    std::memset(lobby.m_account.m_bytes, 'a', sizeof lobby.m_account.m_bytes);
    std::memset(lobby.m_mail.m_bytes, 'm', sizeof lobby.m_mail.m_bytes);
    std::memset(lobby.m_friend.m_bytes, 'f', sizeof lobby.m_friend.m_bytes);
    std::memset(lobby.m_row.m_bytes, 'r', sizeof lobby.m_row.m_bytes);
    std::memset(lobby.m_user.m_bytes, 'u', sizeof lobby.m_user.m_bytes);
    std::memset(lobby.m_currentGame.m_bytes, 'g', sizeof lobby.m_currentGame.m_bytes);
    std::memset(lobby.m_listedGame.m_bytes, 'l', sizeof lobby.m_listedGame.m_bytes);
    nwLobbyScoreboardRecord& board = *lobby.m_pBoard;
    // Must precede the two SetInt calls, or it would overwrite the counts with 0x73737373. The
    // column ids keep that value.
    std::memset(board.m_bytes, 's', sizeof board.m_bytes);
    board.SetInt(nwLobbyScoreboardRecord::s_nColumnCount, nColumns);
    board.SetInt(nwLobbyScoreboardRecord::s_nRowCount, nRows);
    // Exactly the cap FuzzLobbyInput gives this text, so nothing of it is cut off.
    lobby.m_config = std::string(400, 'c');
}

// Builds one seed: fills the records, sets selectors and children, then runs the layout with a
// writer and returns its bytes. The values are deleted on return, so each call hands its objects
// back to the shared pool.
FuzzBytes Input(cMemPool& pool, bool bLobby, void (*records)(LobbyRecordsDouble&), int32_t nCode, float fChild,
                char16_t const* pText, int32_t nCapacity)
{
    LobbyRecordsDouble lobby;
    FuzzLobbyValues values(&pool);
    // Null keeps the records as the lobby double's constructor left them.
    if (records)
        records(lobby);
    Select(values, &pool, nCode, fChild, pText);
    values.m_nCapacity = nCapacity;
    FuzzLobbyWriter writer;
    FuzzLobbyInput(writer, bLobby, lobby, values);
    return writer.m_bytes;
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Lobby record seeds", 1u << 20, 0);
    // The records and values are written even without a lobby, because the layout has a fixed set
    // of fields; only the leading truth byte says that none is installed.
    seeds.Add("no-lobby", Input(pool, false, WellFormed, 1, 1.0f, u"12", 64));
    // Only the records are empty. The children are still present, holding 0.0 and a text of length
    // zero.
    seeds.Add("empty-records", Input(pool, true, nullptr, 0, 0.0f, u"", 64));
    // Twenty-four codes are enough to reach every remainder used in Select, the largest divisor
    // being 7. The children cycle through -0.5, 0.5, 1.5, 2.5 and 3.5, so they are fractional and
    // sometimes negative. The text "20" spells the repeated column id.
    for (int32_t nCode = 0; nCode <= 23; ++nCode)
        seeds.Add("selector-" + std::to_string(nCode),
                  Input(pool, true, WellFormed, nCode, static_cast<float>(nCode % 5) - 0.5f, u"20", 64));
    // The child 150 lies below the claimed 200 rows, so a check against the count alone lets it
    // pass. The text has digits followed by letters. The lambda fixes Wild's counts and, capturing
    // nothing, converts to the plain function pointer that Input takes.
    seeds.Add("wild-200-rows",
              Input(
                  pool, true, [](LobbyRecordsDouble& l) { Wild(l, 200, 1000); }, 4, 150.0f, u"12abc", 300));
    // Counts, children and the number in the text are all negative here, and a capacity of 5
    // leaves room for four characters.
    seeds.Add("wild-negative",
              Input(
                  pool, true, [](LobbyRecordsDouble& l) { Wild(l, -1, -5); }, 2, -1.0f, u"-12", 5));
    // NaN compares false with every number, so range tests on a child can go either way depending
    // on how they are phrased. The text's number exceeds a 32-bit integer, and a capacity of 1 has
    // room for the terminator only.
    seeds.Add("wild-nan",
              Input(
                  pool, true, [](LobbyRecordsDouble& l) { Wild(l, 99, 64); }, 10,
                  std::numeric_limits<float>::quiet_NaN(), u"99999999999999999999", 1));
    // The two counts sit at the ends of the int32_t range, and 3e9 is above its maximum of
    // 2,147,483,647. The text starts with a space; a capacity of 2 leaves room for one character.
    seeds.Add("wild-huge",
              Input(
                  pool, true, [](LobbyRecordsDouble& l) { Wild(l, INT32_MAX, INT32_MIN); }, 1, 3e9f, u" 7", 2));
}
