/*
 * Carries an order to snap an entity to a frame or glide it to another entity, and acts on it
 * where the entity is controlled. Write and Read go through the same fields in the same order and
 * widths, so neither can change alone. Read checks sender and gate, then the entity, then the rest
 * of the payload. The host side relays this same object, so Read has to fill the members that
 * Write sends.
 */
#include "net/messages/gcMsgEntityMoveTo.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/gcEntity.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgEntityMoveTo, 0)

namespace {

// Positions: -8192 to just under 8192 in steps of 1/2048; angles: -256 to
// 255.75 degrees in quarter degrees.
constexpr int kPositionIntBits = 14;
constexpr int kPositionFracBits = 11;
constexpr int kAngleIntBits = 9;
constexpr int kAngleFracBits = 2;
// Ten signed bits hold -512 to 511, so the default node -1 fits and the later cast to short loses
// nothing.
constexpr int kNodeBits = 10;

} // namespace

void gcMsgEntityMoveTo::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    m_entity.Write(stream);
    stream.Write(m_nKind, 2, false);
    if (m_nKind == s_nKindSnap) {
        for (float const fAxis : {m_frame.position.x, m_frame.position.y, m_frame.position.z})
            stream.Write(fAxis, kPositionIntBits, kPositionFracBits, false);
        float fHPR[3] = {};
        m_frame.GetHPR(&fHPR[0], &fHPR[1], &fHPR[2]);
        for (float const fAngle : fHPR)
            stream.Write(fAngle, kAngleIntBits, kAngleFracBits, true);
    } else if (m_nKind == s_nKindLerp) {
        m_target.Write(stream);
        stream.Write(m_nNode, kNodeBits, true);
        m_duration.Write(stream);
        stream.Write(m_bFlag ? 1u : 0u, 1, false);
    }
}

void gcMsgEntityMoveTo::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromServerOrClient(hConnection) || !gcMsgReceive::IsGateOpenOutsideCinematics()) {
        gcMsgReceive::Skip(stream);
        return;
    }
    m_entity.Read(stream);
    stream.Read(m_nKind, 2, false);
    gcEntity* const pEntity = m_entity.Get();
    // This check needs the entity, so it waits for the handle. On the host side a client's order
    // for another client's player ends here, before the relay.
    if (!pEntity || stream.m_bOverflow || !gcMsgReceive::MayBeMovedBySender(*pEntity, hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    if (m_nKind == s_nKindSnap) {
        stream.Read(m_frame.position.x, kPositionIntBits, kPositionFracBits, false);
        stream.Read(m_frame.position.y, kPositionIntBits, kPositionFracBits, false);
        stream.Read(m_frame.position.z, kPositionIntBits, kPositionFracBits, false);
        float fHPR[3] = {};
        for (float& fAngle : fHPR)
            stream.Read(fAngle, kAngleIntBits, kAngleFracBits, true);
        m_frame.SetHPR(fHPR[0], fHPR[1], fHPR[2]);
        if (stream.m_bOverflow)
            return;
        // A console that does not control the entity still reads the frame, because the host side
        // may have to relay it.
        if (pEntity->IsLocallyControlled())
            pEntity->SnapTo(m_frame, true);
    } else if (m_nKind == s_nKindLerp) {
        m_target.Read(stream);
        stream.Read(m_nNode, kNodeBits, true);
        m_duration.Read(stream);
        unsigned int nFlag = 0;
        stream.Read(nFlag, 1, false);
        m_bFlag = nFlag != 0;
        if (stream.m_bOverflow)
            return;
        // A target that does not resolve here stops only the local glide, not the relay below.
        gcEntity const* const pTarget = m_target.Get();
        if (pEntity->IsLocallyControlled() && pTarget)
            pEntity->LerpTo(pTarget, static_cast<short>(m_nNode), m_duration, m_bFlag);
    }
    if (gcNetGame::IsHostSide())
        pEntity->Deliver(*this, hConnection);
}
