#pragma once
// Attacks: an animation that hurts. While its animation plays, a window of
// time marks when the attack is active; during it the spheres of its
// helpers, carried on model nodes, are swept through the world, and what
// they touch receives "OnHit". Controller templates keep attacks in sets
// keyed by an enumeration; a custom attack holds one.
//
// File blocks (a reader that meets a version it does not accept skips the
// block and fails):
// - gcEntityAttack, version 6 (5 and 6 read): the animation
//   configuration's block, activeStart, activeEnd (s32), helpers (owned
//   array), the "OnHit" event's block, collisionMask (u32); from version 6
//   castOption, touchSurfaces (bools) and hitKey's block. A version-5 block
//   gives false, false and an empty key.
// - gcEntityAttackHelper, version 2: node (name), radius (f32),
//   searchAttached (bool).
// - gcEntityAttackSet, version 1: the named-set block (the enumeration),
//   attacks (owned array); the set is reset after reading.
#include "core/cBaseArray.h"
#include "core/cName.h"
#include "core/cTypeRegistration.h"
#include "entity/gcEntityAnimationConfig.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"

#include <cstdint>

class gcEntityAttackHelper : public cBase {
    // Type id 325, parent cBase, created by New.
    C_TYPE(gcEntityAttackHelper)

public:
    explicit gcEntityAttackHelper(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Every field of a helper (another class is refused).
    void AssignCopy(cBase const* pSource) override;

    // Model node carrying the sphere.
    cName m_node;
    float m_fRadius = 0.1f;
    // The node is searched on the active attached entities when the
    // entity's own model does not have it.
    bool m_bSearchAttached = false;
};

class gcEntityAttack : public cBase {
    // Type id 324, parent cBase, created by New.
    C_TYPE(gcEntityAttack)

public:
    // The most helpers an attack sweeps.
    static constexpr int s_nMaxHelpers = 8;

    explicit gcEntityAttack(cBase* pOwner);
    // Deep copy of every field, owned objects into this attack's pool.
    gcEntityAttack& operator=(gcEntityAttack const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // operator= from another attack (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the configuration, the helpers, the event and
    // the key.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    gcEntityAnimationConfig m_animationConfig;
    // The active window on the attack animation's clock (ticks).
    int32_t m_nActiveStart = 0;
    int32_t m_nActiveEnd = 0;
    // Collision mask of the sphere sweeps.
    uint32_t m_nCollisionMask = 0xFFFFFFFFu;
    gcEvent m_onHit;
    // False: the sweeps run with the collision queries' option 4.
    bool m_bCastOption = false;
    // Hits also run the touched surface's "OnTouchedAttack".
    bool m_bTouchSurfaces = false;
    // The key handed to the hit events as the frame's first key.
    gcDesiredEnumerationEntry m_hitKey;
    cBaseArrayT<gcEntityAttackHelper*> m_helpers;
};

class gcEntityAttackSet : public gcNamedSet {
    // Type id 327, parent gcNamedSet, created by New.
    C_TYPE(gcEntityAttackSet)

public:
    explicit gcEntityAttackSet(cBase* pOwner) : gcNamedSet(pOwner), m_attacks(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The enumeration and deep copies of the attacks (another class is
    // refused).
    void AssignCopy(cBase const* pSource) override;
    // The named set's walk, then each attack.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Resizes the attacks: kept below the old size, new slots empty.
    void SetSize(int nCount) override { m_attacks.SetSize(nCount); }
    int GetSize() const override { return m_attacks.GetSize(); }

    // Finds pAttack (by identity) in the sets, in order, each set's attacks
    // in order: the first match writes its set and attack indices and gives
    // true; otherwise (and for no attack) both are -1 and the result is
    // false.
    static bool GetAttackIndex(cBaseArrayT<gcEntityAttackSet*> const& sets, gcEntityAttack const* pAttack,
                               int* pSetIndex, int* pAttackIndex);

    // One attack per entry of the enumeration; a slot may be empty.
    cBaseArrayT<gcEntityAttack*> m_attacks;
};
