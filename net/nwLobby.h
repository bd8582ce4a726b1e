#pragma once
// The online lobby service: matchmaking, lobby-made connections and voice
// status, and the operations that the script's network, lobby and Store
// actions and values ask of it. The network layer and the scripts call it
// only when nwNetwork::GetLobby returns one; this build has none, and no
// class of the program implements it. Integers are the scripts' numbers
// truncated toward zero; texts are narrow and terminated; the records are
// those of net/nwLobbyRecords.h.
#include "core/cTimeValue.h"
#include "net/nwLobbyRecords.h"
#include "net/nwSocketHandles.h"

#include <cstdint>

class nwLobby {
public:
    virtual ~nwLobby() = default;
    // The virtual operations the network layer calls, in this order.
    // Per frame, with the frame step.
    virtual void Update(cTimeValue step) = 0;
    // Networking was switched off (mode 0); also the script's lobby
    // command 1.
    virtual void OnNetworkOff() = 0;
    // Makes the connection hConnection through the lobby; whether the
    // request was taken.
    virtual bool Connect(nwConnectionHandle hConnection) = 0;
    // Cancels the lobby connection of hConnection.
    virtual void CancelConnect(nwConnectionHandle hConnection) = 0;
    // Leaves the network game; also the script's lobby command 6.
    virtual void LeaveGame() = 0;
    // Whether a notification waits.
    virtual bool IsNotificationPending() = 0;
    // Voice status of a talker: its target flag.
    virtual void UpdateVoiceTarget(int nTalker, bool bFlag) = 0;
    // Voice status of a talker: its two availability flags.
    virtual void UpdateVoiceAvailable(int nTalker, bool bFlag0, bool bFlag1) = 0;

    // The name of this console's user.
    virtual char const* GetLocalUserName() const = 0;

    // Lobby, Store and statistics operations
    // The lobby's commands by their script numbers; what each does is the
    // service's.
    virtual void Command0() = 0;
    virtual void Command2(bool bOn) = 0;
    virtual void Command3() = 0;
    virtual void Command9() = 0;
    virtual void Command10() = 0;
    virtual void Command11(int nFirst, int nSecond) = 0;
    virtual void Command12(int n) = 0;
    virtual void Command17(bool bOn) = 0;
    virtual void Command19() = 0;
    virtual void Command20(int n) = 0;
    virtual void Command21() = 0;
    virtual void Command22() = 0;
    virtual void Command23(int n) = 0;
    virtual void Command24(int n) = 0;
    virtual void Command25() = 0;
    virtual void Command26() = 0;
    virtual void Command27() = 0;
    virtual void Command28() = 0;
    virtual void Command29() = 0;
    virtual void Command30() = 0;
    virtual void Command31() = 0;
    virtual void Command33(int n) = 0;
    // An unsigned answer.
    virtual uint32_t Command35(int n) = 0;
    virtual void Command36() = 0;
    // An unsigned answer.
    virtual uint32_t Command37(int n) = 0;
    virtual void Command38() = 0;
    virtual void Command40() = 0;
    virtual void Command41(int n) = 0;
    // The names of the game settings' two string tables, one string each.
    virtual void RegisterNameA(char const* pName) = 0;
    virtual void RegisterNameB(char const* pName) = 0;

    // Makes the listed game nIndex the current one.
    virtual void SelectGame(int nIndex) = 0;
    // The current game's record, owned by the lobby; null without one.
    virtual nwLobbyGame* GetCurrentGame() = 0;
    // After the client start of a join, whatever it gave.
    virtual void FinishJoin() = 0;

    // The friend at nIndex; command 2 also takes the script's flag.
    virtual void FriendCommand0(int nIndex) = 0;
    virtual void FriendCommand1(int nIndex) = 0;
    virtual void FriendCommand2(int nIndex, bool bFlag) = 0;
    virtual void FriendCommand3(int nIndex) = 0;
    virtual void FriendCommand4(int nIndex) = 0;
    virtual void FriendCommand5(int nIndex) = 0;
    virtual void FriendCommand6(int nIndex) = 0;
    virtual void FriendCommand7(int nIndex) = 0;
    virtual void FriendCommand8(int nIndex) = 0;
    virtual void FriendCommand9(int nIndex) = 0;
    virtual void FriendCommand10(int nIndex) = 0;
    virtual void FriendCommand11(int nIndex) = 0;
    virtual void FriendCommand12(int nIndex) = 0;
    virtual void FriendCommand13(int nIndex) = 0;

    // Fills pMail with the mail at nIndex.
    virtual void GetMail(int nIndex, nwLobbyMail* pMail) = 0;
    virtual void MailCommand0(nwLobbyMail* pMail) = 0;
    virtual void MailCommand1(nwLobbyMail* pMail, bool bOn) = 0;
    virtual void MailCommand3(nwLobbyMail* pMail, int nKind) = 0;

    // Scoreboards by board id (and a second id), with the script's numbers
    // A and B.
    virtual void ScoreboardCommand0(int nBoard) = 0;
    virtual void ScoreboardCommand1(int nBoard) = 0;
    virtual void ScoreboardCommand2(int nBoard, int nSecond) = 0;
    virtual void ScoreboardCommand3(int nBoard, int nSecond) = 0;
    virtual void ScoreboardCommand4(int nBoard, int nA, int nSecond, int nB) = 0;
    virtual void ScoreboardCommand5(int nA, int nZero) = 0;
    virtual void ScoreboardCommand6(int nA) = 0;
    virtual void ScoreboardCommand7(int nA) = 0;
    virtual void ScoreboardCommand8(int nA, int nB) = 0;
    virtual void ScoreboardCommand9(int nBoard) = 0;
    virtual void ScoreboardCommand10(int nBoard, int nSecond) = 0;
    virtual void ScoreboardCommand11(int nBoard, int nSecond) = 0;
    virtual void ScoreboardCommand12() = 0;
    virtual void ScoreboardCommand13(int nBoard, int nA, int nB) = 0;
    virtual void ScoreboardCommand14(int nBoard, int nA, int nB) = 0;

    // The user record at nIndex, owned by the lobby; null without one.
    virtual nwLobbyUser* GetUser(int nIndex) = 0;
    // The user operations take the record's user id.
    virtual void UserCommand0(int32_t nUserId, int nKind) = 0;
    virtual void UserCommand1(int32_t nUserId, bool bFlag) = 0;
    virtual void UserCommand2(int32_t nUserId) = 0;
    virtual void UserCommand3(int32_t nUserId) = 0;
    virtual void UserCommand4(int32_t nUserId, int n) = 0;
    virtual void UserCommand5(int32_t nUserId) = 0;
    // After every user action, whatever it did.
    virtual void UserUpdated(int32_t nUserId) = 0;

    // The Store's values and commands by name (63 characters at most).
    virtual void StoreCommand0(char const* pName, int n) = 0;
    virtual void StoreCommand1(char const* pName, float fFirst, float fSecond) = 0;
    virtual void StoreCommand2(char const* pName) = 0;
    virtual void StoreCommand3(char const* pName) = 0;
    virtual void StoreCommand4() = 0;

    // Network, statistics and Store values
    // The number and the truth the Store keeps under a name.
    virtual float StoreQuery0(char const* pName) = 0;
    virtual bool StoreQuery1(char const* pName) = 0;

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
    // Mail: a number of the lobby's (the mail itself: GetMail above).
    virtual int MailQuery9() = 0;
    // What the service says of a user id (the user record: GetUser above):
    // truths (non-zero true) and a flag word.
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
    // The listed game at nIndex (the current or hosted one: GetCurrentGame
    // above): the service's record, null for none.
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
