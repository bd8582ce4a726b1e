#pragma once
// What an entity is attacking with: the attack whose animation plays, the
// one waiting for the next animation switch, up to two attacks chained
// after the current one, and the objects the current attack has hit. A
// primary controller owns one when its template has attack sets; it does
// not own the attacks, which belong to attack sets or custom attacks.
#include "core/cPoolObject.h"

#include <cstdint>

class cObject;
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
