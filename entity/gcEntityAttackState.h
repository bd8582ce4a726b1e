#pragma once
// What an entity is attacking with: the attack whose animation plays, the
// one waiting for the next animation switch, up to two attacks chained
// after the current one, and the objects the current attack has hit. A
// primary controller owns one when its template has attack sets; it does
// not own the attacks, which belong to attack sets or custom attacks.
#include "core/cBaseArray.h"
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"

#include <cstdint>

class cInStream;
class cMemPool;
class cObject;
class cOutStream;
class gcEntityAttackSet;
class gcEntity;
class gcEntityAnimationConfig;
class gcEntityAttack;

struct gcEntityAttackState : cPoolObject {
    static constexpr int s_nMaxChains = 2;
    static constexpr int s_nMaxHits = 4;
    // One world position per helper an attack sweeps (gcEntityAttack's
    // s_nMaxHelpers).
    static constexpr int s_nMaxHelpers = 8;

    // Clears every field but the helper positions, which the owning
    // controller writes before any sweep reads them.
    void Clear();
    // Chooses the next chained attack: slot 0 when it holds one and is not
    // cancelled, else slot 1 on the same terms, else none. The record is
    // then cleared; the chosen attack becomes pending and its animation
    // configuration is returned (null without one).
    gcEntityAnimationConfig* HandleNextChainedAttack(gcEntity* pEntity);
    // Sweeps the current attack's helper spheres from their stored
    // positions to where their nodes are now, when t (the owner's
    // animation time) lies in the attack's window rounded to frame steps;
    // every object touched for the first time by this attack gets the
    // surface's "OnTouchedAttack" (with touchSurfaces) and the attack's
    // "OnHit". Only where the entity is controlled.
    void QueryCollisions(gcEntity* pEntity, cTimeValue t);
    // Whether t lies in attack's active window, both bounds rounded to the
    // nearest multiple of the engine's frame step: rounded start < t <=
    // rounded end. Never without a frame step.
    static bool IsInActiveWindow(gcEntityAttack const& attack, cTimeValue t);
    // The references of the current and pending attacks, with bWithChains
    // also of both chain slots and the two cancelled bits.
    void Write(cOutStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets, bool bWithChains) const;
    // One attack reference as Write gives it; null for none, a custom
    // attack that does not resolve or a set slot outside the sets.
    static gcEntityAttack* ReadAttack(cInStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets);
    // One attack reference: null, a custom attack's handle, or its set
    // and index in the sets. An attack beyond the 32 sets or 64 attacks
    // the reference can name is written as not found.
    static void WriteAttack(cOutStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets,
                            gcEntityAttack const* pAttack);
    // Reads what Write gives (bWithChains alike) into pState; with no state
    // the record is read and dropped.
    static void ReadRecord(cInStream& stream, cBaseArrayT<gcEntityAttackSet*> const& sets, bool bWithChains,
                           gcEntityAttackState* pState);
    // Stores the world position of each helper node of the current attack,
    // at most s_nMaxHelpers of them (an attack may list more).
    void StoreHelperPositions(gcEntity const& entity);

    // Ownership by a controller. Keeps *ppState matched to bWanted: freed
    // when not wanted, made from pPool and cleared when wanted and missing
    // (a pool without room leaves none).
    static void Match(gcEntityAttackState** ppState, bool bWanted, cMemPool* pPool);
    // Makes *ppState a copy of pSource, in pOwner's pool (freed for no
    // source): a controller's copy owns a state of its own.
    static void CopyOwned(gcEntityAttackState** ppState, gcEntityAttackState const* pSource, void const* pOwner);

    gcEntityAttack* m_pCurrent = nullptr;
    gcEntityAttack* m_pPending = nullptr;
    gcEntityAttack* m_pChained[s_nMaxChains] = {};
    // Bit n: chain slot n was cancelled.
    uint32_t m_nCancelledChains = 0;
    cObject* m_pHits[s_nMaxHits] = {};
    // x, y, z and a fourth float of each helper's node, where its next
    // sweep starts.
    float m_helperPositions[s_nMaxHelpers][4];
};
