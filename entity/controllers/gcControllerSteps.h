#pragma once
// The steps primary, partial and sub-geometry controllers share: the
// system messages a controller sends its state machine directly, the
// per-frame run of one machine, the copy of a machine's run-time state,
// the per-frame opacity fade, the refresh of a stale model frame, the top of an attachment chain, and the
// making of a controller from its template.
#include "core/cBase.h"
#include "core/cTimeValue.h"
#include "core/cType.h"
#include "math/mOCS.h"

class cInStream;
class cMemPool;
class cOutStream;
class eDynamicGeom;
class gcEntityAnimationConfig;
class eDynamicModel;
class gcEntity;
class gcStateInfo;
struct gcEntityControllerCommonState;
struct mOCS;

// Sends system message nMessage to info's machine: the entity as
// Initiator, no participants, handled preset, zeroed stack data; the
// entity's message handlers are not involved.
void gcSendToMachine(gcStateInfo& info, gcEntity* pEntity, int nMessage);
// One frame of info's machine over step s: nothing without a machine, or
// while a change is pending with no state timer running; a running timer
// counts down and sends the state timer message when it runs out; the
// update message when no change is pending.
void gcStepMachine(gcStateInfo& info, gcEntity* pEntity, cTimeValue s);
// The machine, flags, states and timers of source (the busy count starts
// at 0).
void gcCopyStateInfo(gcStateInfo& info, gcStateInfo const& source);
// One frame of a fade: fStep (per frame, 0 when not fading) is added to
// fOpacity; the frame that reaches or passes fTarget ends at fTarget with
// the step cleared.
void gcStepFade(float& fOpacity, float fTarget, float& fStep);
// Writes fValue as signed fixed point (nIntBits with the sign, nFracBits of
// fraction, the stream's shortcut form when bShortcut), clamped to the
// range first so that a value beyond it does not wrap to the other sign.
// Returns the value as a reader gets it.
float gcWriteClampedFixed(cOutStream& stream, float fValue, int nIntBits, int nFracBits, bool bShortcut);
// A position and angles in stream form: x, y and z as fixed(14, 11) each
// without the shortcut, then heading, pitch and roll in degrees as
// fixed(9, 2) with the shortcut, each clamped to its range.
void gcWritePositionAndAngles(cOutStream& stream, mVec3 const& position, mVec3 const& hpr);
// Reads what gcWritePositionAndAngles wrote.
void gcReadPositionAndAngles(cInStream& stream, mVec3* pPosition, mVec3* pHPR);
// An angle in degrees as a reader gets it from the stream's fixed(9, 2):
// the nearest quarter degree, with -180 given as 180.
float gcSentAngle(float fDegrees);
// The heading, pitch and roll in degrees of a basis (mBasis::GetHPR) as the
// stream sends them, and as a basis rebuilt from them gives them again, so
// that a frame passed on from reader to writer keeps its bits: -180 goes as
// 180, and looking straight up or down the heading is 0 and the roll holds
// the whole turn.
mVec3 gcSentHPR(mBasis const& basis);
// A frame in stream form: its position and gcSentHPR's angles, as
// gcWritePositionAndAngles writes them.
void gcWriteFrame(cOutStream& stream, mOCS const& frame);
// Reads what gcWriteFrame wrote: the frame its angles and position make.
mOCS gcReadFrame(cInStream& stream);

// While it lives, the bits written to stream stay out of its running CRC:
// they travel with their group but a change in them alone does not count
// as a change of the group.
class gcUncheckedBits {
public:
    explicit gcUncheckedBits(cOutStream& stream);
    ~gcUncheckedBits();
    gcUncheckedBits(gcUncheckedBits const&) = delete;
    gcUncheckedBits& operator=(gcUncheckedBits const&) = delete;

private:
    cOutStream& m_stream;
    bool m_bEnabled;
};

// While the common state follows a path with its height and the path
// resolves, the frame's height moves 15 % of the way to the path's height at
// the current progress plus the model's collider height.
void gcApproachPathHeight(gcEntityControllerCommonState const* pCommon, eDynamicModel const& model, mOCS* pFrame);

// Keeps *ppSlot matched to pTemplate: emptied for no template, a new
// instance of its GetInstanceType (owned by pEntity, from pPool, with
// pMadeFrom naming the template) when the slot is empty or was made from
// another template, then reset with pPool. A class without a creation
// function, or a pool without room, leaves the slot empty.
template <class TController, class TTemplate>
void gcCreateAndResetInstance(cMemPool* pPool, cBase* pEntity, TTemplate const* pTemplate, TController** ppSlot,
                              TTemplate const* TController::*pMadeFrom)
{
    cType const* const pType = pTemplate ? pTemplate->GetInstanceType() : nullptr;
    // A template made where a freed one stood has its address: the
    // instance's class must match too.
    if (*ppSlot && (!pTemplate || (*ppSlot)->*pMadeFrom != pTemplate || !(*ppSlot)->IsExactlyA(pType))) {
        delete *ppSlot;
        *ppSlot = nullptr;
    }
    if (!pTemplate)
        return;
    if (!*ppSlot) {
        cNewFunc const pNew = pType ? pType->GetNewFunc() : nullptr;
        cBase* const pMade = pNew ? pNew(pPool, pEntity) : nullptr;
        *ppSlot = dcast<TController*>(pMade);
        if (!*ppSlot) {
            delete pMade;
            return;
        }
        (*ppSlot)->*pMadeFrom = pTemplate;
    }
    (*ppSlot)->Reset(pPool, true);
}

// Forgets each of the playing and the queued configuration that the reset
// of pPool with nMask deletes.
void gcForgetDeletedConfigs(gcEntityAnimationConfig const*& pCurrent, gcEntityAnimationConfig const*& pQueued,
                            cMemPool const* pPool, unsigned int nMask);
// Writes an unsigned field (as cOutStream::Write) that the stream's CRC
// leaves out.
void gcWriteOutsideCRC(cOutStream& stream, unsigned int nValue, int nBitCount, bool bShortcut);
// Recomputes model's world frame when it is marked stale.
void gcBringFrameUpToDate(eDynamicModel& model);
// The last geometry up pGeom's chain of parents (pGeom without one).
eDynamicGeom const* gcTopGeom(eDynamicGeom const* pGeom);
