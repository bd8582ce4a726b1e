#pragma once
// The rigid-body world: one object for the whole program, created at
// start-up in its own pool and stepped once per frame. It owns the
// broadphase and the rings of everything that moves under physics: the
// awake and the sleeping simulated controllers, the motors of the active
// simulated controllers and the biped controllers.
//
// Each frame moves the bipeds, then, when anything can move, runs a fixed
// number of substeps: contacts of the awake pairs become solver rows,
// motors and controllers add forces and integrate velocities, the rows are
// warm-started and solved, positions are integrated and islands of bodies
// at rest go to sleep.
//
// The rings are intrusive, circular and doubly linked through the members'
// m_pUpdateNext and m_pUpdatePrev; the world keeps only each head. A new
// member goes right after the head (insert A, B, C: a walk meets A, C, B);
// removing the head makes its predecessor the head. Joining or leaving
// never allocates, and a step allocates nothing: every long-lived record
// comes from fixed pools in the one physics pool, sized once at start-up.
#include "core/cMemPool.h"
#include "core/cPoolObject.h"
#include "core/cTimeValue.h"
#include "math/mVec3.h"
#include "physics/dynamics/eBroadphase.h"

#include <cstdint>

class eBipedController;
class eCollisionConstraint;
class eConstraintSolver;
class eRigidBodyState;
class eSimulatedController;
class eSimulatedMotor;
class eSimulatedState;

class ePhysics : public cPoolObject {
public:
    // A contact a biped reported against another body this frame.
    struct ExternalContact {
        mVec3 point;
        mVec3 normal;
        // The reporting body.
        eRigidBodyState* pBodyA;
        eRigidBodyState* pBodyB;
    };

    // Contacts kept per frame; later ones are dropped.
    static constexpr int s_nMaxExternalContacts = 64;
    // Awake pairs that seed islands in one sleep pass; later pairs are not
    // seeds in that pass.
    static constexpr int s_nMaxSeedPairs = 4096;
    // States one island holds; a larger island does not sleep that pass.
    static constexpr int s_nMaxIslandStates = 8190;
    // Sleeping boxes made exact per frame.
    static constexpr int s_nMaxVolumeReductions = 2;
    // Points closer than this on every axis are one external contact.
    static constexpr float s_fContactTolerance = 0.00001f;

    // The counts the world is sized by: from the engine configuration, its
    // defaults without one.
    struct Counts {
        int nTreeNodes = 500;
        int nPairs = 1000;
        int nConstraints = 1000;
    };
    static Counts GetConfiguredCounts();

    // Sizes the physics pool, creates the world in it and the collision
    // constraint pool. False, with nothing left behind, for a negative
    // count, no tree node (the root needs one), a pool size beyond 32 bits,
    // a pool that cannot be had or a world whose records cannot be had;
    // false as well while a world exists.
    static bool Initialize();
    // Frees the collision constraints, destroys the world and gives the
    // pool's memory back; nothing without a world.
    static void Uninitialize();
    static ePhysics* Get() { return s_pPhysics; }
    // The console's figure of the pool: 80 bytes a tree node, 96 a pair, 16
    // a collision constraint and 4,700 for the world, at the configured
    // counts; -1 when it does not fit in an int.
    static int GetPhysicsMemPoolSize();
    static int64_t GetPhysicsMemPoolSize(Counts const& counts);
    // What this host's records take in the pool for the counts, with room
    // for each allocation's alignment: the size Initialize gives the pool.
    static int64_t GetHostPhysicsMemPoolSize(Counts const& counts);

    ePhysics(ePhysics const&) = delete;
    ePhysics& operator=(ePhysics const&) = delete;

    // Joins the sleeping ring (listed as sleeping) when every body of the
    // controller sleeps, else the awake ring.
    void AddToUpdateList(eSimulatedController* pController);
    // Leaves the ring the controller is listed in; nothing for null or a
    // controller in neither.
    void RemoveFromUpdateList(eSimulatedController* pController);
    // Moves the controller to the other ring when its sleep state and its
    // listing differ.
    void UpdateController(eSimulatedController* pController);
    void AddToUpdateList(eBipedController* pBiped);
    void RemoveFromUpdateList(eBipedController* pBiped);
    void AddMotor(eSimulatedMotor* pMotor);
    void RemoveMotor(eSimulatedMotor* pMotor);

    // Keeps a contact for this frame's steps, unless a kept one lies within
    // s_fContactTolerance on every axis or the table is full.
    void AddExternalContact(eRigidBodyState* pBodyA, eRigidBodyState* pBodyB, mVec3 const& point, mVec3 const& normal);

