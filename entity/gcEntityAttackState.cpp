/*
 * Keeps track of an entity's current, pending and chained attacks, finds what the current one
 * hits, and carries these choices through a bit stream. StoreHelperPositions records where the
 * helper spheres are, and a later QueryCollisions sweeps each sphere from there to its present
 * place, so the store has to come first. Objects already hit are remembered until Clear, which
 * keeps one attack from striking the same object at every step. Write and ReadRecord mirror each
 * other bit for bit and need the same sets in the same order on both sides.
 */
#include "entity/gcEntityAttackState.h"

#include "core/cInStream.h"
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcControllerSteps.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityAttack.h"
#include "entity/gcEntityCustomAttack.h"
#include "game/gcSurface.h"
#include "physics/dynamics/eSphereCast.h"
#include "platform/eConfigBase.h"
#include "script/gcEvent.h"

#include <algorithm>
#include <iterator>

// The attacks are only pointed to, so nothing is deleted here. The stored helper positions are
// left as they are, and a new attack needs StoreHelperPositions before its first sweep.
void gcEntityAttackState::Clear()
{
    m_pCurrent = m_pPending = nullptr;
    m_pChained[0] = m_pChained[1] = nullptr;
    m_nCancelledChains = 0;
    for (cObject*& pHit : m_pHits)
        pHit = nullptr;
}

// Takes the lowest chained attack whose cancel bit is clear: with m_nCancelledChains at 1, slot 0
// is passed over and slot 1 is used. The choice becomes the pending attack, not the current one,
// and its animation configuration is returned. With no choice the result is null and the state is
// left empty.
gcEntityAnimationConfig* gcEntityAttackState::HandleNextChainedAttack(gcEntity*)
{
    gcEntityAttack* pNext = nullptr;
    for (int i = 0; i < s_nMaxChains && !pNext; ++i)
        if (m_pChained[i] && !(m_nCancelledChains & (1u << i)))
            pNext = m_pChained[i];
    // The choice has to be made before this call, which wipes the chained slots and their cancel
    // bits.
    Clear();
    if (!pNext)
        return nullptr;
    m_pPending = pNext;
    return &pNext->m_animationConfig;
}

namespace {

// The widths of a set reference's indices: 32 sets of 64 attacks.
constexpr int kSetBits = 5;
constexpr int kAttackBits = 6;

// A bound rounded to the nearest multiple of step (halves round up).
int RoundToStep(int nBound, int nStep) { return (nBound + nStep / 2) / nStep * nStep; }

} // namespace

bool gcEntityAttackState::IsInActiveWindow(gcEntityAttack const& attack, cTimeValue t)
{
    int const nStep = eConfigBase::s_updateTime.m_nTicks;
    // The step is tested first because RoundToStep divides by it. With a step of 10, a start of 24
    // rounds to 20 and an end of 36 to 40, so times 21 to 40 are active: the start is left out and
    // the end counts. Bounds that round to the same value, such as 21 and 24, give a window that
    // is never active.
    return nStep > 0 && RoundToStep(attack.m_nActiveStart, nStep) < t.m_nTicks &&
        t.m_nTicks <= RoundToStep(attack.m_nActiveEnd, nStep);
}

