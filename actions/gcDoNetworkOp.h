#pragma once
// The network action: leaves the network game, drives the network
// interface (configure, select, list, start, stop, security check), sets
// the network mode and the host's connection count, shares the random
// sequence with the peers and opens a web browser at an address. It always
// gives 0.0; op 13 and ops above 14 do nothing.
//
// Block, version 3 (read: 2 and 3): the op, the value (the interface index
// or connection count), then the address string value stored bare, as a
// polymorphic member straight in the block (3).
#include "actions/gcActionPattern.h"

#include <cstdint>

class gcDoNetworkOp : public gcActionT<gcDoNetworkOp> {
    // Type id 424, parent gcAction, created by New.
    C_TYPE(gcDoNetworkOp)

public:
    enum : int32_t {
        Disconnect = 0,
        Configure = 1,
        SetInterface = 2,
        ListInterfaces = 3,
        StartInterface = 4,
        StopInterface = 5,
        SetMaxConnections = 6,
        CheckSecurity = 7,
        SetOffline = 8,
        SetAdHocMode = 9,
        SetLanMode = 10,
        SetInternetMode = 11,
        SynchronizeRandom = 12,
        StartWebBrowser = 14,
    };
    // The longest address handed to the browser.
    static constexpr int s_nMaxAddress = 2047;

    explicit gcDoNetworkOp(cBase* pOwner);

    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    static gcActionForm<gcDoNetworkOp> const s_form;

    int32_t m_nOp = Disconnect;
    gcDesiredValue m_value;
    cBasePtrT<gcStringValue> m_pAddress;
};
