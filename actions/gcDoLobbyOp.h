#pragma once
// The lobby actions: general lobby commands, joining a listed game and
// handing the lobby the names of the game settings' two string tables
// (gcDoLobbyOp); setting fields of the current game's record
// (gcDoLobbyConfigureGame); and the commands about one friend, one mail,
// one scoreboard and one user. Each asks for the lobby first and, without
// one (as on this console), gives 0.0 at once, evaluating nothing.
//
// Blocks (the statement block, then the fields in order):
//   gcDoLobbyOp, version 5 (read: 5): op, first value, second value, the
//       join text stored bare (a polymorphic member straight in the block).
//   gcDoLobbyConfigureGame, 3 (read: 2 and 3): op, first value, second
//       value (3; stored and copied, never evaluated).
//   gcDoLobbyFriendOp, 2 (read: 2): op, friend index value, flag.
//   gcDoLobbyMailOp, 1 (read: 1): op, kind, mail index value.
//   gcDoLobbyScoreboardOp, 2 (read: 1 and 2): op, id source, board value,
//       second value, board text and second text stored bare, values A and
//       B (2).
//   gcDoLobbyUserOp, 3 (read: 2 and 3): op, kind, user index value, flag,
//       second value (3).
#include "actions/gcActionPattern.h"

#include <cstdint>

class gcDoLobbyOp : public gcActionT<gcDoLobbyOp> {
    // Type id 385, parent gcAction, created by New.
    C_TYPE(gcDoLobbyOp)

public:
    // The ops with more to them than one call.
    enum : int32_t {
        Command1 = 1,
        JoinGame = 5,
        Command11 = 11,
        Command35 = 35,
        Command37 = 37,
        RegisterNames = 39,
    };
    // The join text's room: 7 characters and the terminator.
    static constexpr int s_nJoinTextSize = 8;

    explicit gcDoLobbyOp(cBase* pOwner);

    // 0.0, but JoinGame's 1.0 when the client started, the unsigned
    // answers of codes 35 and 37, and RegisterNames' 1.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyOp> const s_form;

    int32_t m_nOp = Command1;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
    cBasePtrT<gcStringValue> m_pJoinText;

private:
    float Join() const;
};

class gcDoLobbyConfigureGame : public gcActionT<gcDoLobbyConfigureGame> {
    // Type id 394, parent gcAction, created by New.
    C_TYPE(gcDoLobbyConfigureGame)

public:
    enum : int32_t {
        ValueA = 0,
        ValueB = 1,
        FlagA = 3,
        ValueC = 4,
        FlagB = 5,
        FlagC = 6,
        ToggleSecondOption = 7,
        ToggleFirstOption = 8,
        ValueD = 9,
        ToggleFlagD = 10,
        ValueE = 11,
        ValueK = 17,
    };

    explicit gcDoLobbyConfigureGame(cBase* pOwner);

    // Sets the field of the op in the current game (an option index
    // outside its list changes nothing) and marks the game changed, for
    // every op: 1.0; 0.0 without a current game.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyConfigureGame> const s_form;

    int32_t m_nOp = ValueB;
    gcDesiredValue m_first;
    gcDesiredValue m_second;
};

class gcDoLobbyFriendOp : public gcActionT<gcDoLobbyFriendOp> {
    // Type id 454, parent gcAction, created by New.
    C_TYPE(gcDoLobbyFriendOp)

public:
    explicit gcDoLobbyFriendOp(cBase* pOwner);

    // Friend command 0 to 13 of the op with the index: 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyFriendOp> const s_form;

    int32_t m_nOp = 2;
    gcDesiredValue m_index;
    // Handed to friend command 2.
    bool m_bFlag = false;
};

class gcDoLobbyMailOp : public gcActionT<gcDoLobbyMailOp> {
    // Type id 499, parent gcAction, created by New.
    C_TYPE(gcDoLobbyMailOp)

public:
    enum : int32_t {
        MailCommand0 = 0,
        MailCommand1Off = 1,
        MailCommand1On = 2,
        MailCommand3 = 3,
    };

    explicit gcDoLobbyMailOp(cBase* pOwner);

    // Fills a mail record for the index (for every op), then the op's mail
    // command on it: 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyMailOp> const s_form;

    int32_t m_nOp = MailCommand0;
    // Handed to mail command 3.
    int32_t m_nKind = 4;
    gcDesiredValue m_index;
};

class gcDoLobbyScoreboardOp : public gcActionT<gcDoLobbyScoreboardOp> {
    // Type id 291, parent gcAction, created by New.
    C_TYPE(gcDoLobbyScoreboardOp)

public:
    // The board and second ids read from texts: their first 19 characters.
    static constexpr int s_nIdTextSize = 20;

    explicit gcDoLobbyScoreboardOp(cBase* pOwner);

    // Scoreboard command 0 to 14 of the op with what it takes: 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyScoreboardOp> const s_form;

    int32_t m_nOp = 0;
    // 0: the ids are the values; other: the texts, read as decimals.
    int32_t m_nIdSource = 0;
    gcDesiredValue m_board;
    gcDesiredValue m_second;
    cBasePtrT<gcStringValue> m_pBoardText;
    cBasePtrT<gcStringValue> m_pSecondText;
    gcDesiredValue m_a;
    gcDesiredValue m_b;

private:
    int Id(gcDesiredValue const& value, cBasePtrT<gcStringValue> const& text) const;
    void AppendId(char* pBuffer, gcDesiredValue const& value, cBasePtrT<gcStringValue> const& text) const;
};

class gcDoLobbyUserOp : public gcActionT<gcDoLobbyUserOp> {
    // Type id 459, parent gcAction, created by New.
    C_TYPE(gcDoLobbyUserOp)

public:
    enum : int32_t {
        UserCommand0 = 0,
        UserCommand1 = 1,
        UserCommand2 = 2,
        UserCommand3 = 3,
        UserCommand4 = 4,
        UserCommand5 = 5,
        SetUserValue = 6,
    };

    explicit gcDoLobbyUserOp(cBase* pOwner);

    // The op's user command with the user's id, then UserUpdated; 0.0
    // (also without a user).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoLobbyUserOp> const s_form;

    int32_t m_nOp = UserCommand0;
    // Handed to user command 0.
    int32_t m_nKind = 0;
    gcDesiredValue m_index;
    // Handed to user command 1.
    bool m_bFlag = false;
    gcDesiredValue m_second;
};
