/*
 * Sets up the single physics world in its own memory pool, advances it each frame and tears it
 * down. The pool is sized beforehand from configured counts, and the world is published only once
 * all its blocks have been obtained. A frame moves the bipeds first, then runs equal substeps:
 * awake pairs collide into a solver, velocities are integrated, the solver runs, frames are
 * integrated and still islands go to sleep. Controllers sit in circular awake and sleeping rings,
 * so the stepping passes walk only the awake one. The stages share these rings, the external
 * contact table and the frame stamp, so their order matters.
 */
#include "physics/dynamics/ePhysics.h"

#include "core/cAssert.h"
#include "core/cMemAllocator.h"
#include "physics/dynamics/eBipedController.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/eConstraintSolver.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "physics/dynamics/eSimulatedController.h"
#include "physics/dynamics/eSimulatedMotor.h"
#include "platform/eConfigBase.h"

#include <cstdint>
#include <limits>

// Null while no world is running. Initialize refuses to run while this is set, and Uninitialize
// does nothing while it is null.
ePhysics* ePhysics::s_pPhysics = nullptr;
cStaticMemPool ePhysics::s_physicsPool("Physics Pool", 0, 5);
// Stamp of the current substep, handed to each pair's Collide. It starts at 1 and Update skips 0
// when it wraps.
uint16_t ePhysics::s_nPhysicsFrame = 1;

