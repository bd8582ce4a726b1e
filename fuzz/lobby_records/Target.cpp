// The lobby's values over records that the lobby double hands out from the
// fuzz input: wild counts, unterminated texts, missing records, any
// selector and child. Every value of the lobby status, record and text
// classes is evaluated (and the settable ones set) once with the lobby and
// once without: the records the values read are exact-size allocations or
// their own scratch, so a read outside one is the sanitizer's finding; every
// text must end inside its buffer (nothing written past it), a set game text
// inside its room; without a lobby nothing is asked, every number is 0.0
// and every lobby text leaves the buffer as it was. Everything is deleted:
// the pool must be as it was.
#include "fuzz/lobby_records/LobbyRecords.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "net/nwNetwork.h"

#include <cstring>
#include <memory>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz lobby records", 1u << 20, 0);
    return s_pool;
}

// The double, handing out its user and game records as allocations of
// their own size.
class FuzzLobby : public LobbyRecordsDouble {
public:
    void Seal()
    {
        m_pUser = std::make_unique<nwLobbyUser>(m_user);
        m_pCurrentGame = std::make_unique<nwLobbyGame>(m_currentGame);
        m_pListedGame = std::make_unique<nwLobbyGame>(m_listedGame);
        // One row's bytes over every row and the tail past the whole rows.
        nwLobbyScoreboardRecord& board = *m_pBoard;
        int const nRow = nwLobbyScoreboardRowRecord::s_nSize;
        for (int nAt = nwLobbyScoreboardRecord::s_nRows + nRow; nAt < nwLobbyScoreboardRecord::s_nSize; nAt += nRow)
            std::memcpy(board.m_bytes + nAt, board.m_bytes + nwLobbyScoreboardRecord::s_nRows,
                        static_cast<size_t>(std::min(nRow, nwLobbyScoreboardRecord::s_nSize - nAt)));
    }
    nwLobbyUser* GetUser(int nIndex) override { return LobbyRecordsDouble::GetUser(nIndex) ? m_pUser.get() : nullptr; }
    nwLobbyGame* GetCurrentGame() override
    {
        return LobbyRecordsDouble::GetCurrentGame() ? m_pCurrentGame.get() : nullptr;
    }
    nwLobbyGame* GetGame(int nIndex) override
    {
        return LobbyRecordsDouble::GetGame(nIndex) ? m_pListedGame.get() : nullptr;
    }

    std::unique_ptr<nwLobbyUser> m_pUser;
    std::unique_ptr<nwLobbyGame> m_pCurrentGame;
    std::unique_ptr<nwLobbyGame> m_pListedGame;
};

void CheckNumber(gcValue& value, bool bLobby)
{
    float const fValue = value.Evaluate();
    FuzzCheck(bLobby || fValue == 0.0f, "a number without a lobby is not 0.0");
    char text[gcExpression::s_nTextCapacity] = "";
    value.GetTextRecursive(text);
    FuzzCheck(std::strlen(text) < sizeof text, "a text ran past its buffer");
}

void CheckText(gcStringValue const& value, int nCapacity, bool bLobby, bool bNeedsLobby)
{
    std::vector<char16_t> buffer(static_cast<size_t>(nCapacity) + 1, u'#');
    // A text already there, which a value with nothing to give keeps.
    std::u16string const before = nCapacity >= 2 ? u"k" : u"";
    std::copy(before.begin(), before.end(), buffer.begin());
    buffer[before.size()] = u'\0';
    value.Get(buffer.data(), nCapacity);
    FuzzCheck(buffer[static_cast<size_t>(nCapacity)] == u'#', "a text was written past its buffer");
    auto const pEnd = std::find(buffer.begin(), buffer.begin() + nCapacity, u'\0');
    FuzzCheck(pEnd != buffer.begin() + nCapacity, "a text is not terminated in its buffer");
    if (!bLobby && bNeedsLobby)
        FuzzCheck(std::u16string(buffer.begin(), pEnd) == before, "a text without a lobby changed the buffer");
    if (!bNeedsLobby)
        FuzzCheck(pEnd == buffer.begin(), "the network layer gave a text on a host without one");
    char name[gcExpression::s_nTextCapacity] = "";
    value.GetName(name);
    FuzzCheck(std::strlen(name) < sizeof name, "a name ran past its buffer");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        FuzzLobby lobby;
        FuzzLobbyValues values(&pool);
        bool bLobby = false;
        FuzzLobbyReader reader(pData, nSize, &pool);
        FuzzLobbyInput(reader, bLobby, lobby, values);
        lobby.Seal();
        if (!bLobby)
            nwNetwork::s_pLobby = nullptr;
        int const nCapacity = std::clamp<int32_t>(values.m_nCapacity, 1, 300);

        gcValue* const numbers[] = {values.m_pStatus, values.m_pSession, values.m_pConnection, values.m_pOptions,
                                    values.m_pInfo,   values.m_pMail,    values.m_pUser,       values.m_pFriend,
                                    values.m_pGame,   values.m_pBoard,   values.m_pBoardRow};
        for (gcValue* pValue : numbers)
            CheckNumber(*pValue, bLobby);
        values.m_pOptions->Set(values.m_fOptionSet);

        gcStringValue const* const texts[] = {
            values.m_pAccountText, values.m_pConfigText, values.m_pFriendText,   values.m_pGameText,
            values.m_pMailText,    values.m_pUserText,   values.m_pBoardRowText, values.m_pBoardText,
        };
        for (gcStringValue const* pText : texts)
            CheckText(*pText, nCapacity, bLobby, true);
        CheckText(*values.m_pNetworkText, nCapacity, bLobby, false);

        values.m_pConfigText->Set(values.m_configSet.c_str());
        if (lobby.Called("SetConfigString"))
            FuzzCheck(lobby.m_config.size() <= 254, "a configuration text longer than 254 characters");
        if (!bLobby)
            FuzzCheck(lobby.m_calls.empty(), "a value without a lobby asked one");
        lobby.m_calls.clear();
        values.m_pGameText->Set(values.m_gameSet.c_str());
        if (lobby.Called("GetCurrentGame") && lobby.m_bHasCurrentGame) {
            uint8_t const* const pGame = lobby.m_pCurrentGame->m_bytes;
            FuzzCheck(pGame[nwLobbyGame::s_nChanged] == 1, "a set hosted game is not marked changed");
            int32_t const nField = values.m_pGameText->m_nField;
            if (nField == 0)
                FuzzCheck(std::memchr(pGame + 4, 0, 64) != nullptr, "a set first game text ran past its room");
            if (nField == 1)
                FuzzCheck(std::memchr(pGame + 68, 0, 8) != nullptr, "a set second game text ran past its room");
        }
        if (!bLobby)
            FuzzCheck(lobby.m_calls.empty(), "a value without a lobby asked one");
    }
    return 0;
}
