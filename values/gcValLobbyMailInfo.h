#pragma once
// The lobby record values: one number or truth, chosen by selector, from a
// record of the lobby (nwNetwork::GetLobby): a mail, a user, a friend, a
// game, a scoreboard or a scoreboard row. Each evaluation asks the lobby
// afresh and reads the record after the call whatever the call did; the
// records filled here are zeroed scratch of the one evaluation. Without a
// lobby every value gives 0.0 and evaluates none of its children.
//
// A scoreboard's counts are the lobby's: at most the 99 whole rows of the
// record and a row's 64 column values are read, whatever the counts say.
// Board and column texts are read as atoi does ("12abc" is 12), with a
// defined result past 32 bits (nwAtoiSaturated).
//
// Blocks (read: exactly the version written unless given), children as
// value slots, texts as bare polymorphic members:
// - gcValLobbyMailInfo, version 1: the value block; selector; index.
// - gcValLobbyUserInfo, gcValLobbyFriendInfo, version 1: the value block;
//   list; selector; index.
// - gcValLobbyGameInfo, version 3 (read: 2 and 3): the value block; source;
//   selector; index; slot (version 3 only).
// - gcValLobbyScoreboardInfo, version 1: the value block; selector; id
//   source; board number; row; query argument; column number; board text;
//   column text.
// - gcValLobbyScoreboardRowInfo, version 1: the value block; selector; id
//   source; row; column number; column text.
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValLobbyMailInfo : public gcValueT<gcValLobbyMailInfo> {
    // Type id 500, parent gcValue, created by New.
    C_TYPE(gcValLobbyMailInfo)

public:
    // Selectors 0 to 8 test flag bits 0x1 to 0x40, 0x10000 and 0x20000 of
    // the mail at the index.
    enum gcSelector : int32_t { MailFlag0 = 0, MailFlag17 = 8, MailNumber = 9 };

    explicit gcValLobbyMailInfo(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // MailNumber: the lobby's number (the index is not evaluated); else a
    // flag bit of the mail at the index (0.0 outside the table, the mail
    // asked all the same).
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyMailInfo> const s_form;

    gcDesiredValue m_index;
    int32_t m_nSelector = MailFlag0;
};

class gcValLobbyUserInfo : public gcValueT<gcValLobbyUserInfo> {
    // Type id 458, parent gcValue, created by New.
    C_TYPE(gcValLobbyUserInfo)

public:
    enum gcSelector : int32_t {
        UserTest0 = 0,
        UserTest1 = 1,
        UserFlag9 = 2,
        UserFlag10 = 3,
        UserTest4 = 4,
        UserTest8 = 8,
        UserNumberA = 9,
        UserMark = 10,
        UserNumberB = 11,
    };

    explicit gcValLobbyUserInfo(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // A fact of the user at the index (list 0 only; a negative index or a
    // missing user gives 0.0): the lobby's questions about the user id, two
    // bits of its flag word, or fields of the user record.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyUserInfo> const s_form;

    int32_t m_nList = 0;
    gcDesiredValue m_index;
    int32_t m_nSelector = UserTest0;
};

class gcValLobbyFriendInfo : public gcValueT<gcValLobbyFriendInfo> {
    // Type id 453, parent gcValue, created by New.
    C_TYPE(gcValLobbyFriendInfo)

public:
    enum gcSelector : int32_t { FriendFlag0Clear = 0, FriendTest = 13, FriendNumber = 16 };

    explicit gcValLobbyFriendInfo(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // A flag of the friend at the index (negative indices passed on; list 0
    // only), FriendTest's truth or the lobby's FriendNumber; the friend is
    // asked for every selector.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyFriendInfo> const s_form;

    int32_t m_nList = 0;
    gcDesiredValue m_index;
    int32_t m_nSelector = FriendFlag0Clear;
};

class gcValLobbyGameInfo : public gcValueT<gcValLobbyGameInfo> {
    // Type id 390, parent gcValue, created by New.
    C_TYPE(gcValLobbyGameInfo)

public:
    enum gcSource : int32_t { Current = 0, ByIndex = 1, Hosted = 2 };
    enum gcSelector : int32_t { GameNumber5 = 5, GameChoiceOf5 = 9, GameChoiceOf6 = 10 };

    explicit gcValLobbyGameInfo(cBase* pOwner) : gcValueT(pOwner), m_index(this), m_slot(this) {}

    // A field of the current (also the hosted) game or of the listed game
    // at the index; 0.0 without one. The option lists read the slot's byte.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyGameInfo> const s_form;

    int32_t m_nSource = Current;
    gcDesiredValue m_index;
    int32_t m_nSelector = GameNumber5;
    gcDesiredValue m_slot;
};

class gcValLobbyScoreboardInfo : public gcValueT<gcValLobbyScoreboardInfo> {
    // Type id 292, parent gcValue, created by New.
    C_TYPE(gcValLobbyScoreboardInfo)

public:
    enum gcSelector : int32_t {
        NumColumns = 0,
        NumRows = 1,
        RowNumberA = 2,
        RowNumberB = 3,
        CellValue = 4,
        BoardQuery = 5,
    };

    explicit gcValLobbyScoreboardInfo(cBase* pOwner)
        : gcValueT(pOwner), m_board(this), m_argument(this), m_row(this), m_column(this), m_pBoardText(this),
          m_pColumnText(this)
    {
    }

    // BoardQuery: the lobby's number for the board and the argument. Else,
    // for a board id of 0 or more, a count, a field of a row or one cell of
    // the board's record.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyScoreboardInfo> const s_form;

    int32_t m_nSelector = NumColumns;
    // 0: board and column by the numbers; any other: by the texts.
    int32_t m_nIdSource = 0;
    gcDesiredValue m_board;
    gcDesiredValue m_argument;
    gcDesiredValue m_row;
    gcDesiredValue m_column;
    cBasePtrT<gcStringValue> m_pBoardText;
    cBasePtrT<gcStringValue> m_pColumnText;
};

class gcValLobbyScoreboardRowInfo : public gcValueT<gcValLobbyScoreboardRowInfo> {
    // Type id 295, parent gcValue, created by New.
    C_TYPE(gcValLobbyScoreboardRowInfo)

public:
    enum gcSelector : int32_t { RowNumberA = 0, RowNumberB = 1, CellValue = 2 };

    explicit gcValLobbyScoreboardRowInfo(cBase* pOwner)
        : gcValueT(pOwner), m_row(this), m_column(this), m_pColumnText(this)
    {
    }

    // A field or one cell of the row record fetched for the row (0 or
    // more); a cell's column is found in the current scoreboard's columns.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyScoreboardRowInfo> const s_form;

    int32_t m_nSelector = RowNumberA;
    int32_t m_nIdSource = 0;
    gcDesiredValue m_row;
    gcDesiredValue m_column;
    cBasePtrT<gcStringValue> m_pColumnText;
};
