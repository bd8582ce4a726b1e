#pragma once
// The online side of the game as script values: the network mode, this
// console's role, the client connection's state, round trip and quality,
// the connection count and the network interface (gcValNetworkState); the
// voice headset, settable (gcValHeadset); the statistics-tracking
// service's state and the numbers of its XML documents, NumberA settable
// (gcValStatsTracking); and the Store's numbers and truths by name,
// through the lobby (gcValStoreInfo). Each asks its service afresh at
// every evaluation; without it (as on this console for the lobby and the
// statistics service) it gives 0.0 before evaluating anything.
//
// Blocks (the value's or the settable value's block first):
//   gcValNetworkState, version 2 (read: 2): selector, the interface index.
//   gcValHeadset, 1 (read: 1): selector.
//   gcValStatsTracking, 1 (read: 1): selector, the index, the path stored
//       bare (a polymorphic member straight in the block).
//   gcValStoreInfo, 1 (read: 1): selector, the name stored bare.
#include "values/gcValuePattern.h"

#include <cstdint>

class nwStatsTracking;

class gcValNetworkState : public gcValueT<gcValNetworkState> {
    // Type id 330, parent gcValue, created by New.
    C_TYPE(gcValNetworkState)

public:
    enum : int32_t {
        IsNetworkMode = 0,
        IsClient = 1,
        IsHost = 2,
        IsConnecting = 3,
        IsConnected = 4,
        ServerReady = 5,
        NumInterfaces = 6,
        SelectedInterface = 7,
        IsValidInterface = 8,
        NumConnections = 9,
        NumPeers = 10,
        MaxConnections = 11,
        LastError = 12,
        LastPlatformError = 13,
        LastPlatformSubError = 14,
        InterfaceStarted = 15,
        InterfaceStarting = 16,
        CheckingSecurity = 17,
        InterfaceSecure = 18,
        CableConnected = 19,
        InterfaceNeedsStart = 20,
        IsAdhoc = 21,
        IsLan = 22,
        IsInternet = 23,
        Ping = 24,
        Quality = 25,
        IsOffline = 26,
    };

    explicit gcValNetworkState(cBase* pOwner);

    // The selector's reading; 0.0 for a selector outside the table. Only
    // IsValidInterface evaluates the interface index.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValNetworkState> const s_form;

    int32_t m_nSelector = IsNetworkMode;
    gcDesiredValue m_interfaceIndex;
};

class gcValHeadset : public gcValueT<gcValHeadset, gcLValue> {
    // Type id 510, parent gcLValue, created by New.
    C_TYPE(gcValHeadset)

public:
    enum : int32_t {
        HeadsetAvailable = 0,
        Channel = 1,
        VoiceAllowed = 2,
    };

    explicit gcValHeadset(cBase* pOwner) : gcValueT(pOwner) {}

    float Evaluate() const override;
    // Channel: the value truncated; VoiceAllowed: allowed unless 0.0 (a NaN
    // allows); other selectors nothing.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValHeadset> const s_form;

    int32_t m_nSelector = HeadsetAvailable;
};

class gcValStatsTracking : public gcValueT<gcValStatsTracking, gcLValue> {
    // Type id 232, parent gcLValue, created by New.
    C_TYPE(gcValStatsTracking)

public:
    enum : int32_t {
        IsState2 = 0,
        IsState1 = 1,
        IsState0 = 2,
        Query3 = 3,
        Flag4 = 4,
        Flag5 = 5,
        Flag6 = 6,
        NumberA = 7,
        NumberB = 8,
        CountA = 9,
        CountB = 10,
        HasAttributeA = 11,
        HasAttributeB = 12,
    };
    // The path's room: 1,023 characters and the terminator.
    static constexpr int s_nPathSize = 1024;
    // The room of a number's text that SetXmlValue stores.
    static constexpr int s_nNumberSize = 32;

    explicit gcValStatsTracking(cBase* pOwner);

    float Evaluate() const override;
    // NumberA only, with the service, the index and the path: the value
    // stored at the path of the index's writable document A.
    void Set(float fValue) override;
    void GetText(char* pBuffer) const override;

    // The number at the path of the selector's document of the index: the
    // node's text read as a decimal number (in the C locale's form,
    // whatever the process's locale); 0.0 without a document or node, or
    // when the text starts with no number.
    float GetXmlValue(nwStatsTracking const* pService) const;
    // Stores fValue as "%g" prints it in the C locale ("1e+06", "0.5") at
    // the path of the index's writable document A, making the missing
    // nodes on the way.
    void SetXmlValue(nwStatsTracking* pService, float fValue);

    static gcActionForm<gcValStatsTracking> const s_form;

    int32_t m_nSelector = IsState2;
    gcDesiredValue m_index;
    cBasePtrT<gcStringValue> m_pPath;

private:
    void ReadPath(char (&path)[s_nPathSize]) const;
};

class gcValStoreInfo : public gcValueT<gcValStoreInfo, gcLValue> {
    // Type id 621, parent gcLValue, created by New.
    C_TYPE(gcValStoreInfo)

public:
    enum : int32_t {
        Number = 0,
        Truth = 1,
    };
    // The name's room: 63 characters and the terminator.
    static constexpr int s_nNameSize = 64;

    explicit gcValStoreInfo(cBase* pOwner);

    // The Store's number or truth for the name (read, also without a name:
    // then the empty name is asked, before the selector is tested).
    float Evaluate() const override;
    // Nothing.
    void Set(float) override {}
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcValStoreInfo> const s_form;

    int32_t m_nSelector = Number;
    cBasePtrT<gcStringValue> m_pName;
};
