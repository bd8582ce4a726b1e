/*
 * Makes and destroys the set of lobby values that one input is laid out over. The constructor
 * creates each object through its own class's New, in the given pool and with a null owner. The
 * destructor deletes them all again through cBase, so the pool has to outlive the struct.
 */
#include "fuzz/lobby_records/LobbyRecords.h"

namespace {

template <class V>
V* Make(cMemPool* pPool)
{
    return static_cast<V*>(V::New(pPool, nullptr));
}

} // namespace

FuzzLobbyValues::FuzzLobbyValues(cMemPool* pPool)
    : m_pStatus(Make<gcValLobbyStatus>(pPool)), m_pSession(Make<gcValLobbySessionStatus>(pPool)),
      m_pConnection(Make<gcValLobbyConnectionStatus>(pPool)), m_pOptions(Make<gcValLobbyOptions>(pPool)),
      m_pInfo(Make<gcValLobbyInfo>(pPool)), m_pMail(Make<gcValLobbyMailInfo>(pPool)),
      m_pUser(Make<gcValLobbyUserInfo>(pPool)), m_pFriend(Make<gcValLobbyFriendInfo>(pPool)),
      m_pGame(Make<gcValLobbyGameInfo>(pPool)), m_pBoard(Make<gcValLobbyScoreboardInfo>(pPool)),
      m_pBoardRow(Make<gcValLobbyScoreboardRowInfo>(pPool)), m_pAccountText(Make<gcLobbyAccountStrings>(pPool)),
      m_pConfigText(Make<gcLobbyConfigStrings>(pPool)), m_pFriendText(Make<gcLobbyFriendStrings>(pPool)),
      m_pGameText(Make<gcLobbyGameStrings>(pPool)), m_pMailText(Make<gcLobbyMailStrings>(pPool)),
      m_pUserText(Make<gcLobbyUserStrings>(pPool)), m_pBoardRowText(Make<gcLobbyScoreboardRowStrings>(pPool)),
      m_pBoardText(Make<gcLobbyScoreboardStrings>(pPool)), m_pNetworkText(Make<gcNetworkConfigStrings>(pPool))
{
}

FuzzLobbyValues::~FuzzLobbyValues()
{
    // A value added to the struct needs an entry here as well as in the initializer list, or it is
    // never deleted and its pool memory stays taken. The common cBase pointer lets one loop delete
    // objects of twenty different classes.
    cBase* const objects[] = {m_pStatus,   m_pSession,     m_pConnection,   m_pOptions,    m_pInfo,
                              m_pMail,     m_pUser,        m_pFriend,       m_pGame,       m_pBoard,
                              m_pBoardRow, m_pAccountText, m_pConfigText,   m_pFriendText, m_pGameText,
                              m_pMailText, m_pUserText,    m_pBoardRowText, m_pBoardText,  m_pNetworkText};
    for (cBase* pObject : objects)
        delete pObject;
}
