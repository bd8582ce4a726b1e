#pragma once
// The server tells a joining client which player it got (type id 11): the
// client's controller, the player number, the player's entity and name.
// The client binds the entity and assigns the controller, which fires the
// assignment events there.
#include "net/nwMsg.h"
#include "core/cHandle.h"

class gcEntity;
#include <cstdint>

class gcMsgAssignPlayerId : public nwMsg {
public:
    static constexpr uint8_t s_nTypeId = 11;
    static nwMsgType const s_type;

    nwMsgType const& GetType() const override { return s_type; }
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
               nwConnectionHandle hConnection) const override;
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
              nwConnectionHandle hConnection) override;

    int32_t m_nControllerId = -1;
    int32_t m_nPlayer = -1;
    cHandleT<gcEntity> m_entity;
    char m_sName[20] = {};
};
