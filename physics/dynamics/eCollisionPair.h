#pragma once
// The persistent record of two things that may touch: two bodies, a body and
// one triangle list of a mesh-shaped body, or a body and one element of
// static world geometry. The broadphase creates, files and removes pairs; the
// world collides the awake ones every step, and the pair keeps what the next
// step's warm start needs: its collision constraints (one per contact,
// matched by feature) and its friction accumulators.
//
// A pair sits in three rings: body A's pair ring (A links), body B's pair
// ring (B links) when it has a body B, and the broadphase's awake or
// sleeping ring (ring links).
#include "core/cRedBlackTree.h"
#include "math/mVec3.h"

#include <cstdint>

class eConstraintSolver;
class eGeom;
class eRigidBodyState;
class eShape;
class eSurface;

// One collision constraint: the record a pair keeps for one contact. All
// records of the world come from one fixed pool; a free record is linked to
// the next free one through m_pNext.
class eCollisionConstraint {
public:
    // Next record in the pair's list or in the free list.
    eCollisionConstraint* m_pNext;
    // Accumulated impulse of the contact's non-penetration row.
    float m_normalImpulse;
    // The contact's features as the narrow phase reports them; key and index
    // are compared together.
    uint32_t m_nFeatureKey;
    uint16_t m_nFeatureIndex;

    // Makes the nCount records at pRecords the world's pool, every one free,
    // the free list in array order. A null array (or a count of 0) leaves an
    // empty pool.
    static void InitPool(eCollisionConstraint* pRecords, int nCount);
    // The head of the free list, unlinked, or null when the pool is empty
    // (the contact then gets no row).
    static eCollisionConstraint* Allocate();
    // Pushes pRecord back onto the head of the free list.
    static void Free(eCollisionConstraint* pRecord);

    // The pool's records (owned by the physics world).
    static eCollisionConstraint* s_pConstraint;
    static eCollisionConstraint* s_pFirstFree;
};

class eCollisionPair {
public:
    enum : uint16_t {
        // Not yet found again by the running re-pairing of one of its bodies.
        FLAG_STALE = 0x1,
        FLAG_AXIS_VALID = 0x2,
        // Contacts are reported but get no collision response.
        FLAG_REPORT_ONLY = 0x4,
        FLAG_IN_SLEEPING_RING = 0x8,
    };

    // Every field cleared.
    eCollisionPair();
    // Copies every field.
    eCollisionPair(eCollisionPair const& source) = default;
    eCollisionPair& operator=(eCollisionPair const& source) = default;

    // Body A's surface: per triangle list (the sub-shape index) for a
    // mesh-shaped body, else its own; null when there is none.
    eSurface* GetBodyASurface() const;
    // The other side's surface: body B's, or the static geometry's for the
    // element at the sub-shape index; null when there is none.
    eSurface* GetBodyBSurface() const;
    // With at least one simulated body: whether either body has a mesh
    // shape; false otherwise. For pairs with a body B.
    bool HasMeshShape() const;
    // Whether the pair may collide at all (masks, sensors, same-model
    // masks); may set FLAG_REPORT_ONLY.
    bool CanCollide();
    // Body A asleep and (no body B or body B asleep).
    bool BodiesSleeping() const;
    // True when the pair can be skipped this step: its bodies sleep, or the
    // cached separating axis still parts the two shapes strictly.
    bool IsDisjoint() const;
    // Returns every collision constraint to the pool; the friction
    // accumulators stay.
    void RemoveContacts();
    // Runs the narrow phase once per step stamp (never 0), reports the
    // touch to controllers that want reports and adds the pair's solver
    // rows, keeping impulses by feature; true when it added rows.
    bool Collide(unsigned short nStamp, eConstraintSolver* pSolver);
    // Adds rows for one contact a biped reported at a world point; the
    // normal is in the narrow phase's convention for this pair. True when
    // it added rows.
    bool AddExternalContact(mVec3 const& point, mVec3 const& normal, eConstraintSolver* pSolver);

    bool HasFlags(unsigned int nFlags) const { return (m_nFlags & nFlags) != 0; }

    // The order of bodies in pair keys, -1, 0 or 1: null first, then by
    // their geometry's creation serial, then by place in the geometry's
    // array of body states. Host addresses change from run to run; this
    // order does not, so pair sets and rings repeat.
    static int CompareBodies(eRigidBodyState const* pX, eRigidBodyState const* pY);

    // Valid while FLAG_AXIS_VALID is set.
    mVec3 m_separatingAxis;
    // Never null.
    eRigidBodyState* m_pBodyA;
    // Null for a static pair.
    eRigidBodyState* m_pBodyB;
    // The static geometry and shape of a static pair; null otherwise.
    eGeom const* m_pGeom;
    eShape const* m_pShape;
    // The broadphase's awake or sleeping ring.
    eCollisionPair* m_pRingNext;
    eCollisionPair* m_pRingPrev;
    // Body A's pair ring.
    eCollisionPair* m_pANext;
    eCollisionPair* m_pAPrev;
    // Body B's pair ring.
    eCollisionPair* m_pBNext;
    eCollisionPair* m_pBPrev;
    // Triangle-list index of a mesh pair; element index within the static
    // shape of a static pair; 0 for other dynamic pairs.
    uint16_t m_nSubShape;
    uint16_t m_nFlags;
    // Number of collision constraints held.
    uint16_t m_nContactCount;
    // The step stamp of the last collision; 0 for a new pair.
    uint16_t m_nLastStamp;
    // Head of the singly linked list of collision constraints.
    eCollisionConstraint* m_pConstraints;
    // Impulses kept between steps: first tangent, second tangent, spin about
    // the normal, rolling.
    float m_friction[4];
};

// The pair set's order: body A, body B (CompareBodies), the geometry (by
// creation serial), then the sub-shape index (unsigned); -1, 0 or 1.
template <>
int cRedBlackTreeCompare::Compare<eCollisionPair>(eCollisionPair const& a, eCollisionPair const& b);
