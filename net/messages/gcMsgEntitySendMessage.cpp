/*
 * Carries a script message with its stack data and event parameters to an entity, and sends it to
 * that entity's state machines on arrival. Read rebuilds the members in the order Write sent them,
 * and the host side relays the filled object before handling it itself.
 */
#include "net/messages/gcMsgEntitySendMessage.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgEntitySendMessage, 0)

void gcMsgEntitySendMessage::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_entity.Write(stream);
    stream.Write(m_nSelector, 2, false);
    gcWriteEnumerationKey(stream, m_messageKey);
    for (float const fParam : m_stackData.m_fParams)
        stream.Write(fParam, true);
    for (gcEnumerationKey const& key : m_stackData.m_enumParams)
        gcWriteEnumerationKey(stream, key);
    m_params.Write(stream);
}

void gcMsgEntitySendMessage::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsGateOpenOutsideCinematics()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_entity.Read(stream);
    stream.Read(m_nSelector, 2, false);
    // Set before m_params is read, so that the location and text have storage to arrive in. Both
    // point into this message, so the parameters must not outlive it.
    m_params.m_pLocation = &m_location;
    m_params.m_pText = m_sText;
    gcReadEnumerationKey(stream, m_messageKey);
    m_stackData = gcEventStackData();
    for (float& fParam : m_stackData.m_fParams)
        stream.Read(fParam, true);
    for (gcEnumerationKey& key : m_stackData.m_enumParams)
        gcReadEnumerationKey(stream, key);
    m_params.Read(stream);
    gcEntity* const pEntity = m_entity.Get();
    if (!pEntity || stream.m_bOverflow)
        return;
    if (gcNetGame::IsHostSide())
        pEntity->Deliver(*this, hConnection);
    // The 2-bit field holds 0 to 3, and each of these is a valid selector.
    pEntity->Send(true, static_cast<gcEntity::gcDesiredStateMachine>(m_nSelector), m_messageKey, m_params, m_stackData);
}
