#include "entity/controllers/gcControllerSteps.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cObject.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAnimationConfig.h"
#include "math/mMath.h"
#include "models/eDynamicModel.h"
#include "world/ePath.h"
#include "script/gcStateInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void gcSendToMachine(gcStateInfo& info, gcEntity* pEntity, int nMessage)
{
    gcEventParams params;
    params.m_pInitiator = pEntity;
    params.m_bHandled = true;
    gcEventStackData const stackData;
    info.Send(gcStateInfo::GetSystemMessage(nMessage), params, stackData);
}

void gcStepMachine(gcStateInfo& info, gcEntity* pEntity, cTimeValue s)
{
    // Flag bit 0 marks a pending state change: the machine waits for it
    // rather than taking per-frame updates.
    bool const bPending = (info.m_nFlags & gcStateInfo::s_nNoUpdateHandler) != 0;
    if (!info.m_pMachine || (bPending && info.m_stateTimer.m_nTicks < 0))
        return;
    if (info.m_stateTimer.m_nTicks > 0) {
        info.m_stateTimer = info.m_stateTimer.m_nTicks - s.m_nTicks;
        if (info.m_stateTimer.m_nTicks <= 0)
            gcSendToMachine(info, pEntity, gcStateMessages::gcSystemMessage_StateTimer);
    }
    if (!(info.m_nFlags & gcStateInfo::s_nNoUpdateHandler))
        gcSendToMachine(info, pEntity, gcStateMessages::gcSystemMessage_Update);
}

void gcCopyStateInfo(gcStateInfo& info, gcStateInfo const& source)
{
    info.m_pMachine = source.m_pMachine;
    info.m_nFlags = source.m_nFlags;
    info.m_nDepth = 0;
    info.m_currentState = source.m_currentState;
    info.m_pendingState = source.m_pendingState;
    info.m_stateTimer = source.m_stateTimer;
    info.m_pendingTimer = source.m_pendingTimer;
}

void gcStepFade(float& fOpacity, float fTarget, float& fStep)
{
    if (fStep == 0.0f)
        return;
    fOpacity += fStep;
    if ((fStep > 0.0f && fOpacity >= fTarget) || (fStep < 0.0f && fOpacity <= fTarget)) {
        fOpacity = fTarget;
        fStep = 0.0f;
    }
}

float gcWriteClampedFixed(cOutStream& stream, float fValue, int nIntBits, int nFracBits, bool bShortcut)
{
    // The largest and smallest raw values of the width.
    double const fScale = std::ldexp(1.0, nFracBits);
    double const fHigh = (std::ldexp(1.0, nIntBits + nFracBits - 1) - 1.0) / fScale;
    double const fLow = -std::ldexp(1.0, nIntBits + nFracBits - 1) / fScale;
    float fClamped = std::isnan(fValue) ? 0.0f : static_cast<float>(std::clamp<double>(fValue, fLow, fHigh));
    // Past 2^24 raw steps the float nearest an end of the range can lie
    // beyond it (65535.9995 is 65536.0): the next float inward is taken.
    if (fClamped > fHigh || fClamped < fLow)
        fClamped = std::nextafter(fClamped, 0.0f);
    // The reader's value, from the same encoding in a scratch stream. From
    // 2^23 raw steps on, the stream's float rounding can carry the top value
    // one step past the range: one step less keeps the sign.
    auto const sent = [&](float f) {
        uint8_t scratch[8] = {};
        cOutStream copy(scratch, sizeof(scratch));
        copy.Write(f, nIntBits, nFracBits, bShortcut);
        cInStream back(scratch, sizeof(scratch));
        float fBack = 0.0f;
        back.Read(fBack, nIntBits, nFracBits, bShortcut);
        return fBack;
    };
    float fSent = sent(fClamped);
    if ((fSent < 0.0f) != (fClamped < 0.0f) && fSent != 0.0f) {
        fClamped = static_cast<float>(fClamped > 0.0f ? fHigh - 1.0 / fScale : fLow + 1.0 / fScale);
        fSent = sent(fClamped);
    }
    stream.Write(fClamped, nIntBits, nFracBits, bShortcut);
    return fSent;
}

