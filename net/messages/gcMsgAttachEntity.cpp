#include "net/messages/gcMsgAttachEntity.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgAttachEntity, 0)

void gcMsgAttachEntity::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_child.Write(stream);
    m_parent.Write(stream);
    stream.Write(int{m_nNode}, 9, true);
    stream.Write(m_bFlag ? 1u : 0u, 1, false);
}

void gcMsgAttachEntity::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsMapRunning()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_child.Read(stream);
    m_parent.Read(stream);
    int nNode = 0;
    stream.Read(nNode, 9, true);
    m_nNode = static_cast<int16_t>(nNode);
    unsigned int nFlag = 0;
    stream.Read(nFlag, 1, false);
    m_bFlag = nFlag != 0;
    if (stream.m_bOverflow)
        return;
    gcEntity* const pChild = m_child.Get();
    gcEntity* const pParent = m_parent.Get();
    // The message follows the hand-over of the child to the parent's
    // owner: on the host side the child must be controlled here by then,
    // and be no other console's player.
    if (!pChild || !pParent || !gcMsgReceive::MayBeMovedBySender(*pChild, hConnection))
        return;
    if (gcNetGame::IsHostSide() && !pChild->IsLocallyControlled())
        return;
    pChild->AttachToParent(pParent, m_nNode, m_bFlag);
}