void gcEntityAttackState::QueryCollisions(gcEntity* pEntity, cTimeValue t)
{
    if (!pEntity->IsLocallyControlled() || !m_pCurrent)
        return;
    if (!IsInActiveWindow(*m_pCurrent, t))
        return;
    int const nHelpers = std::min(m_pCurrent->m_helpers.GetSize(), s_nMaxHelpers);
    mVec3 current[s_nMaxHelpers];
    // All present positions are gathered before the first sweep, so the events run below cannot
    // alter the end points of later helpers. Empty slots stay unset here and are passed over again
    // in the second loop.
    for (int k = 0; k < nHelpers; ++k) {
        gcEntityAttackHelper const* const pHelper = m_pCurrent->m_helpers[k];
        if (!pHelper)
            continue;
        mOCS frame;
        pEntity->GetNodeToWorld(pHelper->m_node, pHelper->m_bSearchAttached, &frame);
        current[k] = frame.position;
    }
    eDynamicGeom const* const pTop = gcTopGeom(&pEntity->GetModel());
    eDynamicModel const& model = pEntity->GetModel();
    // m_pCurrent is tested again for each helper because an event run for the previous one may
    // have ended the attack.
    for (int k = 0; k < nHelpers && m_pCurrent; ++k) {
        gcEntityAttackHelper const* const pHelper = m_pCurrent->m_helpers[k];
        if (!pHelper)
            continue;
        eSphereCast cast;
        mVec3 const start(m_helperPositions[k][0], m_helperPositions[k][1], m_helperPositions[k][2]);
        cast.m_start = cast.m_sweepStart = start;
        cast.m_end = cast.m_sweepEnd = current[k];
        cast.m_fRadius = pHelper->m_fRadius;
        // A helper that did not move sweeps nothing: length 0 and the
        // direction left at 0, never a division by 0.
        mVec3 dir;
        dir.Sub(current[k], start);
        // A move from (0, 0, 0) to (3, 0, 4) gives length 5 and direction (0.6, 0, 0.8).
        float const fLength = dir.Normalize();
        cast.m_fSweepLength = fLength;
        cast.m_sweepDir = fLength > 0.0f ? dir : mVec3(0.0f, 0.0f, 0.0f);
        cast.m_nCollisionMask = m_pCurrent->m_nCollisionMask;
        cast.AddIgnoreGeom(pTop);
        // The sense is reversed here: an attack from a version-5 block has m_bCastOption false and
        // so skips marked surfaces.
        cast.m_bSkipMarkedSurfaces = !m_pCurrent->m_bCastOption;
        if (!cast.Intersect(model.m_pWorld, model.m_pRoom))
            continue;
        cObject* const pHit = cast.m_hit.m_pGeom ? dcast<cObject*>(cast.m_hit.m_pGeom->GetOwner()) : nullptr;
        // Geometry without a cObject as owner ends here too, so touching it runs neither the
        // surface's event nor OnHit.
        if (!pHit || std::find(std::begin(m_pHits), std::end(m_pHits), pHit) != std::end(m_pHits))
            continue;
        // The object is recorded before its events run. When the record is full, slot 0 is
        // overwritten, and the object it held can be hit again.
        cObject** const ppEmpty = std::find(std::begin(m_pHits), std::end(m_pHits), nullptr);
        *(ppEmpty != std::end(m_pHits) ? ppEmpty : &m_pHits[0]) = pHit;

        mOCS location;
        location.SetDir(cast.m_hit.m_normal);
        location.position = cast.m_hit.m_point;
        // Moves the location back along the normal by the radius: with normal (0, 0, 1) and radius
        // 0.5, a point at z 2.0 becomes z 1.5.
        location.position.AddScaled(cast.m_hit.m_normal, -pHelper->m_fRadius);
        gcEventParams params;
        params.m_pInitiator = pEntity;
        params.m_pParticipants[0] = pHit;
        params.m_pLocation = &location;
        params.m_bHandled = true;
        gcEventStackData stackData;
        if (m_pCurrent->m_bTouchSurfaces)
            if (auto* const pSurface = dcast<gcSurface*>(cast.m_hit.m_surface.Get())) {
                m_pCurrent->m_hitKey.Get(&stackData.m_enumParams[0]);
                pSurface->m_onTouchedAttack.Run(&params, stackData);
            }
        // The surface's event may have cleared this state, and m_onHit belongs to the attack that
        // m_pCurrent pointed to.
        if (!m_pCurrent)
            return;
        m_pCurrent->m_onHit.Run(&params, stackData);
    }
}

// No attack costs a single 0 bit. Attack 2 of set 1 is written as the bits 1, 0, 1, then 1 in five
// bits and 2 in six, 14 bits in all.
void gcEntityAttackState::WriteAttack(cOutStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets,
                                      gcEntityAttack const* pAttack)
{
    stream.Write(pAttack ? 1u : 0u, 1, false);
    if (!pAttack)
        return;
    auto const* const pCustom = dcast<gcEntityCustomAttack const*>(pAttack->GetOwner());
    bool const bCustom = pCustom && pCustom->IsExactlyA(gcEntityCustomAttack::Type());
    stream.Write(bCustom ? 1u : 0u, 1, false);
    if (bCustom) {
        // A custom attack is named by the handle of its owner, and the reader gets back to the
        // attack through that owner's m_pAttack.
        cHandle(pCustom).Write(stream);
        return;
    }
    int nSet = -1;
    int nIndex = -1;
    // An index too large for its field, such as set 32 in five bits, is sent as not found, so the
    // reader gets no attack instead of a wrong one.
    bool const bFound = gcEntityAttackSet::GetAttackIndex(sets, pAttack, &nSet, &nIndex) && nSet < (1 << kSetBits) &&
        nIndex < (1 << kAttackBits);
    stream.Write(bFound ? 1u : 0u, 1, false);
    if (!bFound)
        return;
    stream.Write(static_cast<unsigned int>(nSet), kSetBits, true);
    stream.Write(static_cast<unsigned int>(nIndex), kAttackBits, true);
}

// bWithChains is not put in the stream, so the reader has to be given the same value or all that
// follows is misread.
void gcEntityAttackState::Write(cOutStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets, bool bWithChains) const
{
    WriteAttack(stream, sets, m_pCurrent);
    WriteAttack(stream, sets, m_pPending);
    if (!bWithChains)
        return;
    WriteAttack(stream, sets, m_pChained[0]);
    WriteAttack(stream, sets, m_pChained[1]);
    stream.Write(m_nCancelledChains & 3u, 2, false);
}

