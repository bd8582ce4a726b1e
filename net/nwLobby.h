#pragma once
// The online lobby service: matchmaking, lobby-made connections and voice
// status. The network layer calls it only when nwNetwork::GetLobby returns
// one; this build has none.
#include "core/cTimeValue.h"
#include "net/nwLobbyRecords.h"
#include "net/nwSocketHandles.h"

class nwLobby {
public:
    virtual ~nwLobby() = default;
    // The virtual operations the network layer calls, in this order.
    // Per frame, with the frame step.
    virtual void Update(cTimeValue step) = 0;
    // Networking was switched off (mode 0).
    virtual void OnNetworkOff() = 0;
    // Makes the connection hConnection through the lobby; whether the
    // request was taken.
    virtual bool Connect(nwConnectionHandle hConnection) = 0;
    // Cancels the lobby connection of hConnection.
    virtual void CancelConnect(nwConnectionHandle hConnection) = 0;
    // Leaves the network game.
    virtual void LeaveGame() = 0;
    // Whether a notification waits.
    virtual bool IsNotificationPending() = 0;
    // Voice status of a talker: its target flag.
    virtual void UpdateVoiceTarget(int nTalker, bool bFlag) = 0;
    // Voice status of a talker: its two availability flags.
    virtual void UpdateVoiceAvailable(int nTalker, bool bFlag0, bool bFlag1) = 0;

    // The name of this console's user.
    virtual char const* GetLocalUserName() const = 0;

    // Lobby status, records and strings: what the lobby values and texts
    // ask. Codes, states, flags and numbers are the service's own; a fill
    // operation writes the caller's zeroed record, which the caller reads
    // whatever the call did.
    // Status queries 0 to 3, each a status code.
    virtual int GetStatus0() = 0;
    virtual int GetStatus1() = 0;
    virtual int GetStatus2() = 0;
    virtual int GetStatus3() = 0;
    // The game session's state and the connection's state.
    virtual int GetSessionState() = 0;
    virtual int GetConnectionState() = 0;
    // The two lobby options.
    virtual bool GetOption0() = 0;
    virtual bool GetOption1() = 0;
    virtual void SetOption0(bool bOn) = 0;
    virtual void SetOption1(bool bOn) = 0;
    // The lobby's facts: integers, truths and one float.
    virtual int InfoQuery0() = 0;
    virtual bool InfoQuery1() = 0;
    virtual int InfoQuery2() = 0;
    virtual bool InfoQuery4() = 0;
    virtual bool InfoQuery5() = 0;
    virtual int InfoQuery6() = 0;
    virtual bool InfoQuery7() = 0;
    virtual bool InfoQuery8() = 0;
    virtual bool InfoQuery9() = 0;
    virtual bool InfoQuery10() = 0;
    virtual bool InfoQuery11() = 0;
    virtual bool InfoQuery12() = 0;
    virtual float InfoQuery13() = 0;
    virtual bool InfoQuery14() = 0;
    virtual bool InfoQuery15() = 0;
    virtual bool InfoQuery17() = 0;
    virtual bool InfoQuery18() = 0;
    virtual bool InfoQuery19() = 0;
    // Mail: a number of the lobby's, and the mail at nIndex.
    virtual int MailQuery9() = 0;
    virtual void GetMail(int nIndex, nwLobbyMail* pRecord) = 0;
    // The user at nIndex (the service's record, null for none) and what the
    // service says of a user id: truths (non-zero true) and a flag word.
    virtual nwLobbyUser* GetUser(int nIndex) = 0;
    virtual int UserQuery0(int nUserId) = 0;
    virtual int UserQuery1(int nUserId) = 0;
    virtual int UserQuery4(int nUserId) = 0;
    virtual int UserQuery5(int nUserId) = 0;
    virtual int UserQuery6(int nUserId) = 0;
    virtual int UserQuery7(int nUserId) = 0;
    virtual int UserQuery8(int nUserId) = 0;
    virtual uint32_t GetUserFlags(int nUserId) = 0;
    // The friend at nIndex (negative indices are passed on), a truth about
    // it (non-zero true), and a number of the lobby's.
    virtual void GetFriend(int nIndex, nwLobbyFriendRecord* pRecord) = 0;
    virtual int FriendQuery13(int nIndex) = 0;
    virtual int FriendQuery16() = 0;
    // The current (or hosted) game and the listed game at nIndex: the
    // service's records, null for none.
    virtual nwLobbyGame* GetCurrentGame() = 0;
    virtual nwLobbyGame* GetGame(int nIndex) = 0;
    // Scoreboards: a number about board nBoard (negative ids passed on),
    // the board nBoard, the current board and row nRow of the current board.
    virtual int ScoreboardQuery5(int nBoard, int nArgument) = 0;
    virtual void GetScoreboard(int nBoard, nwLobbyScoreboardRecord* pRecord) = 0;
    virtual void GetCurrentScoreboard(nwLobbyScoreboardRecord* pRecord) = 0;
    virtual void GetScoreboardRow(int nRow, nwLobbyScoreboardRowRecord* pRecord) = 0;
    // The signed-in account and the account at nIndex.
    virtual void GetCurrentAccount(nwLobbyAccountRecord* pRecord) = 0;
    virtual void GetAccount(int nIndex, nwLobbyAccountRecord* pRecord) = 0;
    // The lobby's configuration text (null for none), and a new one.
    virtual char const* GetConfigString() = 0;
    virtual void SetConfigString(char const* pText) = 0;
};
