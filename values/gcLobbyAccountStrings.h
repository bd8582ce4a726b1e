#pragma once
// The lobby and network-configuration texts: a text field of a record of
// the lobby (nwNetwork::GetLobby): an account, a friend, a game, a mail, a
// user, a scoreboard row; the lobby's configuration text (settable); the
// hosted game's texts (settable); and the network layer's interface name,
// interface status, last error and user agreement.
//
// Get writes at most nCapacity - 1 characters and a terminator. A lobby
// text that has nothing to give (no lobby, no record, an unlisted code)
// writes nothing at all, so the caller's buffer keeps what it held; the
// network texts always write, an empty text at least. Record texts are read
// only within their room in the record, terminated there or not.
//
// Blocks (read: exactly the version given), children as value slots, the
// board text as a bare polymorphic member:
// - gcLobbyAccountStrings, version 2: account; index; field.
// - gcLobbyConfigStrings, version 1 (settable block): selector.
// - gcLobbyFriendStrings, gcLobbyMailStrings, gcLobbyUserStrings, version
//   1: index; field.
// - gcLobbyGameStrings, version 3 (settable block): game; index; field.
// - gcLobbyScoreboardRowStrings, version 1: field; row.
// - gcLobbyScoreboardStrings, version 1: board; row; field; board text;
//   board source.
// - gcNetworkConfigStrings, version 10: selector; index.
#include "values/gcValuePattern.h"

#include <cstdint>

class gcLobbyAccountStrings : public gcValueT<gcLobbyAccountStrings, gcStringValue> {
    // Type id 255, parent gcStringValue, created by New.
    C_TYPE(gcLobbyAccountStrings)

public:
    using gcStringValue::Get;

    enum gcAccount : int32_t { Current = 0, ByIndex = 1 };
    enum gcField : int32_t { FirstText = 0 };

    explicit gcLobbyAccountStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The signed-in account's or the indexed account's name (field 0).
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyAccountStrings> const s_form;

    int32_t m_nAccount = ByIndex;
    gcDesiredValue m_index;
    int32_t m_nField = FirstText;
};

class gcLobbyConfigStrings : public gcValueT<gcLobbyConfigStrings, gcStringLValue> {
    // Type id 370, parent gcStringLValue, created by New.
    C_TYPE(gcLobbyConfigStrings)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    enum gcSelector : int32_t { ConfigString = 0 };

    explicit gcLobbyConfigStrings(cBase* pOwner) : gcValueT(pOwner) {}

    // The lobby's configuration text (selector 0; empty when it has none).
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // Hands the text, narrowed to at most 254 characters, to the lobby.
    void Set(char16_t const* pText) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyConfigStrings> const s_form;

    int32_t m_nSelector = ConfigString;
};

class gcLobbyFriendStrings : public gcValueT<gcLobbyFriendStrings, gcStringValue> {
    // Type id 452, parent gcStringValue, created by New.
    C_TYPE(gcLobbyFriendStrings)

public:
    using gcStringValue::Get;

    explicit gcLobbyFriendStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The indexed friend's first (field 0) or second (field 1) text.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyFriendStrings> const s_form;

    gcDesiredValue m_index;
    int32_t m_nField = 0;
};

class gcLobbyGameStrings : public gcValueT<gcLobbyGameStrings, gcStringLValue> {
    // Type id 388, parent gcStringLValue, created by New.
    C_TYPE(gcLobbyGameStrings)

public:
    using gcStringLValue::Get;
    using gcStringLValue::Set;

    enum gcGame : int32_t { Current = 0, ByIndex = 1, Hosted = 2 };

    explicit gcLobbyGameStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The current (also the hosted) or the indexed game's first (field 0,
    // 64 bytes of room) or second (field 1, 8 bytes) text.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    // The hosted game only: stores the text in field 0 (63 characters at
    // most) or 1 (7 at most), then marks the game changed, for any field.
    void Set(char16_t const* pText) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyGameStrings> const s_form;

    int32_t m_nGame = ByIndex;
    gcDesiredValue m_index;
    int32_t m_nField = 0;
};

class gcLobbyMailStrings : public gcValueT<gcLobbyMailStrings, gcStringValue> {
    // Type id 503, parent gcStringValue, created by New.
    C_TYPE(gcLobbyMailStrings)

public:
    using gcStringValue::Get;

    explicit gcLobbyMailStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The indexed mail's first (field 0) or second (field 1) text.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyMailStrings> const s_form;

    gcDesiredValue m_index;
    int32_t m_nField = 0;
};

class gcLobbyUserStrings : public gcValueT<gcLobbyUserStrings, gcStringValue> {
    // Type id 396, parent gcStringValue, created by New.
    C_TYPE(gcLobbyUserStrings)

public:
    using gcStringValue::Get;

    explicit gcLobbyUserStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The indexed user's text (field 0).
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyUserStrings> const s_form;

    gcDesiredValue m_index;
    int32_t m_nField = 0;
};

class gcLobbyScoreboardRowStrings : public gcValueT<gcLobbyScoreboardRowStrings, gcStringValue> {
    // Type id 296, parent gcStringValue, created by New.
    C_TYPE(gcLobbyScoreboardRowStrings)

public:
    using gcStringValue::Get;

    explicit gcLobbyScoreboardRowStrings(cBase* pOwner) : gcValueT(pOwner), m_row(this) {}

    // The text (field 0) of the row record fetched for the row (0 or more).
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyScoreboardRowStrings> const s_form;

    gcDesiredValue m_row;
    int32_t m_nField = 0;
};

class gcLobbyScoreboardStrings : public gcValueT<gcLobbyScoreboardStrings, gcStringValue> {
    // Type id 293, parent gcStringValue, created by New.
    C_TYPE(gcLobbyScoreboardStrings)

public:
    using gcStringValue::Get;

    enum gcBoardSource : int32_t { BoardNumber = 0 };

    explicit gcLobbyScoreboardStrings(cBase* pOwner) : gcValueT(pOwner), m_board(this), m_row(this), m_pBoardText(this)
    {
    }

    // The text (field 0) of a row the board's record holds. The board is
    // the board value (source 0) or the board text's first 19 characters
    // read strictly (cAtoI: "12a" and " 12" are 0, "-12" is -12).
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcLobbyScoreboardStrings> const s_form;

    gcDesiredValue m_board;
    gcDesiredValue m_row;
    int32_t m_nField = 0;
    int32_t m_nBoardSource = BoardNumber;
    cBasePtrT<gcStringValue> m_pBoardText;
};

class gcNetworkConfigStrings : public gcValueT<gcNetworkConfigStrings, gcStringValue> {
    // Type id 248, parent gcStringValue, created by New.
    C_TYPE(gcNetworkConfigStrings)

public:
    using gcStringValue::Get;

    enum gcSelector : int32_t { InterfaceName = 0, InterfaceStatus = 1, LastErrorString = 2, EULA = 3 };

    explicit gcNetworkConfigStrings(cBase* pOwner) : gcValueT(pOwner), m_index(this) {}

    // The network layer's text (at most 255 characters); empty for any
    // other selector. Needs no lobby.
    void Get(char16_t* pBuffer, int nCapacity) const override;
    void GetName(char* pBuffer) const override;

    static gcActionForm<gcNetworkConfigStrings> const s_form;

    gcDesiredValue m_index;
    int32_t m_nSelector = InterfaceName;
};