namespace {

using RB = eRigidBodyState;

// The console's record sizes in the pool.
constexpr int64_t kConsoleTreeNodeBytes = 80;
constexpr int64_t kConsolePairBytes = 96;
constexpr int64_t kConsoleConstraintBytes = 16;
constexpr int64_t kConsoleWorldBytes = 4700;

// Still steps every state of an island needs before it sleeps.
constexpr int kStillStepsToSleep = 4;

// A bump allocation of nBytes at nAlign: at most this much of the arena.
int64_t AllocationBytes(int64_t nBytes, int64_t nAlign)
{
    // Alignments below the allocator's minimum are raised to it. If this comes to 16, a request
    // for 100 bytes counts as 16 + 112 = 128.
    int64_t const nAlignment =
        nAlign < int64_t{cMemAllocator::s_nMinAlign} ? int64_t{cMemAllocator::s_nMinAlign} : nAlign;
    // Up to one alignment of padding before the block, and its size rounded
    // up to the alignment.
    return nAlignment + (nBytes + nAlignment - 1) / nAlignment * nAlignment;
}

bool Close(mVec3 const& a, mVec3 const& b, float fTolerance)
{
    // Compares axis by axis, so the tolerance describes a cube around the point, not a sphere; a
    // difference equal to the tolerance still counts as close.
    for (int i = 0; i < 3; ++i) {
        float const d = a[i] - b[i];
        if (d > fTolerance || d < -fTolerance)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up and shutdown

ePhysics::Counts ePhysics::GetConfiguredCounts()
{
    Counts counts;
    // Without a configuration object the counts keep the initial values of Counts.
    if (eConfigBase const* pConfig = eConfigBase::s_pInstance) {
        counts.nTreeNodes = pConfig->m_nMaxRigidBodies;
        counts.nPairs = pConfig->m_nMaxCollisionPairs;
        counts.nConstraints = pConfig->m_nMaxConstraints;
    }
    return counts;
}

// The size by the console's record sizes, not what this build allocates; Initialize uses the host
// size below. With 1,000 tree nodes, 2,000 pairs and 500 constraints it gives 80,000 + 192,000 +
// 8,000 + 4,700 = 284,700. The 64-bit constants keep the products from overflowing an int.
int64_t ePhysics::GetPhysicsMemPoolSize(Counts const& counts)
{
    return kConsoleTreeNodeBytes * counts.nTreeNodes + kConsolePairBytes * counts.nPairs +
        kConsoleConstraintBytes * counts.nConstraints + kConsoleWorldBytes;
}

int ePhysics::GetPhysicsMemPoolSize()
{
    int64_t const nSize = GetPhysicsMemPoolSize(GetConfiguredCounts());
    // A size that is negative or too large for an int is reported as -1 instead of being cut down
    // by the cast.
    return nSize >= 0 && nSize <= std::numeric_limits<int>::max() ? static_cast<int>(nSize) : -1;
}

// Adds an upper bound for each block, using this build's type sizes: the world, the tree allocator
// and its nodes, the pair set and its nodes, and the constraint records. A new block placed in the
// pool needs its own term here, or start-up can run out of room.
int64_t ePhysics::GetHostPhysicsMemPoolSize(Counts const& counts)
{
    using TreeNode = eDynamicAABBTreeNode<RB>;
    // The node array's block carries its count in a prefix.
    int64_t const nNodePrefix = alignof(TreeNode) > 4 ? alignof(TreeNode) : 4;
    int64_t nSize = AllocationBytes(sizeof(ePhysics), alignof(ePhysics));
    nSize += AllocationBytes(sizeof(eBroadphase::TreeAllocator), alignof(eBroadphase::TreeAllocator));
    nSize += AllocationBytes(nNodePrefix + int64_t{sizeof(TreeNode)} * counts.nTreeNodes, alignof(TreeNode));
    nSize += AllocationBytes(sizeof(eBroadphase::PairSet), alignof(eBroadphase::PairSet));
    nSize += AllocationBytes(int64_t{sizeof(eBroadphase::PairNode)} * counts.nPairs, alignof(eBroadphase::PairNode));
    nSize +=
        AllocationBytes(int64_t{sizeof(eCollisionConstraint)} * counts.nConstraints, alignof(eCollisionConstraint));
    // The pool keeps whole multiples of 256 bytes of what it is asked for.
    return (nSize + 255) / 256 * 256;
}

bool ePhysics::Initialize()
{
    if (s_pPhysics)
        return false;
    // Read once, so that the pool size, the world and the constraint records all rest on the same
    // counts.
    Counts const counts = GetConfiguredCounts();
    // The counts come from a file: the root of the tree needs a node, and
    // no count is negative.
    if (counts.nTreeNodes < 1 || counts.nPairs < 0 || counts.nConstraints < 0)
        return false;
    int64_t const nPoolSize = GetHostPhysicsMemPoolSize(counts);
    // Checked before the cast to 32 bits. The largest multiple of 256 that passes is
    // 4,294,967,040, which still leaves room for adding 255 when the pool rounds up.
    if (nPoolSize > int64_t{std::numeric_limits<uint32_t>::max()} - 255)
        return false;
    cMemAllocator* const pAllocator = s_physicsPool.GetAllocator();
    pAllocator->AllocPoolMemory(static_cast<unsigned int>(nPoolSize), nullptr);
    // A capacity of zero is how a failed pool allocation shows itself here.
    if (pAllocator->GetCapacity() == 0) {
        pAllocator->FreePoolMemory();
        return false;
    }

    auto* pWorld = new (&s_physicsPool) ePhysics(counts.nTreeNodes, counts.nPairs);
    eCollisionConstraint* pRecords = nullptr;
    if (pWorld && counts.nConstraints > 0)
        pRecords = static_cast<eCollisionConstraint*>(
            pAllocator->Malloc(static_cast<unsigned int>(sizeof(eCollisionConstraint) * size_t(counts.nConstraints)),
                               alignof(eCollisionConstraint), __FILE__, __LINE__));
    // With no constraints configured, null records are expected and not a failure. On failure the
    // world is destroyed before the arena beneath it is released, and s_pPhysics has not been set
    // yet, so a later Initialize can try again.
    if (!pWorld || !pWorld->m_broadphase.IsValid() || (counts.nConstraints > 0 && !pRecords)) {
        delete pWorld;
        pAllocator->FreePoolMemory();
        return false;
    }
    eCollisionConstraint::InitPool(pRecords, counts.nConstraints);
    pWorld->m_pConstraints = pRecords;
    s_pPhysics = pWorld;
    return true;
}

void ePhysics::Uninitialize()
{
    ePhysics* const pWorld = s_pPhysics;
    if (!pWorld)
        return;
    // The static constraint pointers lead into the pool, so they are cleared before its memory
    // goes. The records and the world follow, and the arena itself is released last.
    eCollisionConstraint::s_pConstraint = nullptr;
    eCollisionConstraint::s_pFirstFree = nullptr;
    cMemPool::FreeToOwner(pWorld->m_pConstraints);
    pWorld->m_pConstraints = nullptr;
    s_pPhysics = nullptr;
    delete pWorld;
    s_physicsPool.GetAllocator()->FreePoolMemory();
}

ePhysics::ePhysics(int nTreeNodes, int nPairs) : m_broadphase(nTreeNodes, nPairs) {}

ePhysics::~ePhysics() = default;

// ---------------------------------------------------------------------------
// Rings

void ePhysics::AddToUpdateList(eSimulatedController* pController)
{
    // The ring chosen is remembered in m_bListedAsSleeping, because IsSleeping may change while
    // the controller is still linked in its old ring.
    if (pController->IsSleeping()) {
        RingInsert(m_pSleepingControllers, pController);
        pController->m_bListedAsSleeping = true;
    } else {
        RingInsert(m_pAwakeControllers, pController);
        pController->m_bListedAsSleeping = false;
    }
}

void ePhysics::RemoveFromUpdateList(eSimulatedController* pController)
{
    if (!pController)
        return;
    // Goes by the ring the controller was filed in, not by its present sleep state; unlinking it
    // from the other ring would upset that ring's head.
    RingRemove(pController->m_bListedAsSleeping ? m_pSleepingControllers : m_pAwakeControllers, pController);
}

void ePhysics::UpdateController(eSimulatedController* pController)
{
    if (pController->IsSleeping() == pController->m_bListedAsSleeping)
        return;
    // A controller in neither ring stays out of both.
    if (!pController->m_pUpdateNext)
        return;
    // Removal must come first: it reads the listed flag that adding overwrites.
    RemoveFromUpdateList(pController);
    AddToUpdateList(pController);
}

void ePhysics::AddToUpdateList(eBipedController* pBiped) { RingInsert(m_pBipeds, pBiped); }

void ePhysics::RemoveFromUpdateList(eBipedController* pBiped) { RingRemove(m_pBipeds, pBiped); }

void ePhysics::AddMotor(eSimulatedMotor* pMotor) { RingInsert(m_pMotors, pMotor); }

void ePhysics::RemoveMotor(eSimulatedMotor* pMotor) { RingRemove(m_pMotors, pMotor); }

// ---------------------------------------------------------------------------
// External contacts

void ePhysics::AddExternalContact(eRigidBodyState* pBodyA, eRigidBodyState* pBodyB, mVec3 const& point,
                                  mVec3 const& normal)
{
    // A point within the tolerance of one already held counts as the same contact, and the first
    // report is kept.
    for (int i = 0; i < m_nExternalContacts; ++i)
        if (Close(m_externalContacts[i].point, point, s_fContactTolerance))
            return;
    // A full table drops the contact: the biped still stops against the
    // body, only the body gets no push from it this frame.
    if (m_nExternalContacts >= s_nMaxExternalContacts)
        return;
    m_externalContacts[m_nExternalContacts++] = {point, normal, pBodyA, pBodyB};
}

// ---------------------------------------------------------------------------
// The frame

void ePhysics::Update(cTimeValue dt)
{
    // CheckForCollision empties the table only when it finds awake pairs, so reports left over
    // from the previous frame are dropped here.
    m_nExternalContacts = 0;
    // The characters move first; their sweeps report the simulated bodies
    // they push as external contacts for this frame's steps.
    if (eBipedController* const pHead = m_pBipeds) {
        eBipedController* pBiped = pHead;
        do {
            pBiped->Update(dt, m_fGravity);
            pBiped = pBiped->m_pUpdateNext;
        } while (pBiped != pHead);
    }

    // Sleeping controllers alone cause no steps. This exit comes after the bipeds' updates, since
    // those may have just added contacts.
    if (!m_pAwakeControllers && m_nExternalContacts == 0 && !m_pMotors && !m_broadphase.GetAwakePairs())
        return;

    // The time value divided by 600 and shared among the substeps: a value of 20 with 2 substeps
    // gives 20 / 600 / 2, about 0.0167 per step.
    float const fStep =
        (static_cast<float>(static_cast<int>(dt)) * (1.0f / 600.0f)) / static_cast<float>(m_nSubstepCount);
    RemoveSavedContacts();
    m_bStepping = true;
    for (int i = 0; i < m_nSubstepCount; ++i) {
        // Each substep needs its own stamp, since the stamp is what limits a pair to one collision
        // per walk. After 65,535 the counter wraps to 0 and is moved on to 1.
        ++s_nPhysicsFrame;
        if (s_nPhysicsFrame == 0)
            s_nPhysicsFrame = 1;
        Step(fStep);
    }
    m_bStepping = false;
    ReduceSleepingCullVolumes();
}

void ePhysics::Step(float fStep)
{
    // The solver lives on the stack for one step, so m_pCurrentSolver is valid only until the end
    // of this function and is reset there.
    eConstraintSolver solver(m_nSubstepCount, m_fGravity);
    m_pCurrentSolver = &solver;
    // Collision fills the solver with rows, and the forces enter the velocities before solving, so
    // that the solver works on velocities that already include gravity. Frames are integrated only
    // afterwards, from the solved velocities.
    CheckForCollision(&solver);
    ApplyExternalForcesAndIntegrateVelocity(fStep);

    // Every row but the unembed ones hands over its stored impulse, then
    // passes run until one changes nothing or the limit is reached.
    solver.WarmStart();
    solver.Solve(m_nIterationLimit);

    ClearExternalForcesAndIntegrateLocalToWorld(fStep);
    // Runs last because sleeping moves pairs and controllers out of the awake rings that the
    // earlier stages walk.
    CheckForSleeping();
    m_pCurrentSolver = nullptr;
}

bool ePhysics::CheckForCollision(eConstraintSolver* pSolver)
{
    if (!m_broadphase.GetAwakePairs())
        return false;
    // Pairs that collisions wake join the ring at its tail and are met in
    // the same walk; the stamp lets each collide once.
    eCollisionPair* pPair = m_broadphase.GetAwakePairs();
    do {
        if (!pPair->IsDisjoint())
            pPair->Collide(s_nPhysicsFrame, pSolver);
        // Read after Collide, so that pairs it appended are reached. The loop condition fetches
        // the ring's head afresh each time, as collisions can change the ring, and a null link
        // also ends the walk.
        pPair = pPair->m_pRingNext;
    } while (pPair && pPair != m_broadphase.GetAwakePairs());

    for (int i = 0; i < m_nExternalContacts; ++i) {
        ExternalContact& contact = m_externalContacts[i];
        eCollisionPair* pFound = m_broadphase.AddDynamicPair(contact.pBodyA, contact.pBodyB);
        if (!pFound)
            continue;
        // The reported normal points away from the reporting body; the
        // pair's convention is that of its own body A.
        if (pFound->m_pBodyA == contact.pBodyA)
            contact.normal.Set(-contact.normal.x, -contact.normal.y, -contact.normal.z);
        pFound->AddExternalContact(contact.point, contact.normal, pSolver);
        // The contact may have changed whether the bodies sleep. A pair whose ring no longer
        // agrees with them is unlinked and linked again.
        if (pFound->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING) != pFound->BodiesSleeping()) {
            m_broadphase.UnlinkPair(pFound);
            m_broadphase.LinkPair(pFound);
        }
    }
    // The reports are used up by this step, so the frame's remaining substeps do not push the
    // bodies again.
    m_nExternalContacts = 0;
    return true;
}

void ePhysics::ApplyExternalForcesAndIntegrateVelocity(float fStep)
{
    // Motors act before the controllers integrate, so what they apply counts in this step. The
    // awake ring's head is read only after this loop, which takes in a controller that a motor has
    // just woken.
    if (eSimulatedMotor* pHead = m_pMotors) {
        eSimulatedMotor* pMotor = pHead;
        do {
            pMotor->Apply(fStep);
            pMotor = pMotor->m_pUpdateNext;
        } while (pMotor != pHead);
    }
    if (eSimulatedController* pHead = m_pAwakeControllers) {
        eSimulatedController* pController = pHead;
        do {
            pController->AddExternalForces(fStep, m_fGravity);
            pController->IntegrateVelocity(fStep);
            pController = pController->m_pUpdateNext;
        } while (pController != pHead);
    }
}

void ePhysics::ClearExternalForcesAndIntegrateLocalToWorld(float fStep)
{
    eSimulatedController* const pHead = m_pAwakeControllers;
    if (!pHead)
        return;
    eSimulatedController* pController = pHead;
    do {
        // Read first: the integration may not move a controller between
        // rings, but a body's re-pairing reads the ring.
        eSimulatedController* const pNext = pController->m_pUpdateNext;
        // Forces last one step: AddExternalForces supplies them afresh in the next, so gravity
        // does not pile up over the substeps.
        pController->ClearExternalForces();
        pController->IntegrateLocalToWorld(fStep);
        pController = pNext;
    } while (pController != pHead);
}

// ---------------------------------------------------------------------------
// Sleeping

eSimulatedState* ePhysics::SimulatedStateOf(eRigidBodyState* pBody)
{
    // Null for a body that is not simulated, whose index is beyond its controller's sub-bodies, or
    // whose state does not point back to it. Callers thus use the result both as a lookup and as a
    // test for being simulated.
    if (!pBody || !pBody->HasFlags(RB::FLAG_SIMULATED))
        return nullptr;
    auto* pController = dcast<eSimulatedController*>(pBody->m_pController);
    if (!pController || pBody->m_nIndex >= pController->GetSubBodyCount())
        return nullptr;
    eSimulatedState& state = pController->GetState(pBody->m_nIndex);
    return state.m_pBody == pBody ? &state : nullptr;
}

// Builds islands of touching simulated bodies, starting from awake pairs, and puts each to sleep
// as a whole or not at all. A body left awake within a sleeping stack would otherwise rest on
// frozen neighbours.
void ePhysics::CheckForSleeping()
{
    eCollisionPair* const pHead = m_broadphase.GetAwakePairs();
    if (!pHead)
        return;
    // Sleeping moves pairs out of the awake ring: the seeds are taken first.
    eCollisionPair* seeds[s_nMaxSeedPairs];
    // Pairs beyond the limit are not used as seeds in this pass, though an island can still reach
    // their bodies.
    int nSeeds = 0;
    eCollisionPair* pPair = pHead;
    do {
        seeds[nSeeds++] = pPair;
        pPair = pPair->m_pRingNext;
    } while (pPair != pHead && nSeeds < s_nMaxSeedPairs);

    eSimulatedState* island[s_nMaxIslandStates];
    for (int i = 0; i < nSeeds; ++i) {
        eCollisionPair* const pSeedPair = seeds[i];
        RB* pSeed = nullptr;
        // A marked body already belongs to an island built from an earlier seed. Body B is tried
        // only when A cannot serve.
        if (SimulatedStateOf(pSeedPair->m_pBodyA) && !pSeedPair->m_pBodyA->HasFlags(RB::FLAG_ISLAND_MARK))
            pSeed = pSeedPair->m_pBodyA;
        else if (SimulatedStateOf(pSeedPair->m_pBodyB) && !pSeedPair->m_pBodyB->HasFlags(RB::FLAG_ISLAND_MARK))
            pSeed = pSeedPair->m_pBodyB;
        if (!pSeed)
            continue;
        int nCount = 0;
        bool bCanSleep = true;
        BuildIslandForSleep(pSeed, &nCount, island, &bCanSleep);
        if (bCanSleep)
            for (int j = 0; j < nCount; ++j)
                island[j]->Sleep();
    }

    // Clears the marks on the awake controllers' bodies, so that the next step can seed islands
    // from them again.
    if (eSimulatedController* pControllerHead = m_pAwakeControllers) {
        eSimulatedController* pController = pControllerHead;
        do {
            for (int i = 0; i < pController->GetSubBodyCount(); ++i)
                if (RB* pBody = pController->GetState(i).m_pBody)
                    pBody->m_nFlags = static_cast<uint16_t>(pBody->m_nFlags & ~RB::FLAG_ISLAND_MARK);
            pController = pController->m_pUpdateNext;
        } while (pController != pControllerHead);
    }
}

// Walks depth first through the contacts, adding to the caller's list and count; bCanSleep only
// ever goes from true to false along the way.
void ePhysics::BuildIslandForSleep(eRigidBodyState* pBody, int* pCount, eSimulatedState** ppStates, bool* pCanSleep)
{
    // Bodies that are not simulated end the walk, so two stacks on the same static floor remain
    // separate islands.
    eSimulatedState* const pState = SimulatedStateOf(pBody);
    if (!pState)
        return;
    // One restless body holds up the whole island: with still counts of 9, 6 and 3, the 3 is below
    // 4 and all of them stay awake.
    if (pState->m_nStillCount < kStillStepsToSleep)
        *pCanSleep = false;
    // Marked before the recursion, so that a loop of contacts, such as three bodies touching each
    // other, does not lead back here endlessly.
    pBody->m_nFlags |= RB::FLAG_ISLAND_MARK;
    // A sleeping body is not listed, having no need of Sleep, but the walk still goes on through
    // its pairs.
    if (!pBody->HasFlags(RB::FLAG_ASLEEP)) {
        // An island too large for the list stays awake this pass; its bodies
        // are still marked, so no part of it sleeps on its own.
        if (*pCount < s_nMaxIslandStates)
            ppStates[(*pCount)++] = pState;
        else
            *pCanSleep = false;
    }
    eCollisionPair* const pHead = pBody->m_pPairs;
    if (!pHead)
        return;
    eCollisionPair* pPair = pHead;
    do {
        // Only pairs holding constraints join bodies into an island; being near each other in the
        // broadphase is not enough.
        if (pPair->m_pConstraints) {
            RB* const pOther = pPair->m_pBodyA == pBody ? pPair->m_pBodyB : pPair->m_pBodyA;
            if (pOther && pOther != pBody && !pOther->HasFlags(RB::FLAG_ISLAND_MARK) && SimulatedStateOf(pOther))
                BuildIslandForSleep(pOther, pCount, ppStates, pCanSleep);
        }
        pPair = eBroadphase::NextBodyPair(pPair, pBody);
    } while (pPair != pHead);
}

void ePhysics::RemoveSavedContacts()
{
    // Only awake controllers drop their saved contacts; the sleeping ring is not touched.
    eSimulatedController* const pHead = m_pAwakeControllers;
    if (!pHead)
        return;
    eSimulatedController* pController = pHead;
    do {
        pController->RemoveContacts();
        pController = pController->m_pUpdateNext;
    } while (pController != pHead);
}

// Gives sleeping bodies their exact boxes a few at a time, which spreads the cost of re-pairing
// over several frames. Each call starts again at the ring's head, and bodies already exact are
// passed over without counting towards the limit.
void ePhysics::ReduceSleepingCullVolumes()
{
    eSimulatedController* const pHead = m_pSleepingControllers;
    if (!pHead)
        return;
    int nReduced = 0;
    eSimulatedController* pController = pHead;
    do {
        for (int i = 0; i < pController->GetSubBodyCount(); ++i) {
            RB* const pBody = pController->GetState(i).m_pBody;
            if (!pBody || !pBody->HasFlags(RB::FLAG_ASLEEP) || pBody->HasFlags(RB::FLAG_BOX_EXACT))
                continue;
            // The exact box, moved in the tree and re-paired.
            pBody->Update(&m_broadphase);
            if (++nReduced == s_nMaxVolumeReductions)
                return;
        }
        pController = pController->m_pUpdateNext;
    } while (pController != pHead);
}