    // The frame: bipeds move; then, when a controller, an external contact,
    // a motor or a pair is awake, the previous frame's contact reports go
    // and the substeps run; then at most two sleeping bodies get exact
    // boxes.
    void Update(cTimeValue dt);
    // One substep of length fStep.
    void Step(float fStep);
    // Contacts of the awake pairs and the external contacts into the
    // solver; false, keeping the external contacts, without awake pairs.
    bool CheckForCollision(eConstraintSolver* pSolver);
    void ApplyExternalForcesAndIntegrateVelocity(float fStep);
    void ClearExternalForcesAndIntegrateLocalToWorld(float fStep);
    // Islands reached from the awake pairs sleep when every state in them
    // has been still for 4 steps.
    void CheckForSleeping();
    // Marks the body and every simulated body it reaches through pairs
    // holding contact records, appending the awake ones' states.
    void BuildIslandForSleep(eRigidBodyState* pBody, int* pCount, eSimulatedState** ppStates, bool* pCanSleep);
    void RemoveSavedContacts();
    void ReduceSleepingCullVolumes();

    // The script's settings: counts of at least 1, gravity's magnitude.
    void SetSubstepCount(int nCount) { m_nSubstepCount = nCount < 1 ? 1 : nCount; }
    void SetIterationLimit(int nLimit) { m_nIterationLimit = nLimit < 1 ? 1 : nLimit; }
    void SetSpareCount(int nCount) { m_nSpareCount = nCount < 1 ? 1 : nCount; }
    void SetGravity(float fGravity) { m_fGravity = fGravity < 0.0f ? -fGravity : fGravity; }

    int GetSubstepCount() const { return m_nSubstepCount; }
    int GetIterationLimit() const { return m_nIterationLimit; }
    int GetSpareCount() const { return m_nSpareCount; }
    float GetGravity() const { return m_fGravity; }
    bool IsStepping() const { return m_bStepping; }
    eConstraintSolver* GetCurrentSolver() const { return m_pCurrentSolver; }
    eBroadphase& GetBroadphase() { return m_broadphase; }
    eSimulatedController* GetAwakeControllers() const { return m_pAwakeControllers; }
    eSimulatedController* GetSleepingControllers() const { return m_pSleepingControllers; }
    eSimulatedMotor* GetMotors() const { return m_pMotors; }
    eBipedController* GetBipeds() const { return m_pBipeds; }
    int GetExternalContactCount() const { return m_nExternalContacts; }
    ExternalContact const& GetExternalContact(int i) const { return m_externalContacts[i]; }

    // The ring operations, for any member type with m_pUpdateNext and
    // m_pUpdatePrev.
    template <class T>
    static void RingInsert(T*& pHead, T* pMember);
    template <class T>
    static void RingRemove(T*& pHead, T* pMember);

    static ePhysics* s_pPhysics;
    // "Physics Pool": a bump allocator in MEM1, given its memory by
    // Initialize.
    static cStaticMemPool s_physicsPool;
    // Stamps each substep; wraps from 65,535 to 1, never 0.
    static uint16_t s_nPhysicsFrame;

private:
    ePhysics(int nTreeNodes, int nPairs);
    ~ePhysics();

    // The simulated state of a body that a simulated controller drives;
    // null otherwise.
    static eSimulatedState* SimulatedStateOf(eRigidBodyState* pBody);

    int32_t m_nSubstepCount = 2;
    int32_t m_nIterationLimit = 10;
    int32_t m_nSpareCount = 10;
    eSimulatedController* m_pAwakeControllers = nullptr;
    eSimulatedController* m_pSleepingControllers = nullptr;
    eSimulatedMotor* m_pMotors = nullptr;
    eBipedController* m_pBipeds = nullptr;
    float m_fGravity = 9.8f;
    eBroadphase m_broadphase;
    bool m_bStepping = false;
    eConstraintSolver* m_pCurrentSolver = nullptr;
    int32_t m_nExternalContacts = 0;
    ExternalContact m_externalContacts[s_nMaxExternalContacts];
    // The collision constraint pool's records, in the physics pool.
    eCollisionConstraint* m_pConstraints = nullptr;
};

template <class T>
void ePhysics::RingInsert(T*& pHead, T* pMember)
{
    if (!pHead) {
        pHead = pMember;
        pMember->m_pUpdateNext = pMember;
        pMember->m_pUpdatePrev = pMember;
        return;
    }
    pMember->m_pUpdatePrev = pHead;
    pMember->m_pUpdateNext = pHead->m_pUpdateNext;
    pHead->m_pUpdateNext->m_pUpdatePrev = pMember;
    pHead->m_pUpdateNext = pMember;
}

template <class T>
void ePhysics::RingRemove(T*& pHead, T* pMember)
{
    if (!pMember || !pMember->m_pUpdateNext || !pMember->m_pUpdatePrev)
        return;
    if (pMember->m_pUpdateNext == pMember) {
        if (pHead == pMember)
            pHead = nullptr;
    } else {
        if (pHead == pMember)
            pHead = pMember->m_pUpdatePrev;
        pMember->m_pUpdatePrev->m_pUpdateNext = pMember->m_pUpdateNext;
        pMember->m_pUpdateNext->m_pUpdatePrev = pMember->m_pUpdatePrev;
    }
    pMember->m_pUpdateNext = nullptr;
    pMember->m_pUpdatePrev = nullptr;
}
