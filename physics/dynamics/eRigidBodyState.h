#pragma once
// The record of one collision body: one per collider of a dynamic model,
// kept by value in the model's array of body states. The physics world
// refers to bodies through pointers to these records: controllers move them
// and read their velocities, the broadphase's tree holds them in its nodes,
// collision pairs and solver rows read their frames, velocities, shapes and
// surfaces.
//
// The fat box is the world box of the body's shape, grown while the body is
// awake so that small motions need no re-pairing; a sleeping body's box is
// exact.
#include "core/cHandle.h"
#include "math/mBox.h"
#include "math/mOCS.h"
#include "math/mVec3.h"

#include <cstdint>

class eBroadphase;
class eCollisionPair;
class eGeom;
class ePhysicsController;
class eShape;
class eSurface;
template <class T>
class eDynamicAABBTreeNode;

class eRigidBodyState {
public:
    enum : uint16_t {
        // Takes part in the broadphase.
        FLAG_REGISTERED = 0x0001,
        // Driven by a simulated controller.
        FLAG_SIMULATED = 0x0002,
        // Driven by a biped controller.
        FLAG_CHARACTER = 0x0004,
        // A fluid applied forces to the body in this step.
        FLAG_IN_FLUID = 0x0010,
        // Not yet placed from its model's animation since the model reset;
        // while set, entering the broadphase searches no pairs.
        FLAG_UNPLACED = 0x0020,
        FLAG_ASLEEP = 0x0040,
        // Transient mark of the island search.
        FLAG_ISLAND_MARK = 0x0080,
        // Meets sensor surfaces as contact reports without response.
        FLAG_SENSOR_CONTACT = 0x0100,
        // Contacts are reported to the controller.
        FLAG_REPORTS_CONTACTS = 0x0200,
        // The shape is a mesh shape: surfaces come per triangle list.
        FLAG_MESH_SHAPE = 0x0400,
        // The box was computed asleep, without fattening.
        FLAG_BOX_EXACT = 0x0800,
        FLAG_NEVER_SLEEPS = 0x1000,
    };

    // Identity frame, zero velocities, the canonical empty box, nothing
    // linked, only FLAG_ASLEEP, index 0, both masks 0.
    eRigidBodyState();

    // The fat box from the shape at the body's frame: exact (and
    // FLAG_BOX_EXACT) while asleep; otherwise grown by 0.1 on every side and
    // stretched along the velocity by 0.1 x speed, at most 0.5.
    void UpdateAABB();
    // Keeps the broadphase in step with the body's frame: nothing outside a
    // world; sets FLAG_REGISTERED; a body in the tree whose exact box has
    // left its fat box (or that sleeps, or has an empty box) gets its fat
    // box recomputed, is moved in pBroadphase's tree and re-paired there.
    // Without a broadphase (null) only the box is recomputed.
    void Update(eBroadphase* pBroadphase);
    void Update() { Update(nullptr); }
    // The same as Update: the world calls it on sleeping bodies to replace
    // a fat box by the exact one.
    void ReduceVolume() { Update(); }

    bool HasFlags(unsigned int nFlags) const { return (m_nFlags & nFlags) != 0; }

    mOCS m_localToWorld;
    // World coordinates.
    mVec3 m_linearVelocity;
    // Body-local coordinates (world = x row 0 + y row 1 + z row 2).
    mVec3 m_angularVelocity;
    // World coordinates; only the solver's unembed rows drive it.
    mVec3 m_unembedVelocity;
    mBox m_box;
    // The model that owns the body.
    eGeom* m_pGeom = nullptr;
    ePhysicsController* m_pController = nullptr;
    uint16_t m_nFlags = FLAG_ASLEEP;
    // The controller's sub-body whose body this is.
    uint8_t m_nIndex = 0;
    // Head of the ring of collision pairs that involve the body.
    eCollisionPair* m_pPairs = nullptr;
    // The body's surface when its shape is not a mesh shape.
    cHandleT<eSurface> m_surface;
    eShape* m_pShape = nullptr;
    // A contact counts only when it shares a bit with the other side's
    // surface collision bits.
    uint32_t m_nCollisionMask = 0;
    // Bit i lets the body collide with body i of the same geometry.
    uint32_t m_nSameModelMask = 0;
    // The ring of bodies held by one tree node.
    eRigidBodyState* m_pTreePrev = nullptr;
    eRigidBodyState* m_pTreeNext = nullptr;
    // Null while the body is not in the tree.
    eDynamicAABBTreeNode<eRigidBodyState>* m_pTreeNode = nullptr;
};