void gcApproachPathHeight(gcEntityControllerCommonState const* pCommon, eDynamicModel const& model, mOCS* pFrame)
{
    using cs = gcEntityControllerCommonState;
    uint32_t constexpr nPathHeight = cs::FLAG_PATH_HEIGHT | cs::FLAG_FOLLOWING_PATH;
    if (!pCommon || (pCommon->m_nFlags & nPathHeight) != nPathHeight)
        return;
    ePath const* const pPath = pCommon->m_pathFollower.m_path.Get();
    if (!pPath)
        return;
    mVec3 point;
    pPath->GetPosAt(pCommon->m_pathFollower.m_fCurrent, &point);
    float const fHeight = point.z + model.GetColliderHeight();
    pFrame->position.z = 0.85f * pFrame->position.z + 0.15f * fHeight;
}

void gcWritePositionAndAngles(cOutStream& stream, mVec3 const& position, mVec3 const& hpr)
{
    for (float const f : {position.x, position.y, position.z})
        gcWriteClampedFixed(stream, f, 14, 11, false);
    for (float const fAngle : {hpr.x, hpr.y, hpr.z})
        gcWriteClampedFixed(stream, fAngle, 9, 2, true);
}

void gcReadPositionAndAngles(cInStream& stream, mVec3* pPosition, mVec3* pHPR)
{
    stream.Read(pPosition->x, 14, 11, false);
    stream.Read(pPosition->y, 14, 11, false);
    stream.Read(pPosition->z, 14, 11, false);
    stream.Read(pHPR->x, 9, 2, true);
    stream.Read(pHPR->y, 9, 2, true);
    stream.Read(pHPR->z, 9, 2, true);
}

float gcSentAngle(float fDegrees)
{
    uint8_t scratch[8] = {};
    cOutStream scratchStream(scratch, sizeof(scratch));
    float const fSent = gcWriteClampedFixed(scratchStream, fDegrees, 9, 2, true);
    // -180 and 180 turn alike, and a frame read back may give either: only
    // 180 is sent.
    return fSent <= -180.0f ? fSent + 360.0f : fSent;
}

mVec3 gcSentHPR(mBasis const& basis)
{
    mVec3 hpr;
    basis.GetHPR(&hpr.x, &hpr.y, &hpr.z);
    hpr.y = gcSentAngle(hpr.y);
    if (std::fabs(hpr.y) == 90.0f) {
        // Looking straight up or down, heading and roll turn about the same
        // axis and the heading is read from float noise: the whole turn goes
        // in the roll, found from the right axis.
        float const fRight = mAtan2(basis.right.y, basis.right.x) * mRAD_TO_DEG;
        return {0.0f, hpr.y, gcSentAngle(hpr.y > 0.0f ? fRight : -fRight)};
    }
    return {gcSentAngle(hpr.x), hpr.y, gcSentAngle(hpr.z)};
}

void gcWriteFrame(cOutStream& stream, mOCS const& frame)
{
    gcWritePositionAndAngles(stream, frame.position, gcSentHPR(frame));
}

mOCS gcReadFrame(cInStream& stream)
{
    mOCS frame = mOCS::Identity();
    mVec3 hpr;
    gcReadPositionAndAngles(stream, &frame.position, &hpr);
    frame.SetHPR(hpr.x, hpr.y, hpr.z);
    return frame;
}

gcUncheckedBits::gcUncheckedBits(cOutStream& stream) : m_stream(stream), m_bEnabled(stream.m_bCRCEnabled)
{
    // The CRC so far takes in every bit before the suspended ones.
    stream.GetCRC();
    stream.m_bCRCEnabled = false;
}

gcUncheckedBits::~gcUncheckedBits()
{
    m_stream.m_bCRCEnabled = m_bEnabled;
    m_stream.m_nCRCBitPos = m_stream.m_nBitPos;
}

void gcBringFrameUpToDate(eDynamicModel& model)
{
    if (model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        model.UpdateLocalToWorld();
}

eDynamicGeom const* gcTopGeom(eDynamicGeom const* pGeom)
{
    while (pGeom->GetParent())
        pGeom = pGeom->GetParent();
    return pGeom;
}

void gcWriteOutsideCRC(cOutStream& stream, unsigned int nValue, int nBitCount, bool bShortcut)
{
    gcUncheckedBits const unchecked(stream);
    stream.Write(nValue, nBitCount, bShortcut);
}

void gcForgetDeletedConfigs(gcEntityAnimationConfig const*& pCurrent, gcEntityAnimationConfig const*& pQueued,
                            cMemPool const* pPool, unsigned int nMask)
{
    for (gcEntityAnimationConfig const** ppConfig : {&pCurrent, &pQueued})
        if (*ppConfig && cObject::WillBeDeleted(*ppConfig, pPool, nMask))
            *ppConfig = nullptr;
}