gcEntityAttack* gcEntityAttackState::ReadAttack(cInStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets)
{
    unsigned int nBit = 0;
    stream.Read(nBit, 1, false);
    if (!nBit)
        return nullptr;
    stream.Read(nBit, 1, false);
    if (nBit) {
        cHandle handle;
        handle.Read(stream);
        auto* const pCustom = dcast<gcEntityCustomAttack*>(handle.Get());
        // A handle that does not lead to a custom attack gives null, but its bits have been
        // consumed, so the next read still starts in the right place.
        return pCustom ? pCustom->m_pAttack.Get() : nullptr;
    }
    stream.Read(nBit, 1, false);
    if (!nBit)
        return nullptr;
    unsigned int nSet = 0;
    unsigned int nIndex = 0;
    stream.Read(nSet, kSetBits, true);
    stream.Read(nIndex, kAttackBits, true);
    // Both indices are read before either is judged, which keeps the stream in step even when the
    // set is unknown or empty.
    if (stream.m_bOverflow || nSet >= static_cast<unsigned int>(sets.GetSize()) || !sets[static_cast<int>(nSet)])
        return nullptr;
    gcEntityAttackSet const* const pSet = sets[static_cast<int>(nSet)];
    return nIndex < static_cast<unsigned int>(pSet->m_attacks.GetSize()) ? pSet->m_attacks[static_cast<int>(nIndex)]
                                                                         : nullptr;
}

void gcEntityAttackState::ReadRecord(cInStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets, bool bWithChains,
                                     gcEntityAttackState* pState)
{
    gcEntityAttack* const pCurrent = ReadAttack(stream, sets);
    gcEntityAttack* const pPending = ReadAttack(stream, sets);
    gcEntityAttack* pChained[s_nMaxChains] = {};
    unsigned int nCancelled = 0;
    if (bWithChains) {
        pChained[0] = ReadAttack(stream, sets);
        pChained[1] = ReadAttack(stream, sets);
        stream.Read(nCancelled, 2, false);
    }
    // Without a state the record is still read in full, so the caller's stream ends up just past
    // it.
    if (!pState)
        return;
    pState->m_pCurrent = pCurrent;
    pState->m_pPending = pPending;
    // Without chains in the record, the state keeps the chained attacks and cancel bits it already
    // had.
    if (bWithChains) {
        pState->m_pChained[0] = pChained[0];
        pState->m_pChained[1] = pChained[1];
        pState->m_nCancelledChains = nCancelled;
    }
}

void gcEntityAttackState::StoreHelperPositions(gcEntity const& entity)
{
    if (!m_pCurrent)
        return;
    gcEntityAttack const& attack = *m_pCurrent;
    // The limit and the slot numbers are the same as in QueryCollisions, so slot k is the start of
    // helper k's sweep. Helpers past the limit are neither stored nor swept.
    int const nHelpers = std::min(attack.m_helpers.GetSize(), s_nMaxHelpers);
    for (int k = 0; k < nHelpers; ++k) {
        gcEntityAttackHelper const* const pHelper = attack.m_helpers[k];
        if (!pHelper)
            continue;
        mOCS frame;
        entity.GetNodeToWorld(pHelper->m_node, pHelper->m_bSearchAttached, &frame);
        float* const pSlot = m_helperPositions[k];
        pSlot[0] = frame.position.x;
        pSlot[1] = frame.position.y;
        pSlot[2] = frame.position.z;
    }
}

void gcEntityAttackState::Match(gcEntityAttackState** ppState, bool bWanted, cMemPool* pPool)
{
    if (!bWanted) {
        delete *ppState;
        *ppState = nullptr;
    } else if (!*ppState) {
        *ppState = new (pPool) gcEntityAttackState;
        // Only a new state is cleared; one that already exists keeps its attacks and hits. The
        // test covers an allocation that gave nothing.
        if (*ppState)
            (*ppState)->Clear();
    }
}

void gcEntityAttackState::CopyOwned(gcEntityAttackState** ppState, gcEntityAttackState const* pSource,
                                    void const* pOwner)
{
    // A source without a state removes the target's too, so both sides agree on whether one
    // exists. An existing target is reused, and a new one comes from the pool found through
    // pOwner.
    if (!pSource) {
        delete *ppState;
        *ppState = nullptr;
        return;
    }
    if (!*ppState)
        *ppState = new (cMemPool::GetPoolFromPtrOrFallback(pOwner)) gcEntityAttackState;
    if (*ppState)
        **ppState = *pSource;
}
