#pragma once
// The lobby status values: whether one of the lobby's status queries, its
// game session or its connection is in a given state, the lobby's two
// options (settable), and eighteen facts of the lobby by selector. Each asks
// the lobby (nwNetwork::GetLobby) afresh at every evaluation; without one
// they give 0.0 and Set does nothing. The codes' meanings are the lobby's.
//
// Blocks, version 1 (read: exactly 1): the value block (the settable-value
// block for gcValLobbyOptions), then the fields below in order, each s32.
#include "values/gcValuePattern.h"

#include <cstdint>

class gcValLobbyStatus : public gcValueT<gcValLobbyStatus> {
    // Type id 496, parent gcValue, created by New.
    C_TYPE(gcValLobbyStatus)

public:
    enum gcSelector : int32_t { Status0 = 0, Status1 = 1, Status2 = 2, Status3 = 3 };

    explicit gcValLobbyStatus(cBase* pOwner) : gcValueT(pOwner) {}

    // 1.0 when the selected status query answers the status code; a
    // selector outside 0 to 3 asks nothing and gives 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyStatus> const s_form;

    int32_t m_nSelector = Status0;
    int32_t m_nStatus = 0;
};

class gcValLobbySessionStatus : public gcValueT<gcValLobbySessionStatus> {
    // Type id 414, parent gcValue, created by New.
    C_TYPE(gcValLobbySessionStatus)

public:
    explicit gcValLobbySessionStatus(cBase* pOwner) : gcValueT(pOwner) {}

    // 1.0 when the lobby's session state is the state code.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbySessionStatus> const s_form;

    int32_t m_nState = 0;
};

class gcValLobbyConnectionStatus : public gcValueT<gcValLobbyConnectionStatus> {
    // Type id 386, parent gcValue, created by New.
    C_TYPE(gcValLobbyConnectionStatus)

public:
    explicit gcValLobbyConnectionStatus(cBase* pOwner) : gcValueT(pOwner) {}

    // 1.0 when the lobby's connection state is the state code; code 1 also
    // takes state 3.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyConnectionStatus> const s_form;

    int32_t m_nState = 1;
};

class gcValLobbyOptions : public gcValueT<gcValLobbyOptions, gcLValue> {
    // Type id 484, parent gcLValue, created by New.
    C_TYPE(gcValLobbyOptions)

public:
    enum gcSelector : int32_t { Option0 = 0, Option1 = 1 };

    explicit gcValLobbyOptions(cBase* pOwner) : gcValueT(pOwner) {}

    // The selected option as a truth; 0.0 for any other selector.
    float Evaluate() const override;
    // Sets the selected option: on for any number but 0.0 (a NaN too).
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyOptions> const s_form;

    int32_t m_nSelector = Option0;
};

class gcValLobbyInfo : public gcValueT<gcValLobbyInfo> {
    // Type id 389, parent gcValue, created by New.
    C_TYPE(gcValLobbyInfo)

public:
    explicit gcValLobbyInfo(cBase* pOwner) : gcValueT(pOwner) {}

    // The lobby's fact of selectors 0 to 19 (InfoQuery0 ...): integers
    // signed, truths 1.0 or 0.0, fact 13 the lobby's float as it is.
    // Selectors 3, 16 and any outside 0 to 19 ask nothing and give 0.0.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValLobbyInfo> const s_form;

    int32_t m_nSelector = 0;
};
