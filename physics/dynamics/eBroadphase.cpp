#include "physics/dynamics/eBroadphase.h"

#include "core/cAssert.h"
#include "core/cMemPool.h"
#include "core/cRingSort.h"
#include "math/mMath.h"
#include "models/eStaticModel.h"
#include "physics/collision/eMeshShape.h"
#include "physics/dynamics/eBroadphaseCompareBodies.h"
#include "physics/dynamics/eBoxCullCollisionIterator.h"
#include "physics/dynamics/eCollisionCullBins.h"
#include "world/eGeom.h"

#include <cstddef>
#include <new>
#include <type_traits>

// A pair is erased through its node: the record is the node's first member.
static_assert(std::is_standard_layout_v<eBroadphase::PairNode>);
static_assert(offsetof(eBroadphase::PairNode, m_value) == 0);

namespace {

using Node = eDynamicAABBTreeNode<eRigidBodyState>;

cMemAllocator* PoolAllocatorOf(void const* pObject)
{
    return cMemPool::GetPoolFromPtrOrFallback(pObject)->GetAllocator();
}

// Storage for one T (or nCount of them) from the allocator, or null.
template <class T>
T* AllocFrom(cMemAllocator* pAllocator, int nCount)
{
    if (nCount <= 0)
        return nullptr;
    return static_cast<T*>(pAllocator->Malloc(static_cast<unsigned int>(sizeof(T) * static_cast<size_t>(nCount)),
                                              alignof(T), __FILE__, __LINE__));
}

// The tree-node pool in the pool that holds pOwner, or null.
eDynamicAABBTreeAllocator<eRigidBodyState>* MakeNodeAllocator(void const* pOwner, int nNodes)
{
    using TreeAllocator = eDynamicAABBTreeAllocator<eRigidBodyState>;
    void* p = AllocFrom<TreeAllocator>(PoolAllocatorOf(pOwner), 1);
    return p ? new (p) TreeAllocator(nNodes) : nullptr;
}

bool IsEmptyBox(mBox const& box) { return math_detail::IsEmpty(box); }

// Separated on some axis; touching boxes are not disjoint.
bool Disjoint(mBox const& a, mBox const& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.max[i] < b.min[i] || a.min[i] > b.max[i])
            return true;
    return false;
}

// The inner box lies within the outer one, boundaries included.
bool Inside(mBox const& inner, mBox const& outer)
{
    for (int i = 0; i < 3; ++i)
        if (inner.min[i] < outer.min[i] || inner.max[i] > outer.max[i])
            return false;
    return true;
}

// The links of pBody's side of a pair.
eCollisionPair*& NextLink(eCollisionPair* pPair, eRigidBodyState const* pBody)
{
    return pPair->m_pBodyA == pBody ? pPair->m_pANext : pPair->m_pBNext;
}
eCollisionPair*& PrevLink(eCollisionPair* pPair, eRigidBodyState const* pBody)
{
    return pPair->m_pBodyA == pBody ? pPair->m_pAPrev : pPair->m_pBPrev;
}

// Joins the pair to the body's ring at its tail, just before the head.
void LinkToBody(eRigidBodyState* pBody, eCollisionPair* pPair)
{
    eCollisionPair* pHead = pBody->m_pPairs;
    if (!pHead) {
        NextLink(pPair, pBody) = pPair;
        PrevLink(pPair, pBody) = pPair;
        pBody->m_pPairs = pPair;
        return;
    }
    eCollisionPair* pTail = PrevLink(pHead, pBody);
    NextLink(pTail, pBody) = pPair;
    PrevLink(pPair, pBody) = pTail;
    NextLink(pPair, pBody) = pHead;
    PrevLink(pHead, pBody) = pPair;
}

// Takes the pair out of the body's ring; the next pair becomes the head when
// the pair was it.
void UnlinkFromBody(eRigidBodyState* pBody, eCollisionPair* pPair)
{
    eCollisionPair* pNext = NextLink(pPair, pBody);
    eCollisionPair* pPrev = PrevLink(pPair, pBody);
    if (!pNext)
        return;
    if (pNext == pPair) {
        pBody->m_pPairs = nullptr;
    } else {
        NextLink(pPrev, pBody) = pNext;
        PrevLink(pNext, pBody) = pPrev;
        if (pBody->m_pPairs == pPair)
            pBody->m_pPairs = pNext;
    }
    NextLink(pPair, pBody) = nullptr;
    PrevLink(pPair, pBody) = nullptr;
}

// One pending node of a tree walk.
struct WalkEntry {
    Node* pNode;
    // The node lies inside the updated body's box: no box test is needed.
    bool bInside;
};

// Calls visit(body) for every body of the tree, depth first from the root
// with children pushed child 0 first, until visit returns false. The walk
// changes no node, so every body is met once (children past a full stack
// are left out).
template <class Visit>
void ForEachTreeBody(Node* pRoot, Visit const& visit)
{
    Node* stack[eBroadphase::kWalkStackSize];
    int nDepth = 0;
    stack[nDepth++] = pRoot;
    while (nDepth > 0) {
        Node* pNode = stack[--nDepth];
        if (eRigidBodyState* pFirst = pNode->GetFirstObject()) {
            eRigidBodyState* pBody = pFirst;
            do {
                eRigidBodyState* pNext = pBody->m_pTreeNext;
                if (!visit(pBody))
                    return;
                pBody = pNext;
            } while (pBody != pFirst);
        }
        for (int i = 0; i < pNode->GetChildCount(); ++i)
            if (Node* pChild = pNode->GetChild(i); pChild && nDepth < eBroadphase::kWalkStackSize)
                stack[nDepth++] = pChild;
    }
}

// The position order of the pair rings: body A's position, then body B's
// ((0, 0, 0) without a body B), then the sub-shape index.
bool PairBefore(eCollisionPair const& a, eCollisionPair const& b)
{
    auto position = [](eRigidBodyState const* pBody) {
        return pBody ? pBody->m_localToWorld.position : mVec3(0.0f, 0.0f, 0.0f);
    };
    mVec3 const pa[2] = {position(a.m_pBodyA), position(a.m_pBodyB)};
    mVec3 const pb[2] = {position(b.m_pBodyA), position(b.m_pBodyB)};
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < 3; ++i)
            if (pa[n][i] != pb[n][i])
                return pa[n][i] < pb[n][i];
    return a.m_nSubShape < b.m_nSubShape;
}

// Sorts a pair ring through its ring links in the tree's body-ring order
// rule (a tie takes the second run's pair first); returns the new head.
eCollisionPair* SortRing(eCollisionPair* pHead)
{
    return cSortRing<eCollisionPair, &eCollisionPair::m_pRingNext, &eCollisionPair::m_pRingPrev>(pHead, PairBefore);
}

// The cleanup of the position order: the warm-start state depends on the
// order pairs were met in, so a saved game keeps none of it.
void ForgetContactState(eCollisionPair* pHead)
{
    eCollisionPair* pPair = pHead;
    if (!pPair)
        return;
    do {
        for (float& f : pPair->m_friction)
            f = 0.0f;
        pPair->RemoveContacts();
        pPair->m_nFlags &= static_cast<uint16_t>(~eCollisionPair::FLAG_AXIS_VALID);
        pPair = pPair->m_pRingNext;
    } while (pPair != pHead);
}

} // namespace

eBroadphase::eBroadphase(int nTreeNodes, int nPairs)
    : m_pNodeAllocator(MakeNodeAllocator(this, nTreeNodes)), m_tree(m_pNodeAllocator)
{
    cMemAllocator* pAllocator = PoolAllocatorOf(this);
    if (void* p = AllocFrom<PairSet>(pAllocator, 1))
        m_pPairSet = new (p) PairSet();
    m_pPairStorage = AllocFrom<PairNode>(pAllocator, nPairs);
    if (m_pPairSet && m_pPairStorage)
        m_pPairSet->GetAllocator().SetBlock(m_pPairStorage, nPairs);
}

eBroadphase::~eBroadphase()
{
    if (m_pNodeAllocator) {
        m_pNodeAllocator->~TreeAllocator();
        cMemPool::FreeToOwner(m_pNodeAllocator);
    }
    // The pairs are plain records in the storage: the set's nodes need no
    // destruction of their own.
    if (m_pPairSet) {
        m_pPairSet->~PairSet();
        cMemPool::FreeToOwner(m_pPairSet);
    }
    cMemPool::FreeToOwner(m_pPairStorage);
}

bool eBroadphase::IsValid() const
{
    return m_pNodeAllocator && m_pNodeAllocator->GetNodeCount() > 0 && m_pPairSet && m_pPairStorage;
}

// ---------------------------------------------------------------------------
// Rings

void eBroadphase::LinkPair(eCollisionPair* pPair)
{
    eCollisionPair** ppHead;
    if (pPair->BodiesSleeping()) {
        pPair->m_nFlags |= eCollisionPair::FLAG_IN_SLEEPING_RING;
        ppHead = &m_pSleepingPairs;
    } else {
        pPair->m_nFlags &= static_cast<uint16_t>(~eCollisionPair::FLAG_IN_SLEEPING_RING);
        ppHead = &m_pAwakePairs;
    }
    eCollisionPair* pHead = *ppHead;
    if (!pHead) {
        pPair->m_pRingNext = pPair->m_pRingPrev = pPair;
        *ppHead = pPair;
        return;
    }
    eCollisionPair* pTail = pHead->m_pRingPrev;
    pTail->m_pRingNext = pPair;
    pPair->m_pRingPrev = pTail;
    pPair->m_pRingNext = pHead;
    pHead->m_pRingPrev = pPair;
}

void eBroadphase::UnlinkPair(eCollisionPair* pPair)
{
    if (!pPair->m_pRingNext || !pPair->m_pRingPrev)
        return;
    eCollisionPair** ppHead =
        pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING) ? &m_pSleepingPairs : &m_pAwakePairs;
    if (pPair->m_pRingNext == pPair) {
        cAssert(*ppHead == pPair);
        *ppHead = nullptr;
    } else {
        pPair->m_pRingPrev->m_pRingNext = pPair->m_pRingNext;
        pPair->m_pRingNext->m_pRingPrev = pPair->m_pRingPrev;
        if (*ppHead == pPair)
            *ppHead = pPair->m_pRingNext;
    }
    pPair->m_pRingNext = pPair->m_pRingPrev = nullptr;
}

void eBroadphase::RefilePairs(eRigidBodyState* pBody)
{
    eCollisionPair* const pHead = pBody->m_pPairs;
    if (!pHead)
        return;
    eCollisionPair* pPair = pHead;
    do {
        eCollisionPair* const pNext = NextBodyPair(pPair, pBody);
        if (pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING) != pPair->BodiesSleeping()) {
            UnlinkPair(pPair);
            LinkPair(pPair);
        }
        pPair = pNext;
    } while (pPair != pHead);
}

// ---------------------------------------------------------------------------
// Making pairs

eCollisionPair* eBroadphase::FindOrAdd(eCollisionPair& key)
{
    if (!key.CanCollide())
        return nullptr;
    if (PairNode* pFound = m_pPairSet->Find(key)) {
        pFound->m_value.m_nFlags &= static_cast<uint16_t>(~eCollisionPair::FLAG_STALE);
        return &pFound->m_value;
    }
    // A full storage makes no pair: the bodies pass through each other until
    // some pair is removed and they are re-paired.
    PairNode* pNode = m_pPairSet->Add(key);
    if (!pNode)
        return nullptr;
    eCollisionPair* pPair = &pNode->m_value;
    LinkToBody(pPair->m_pBodyA, pPair);
    if (pPair->m_pBodyB)
        LinkToBody(pPair->m_pBodyB, pPair);
    LinkPair(pPair);
    return pPair;
}

eCollisionPair* eBroadphase::AddDynamicPair(eRigidBodyState* pX, eRigidBodyState* pY)
{
    cAssert(pX != pY);
    if (pX == pY)
        return nullptr;
    eCollisionPair key;
    bool const bXFirst = eCollisionPair::CompareBodies(pX, pY) < 0;
    key.m_pBodyA = bXFirst ? pX : pY;
    key.m_pBodyB = bXFirst ? pY : pX;
    if (key.HasMeshShape()) {
        AddMeshShapePairs(key.m_pBodyA, key.m_pBodyB);
        return nullptr;
    }
    return FindOrAdd(key);
}

void eBroadphase::AddMeshShapePairs(eRigidBodyState* pX, eRigidBodyState* pY)
{
    eRigidBodyState* pMesh;
    eRigidBodyState* pOther;
    if (pX->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE)) {
        pMesh = pX;
        pOther = pY;
    } else if (pY->HasFlags(eRigidBodyState::FLAG_MESH_SHAPE)) {
        pMesh = pY;
        pOther = pX;
    } else {
        return;
    }
    auto const* pShape = dcast<eMeshShape const*>(pMesh->m_pShape);
    if (!pShape)
        return;
    int const nLists = pShape->m_triLists.GetSize();
    // The index is 16 bits wide: lists past that cannot be keyed.
    for (int i = 0; i < nLists && i <= 0xFFFF; ++i) {
        eCollisionPair key;
        key.m_pBodyA = pOther;
        key.m_pBodyB = pMesh;
        key.m_nSubShape = static_cast<uint16_t>(i);
        FindOrAdd(key);
    }
}

void eBroadphase::AddStaticPair(eRigidBodyState* pBody, eGeom const* pGeom, eShape const* pShape,
                                unsigned short nElement)
{
    eCollisionPair key;
    key.m_pBodyA = pBody;
    key.m_pGeom = pGeom;
    key.m_pShape = pShape;
    key.m_nSubShape = nElement;
    FindOrAdd(key);
}

// ---------------------------------------------------------------------------
// Re-pairing

void eBroadphase::UpdatePairs(eRigidBodyState* pBody)
{
    if (!pBody->HasFlags(eRigidBodyState::FLAG_REGISTERED))
        return;
    if (eCollisionPair* pHead = pBody->m_pPairs) {
        eCollisionPair* pPair = pHead;
        do {
            pPair->m_nFlags |= eCollisionPair::FLAG_STALE;
            pPair = NextBodyPair(pPair, pBody);
        } while (pPair != pHead);
    }
    if (IsEmptyBox(pBody->m_box))
        pBody->UpdateAABB();
    mBox const box = pBody->m_box;

    // A walk that runs out of stack leaves subtrees unvisited; their pairs
    // would look stale, so then none are dropped this time.
    bool bComplete = true;
    if (Node* pRoot = m_tree.GetRoot()) {
        WalkEntry stack[kWalkStackSize];
        int nDepth = 0;
        stack[nDepth++] = {pRoot, false};
        while (nDepth > 0) {
            WalkEntry const entry = stack[--nDepth];
            Node* pNode = entry.pNode;
            bool bInside = entry.bInside;
            if (!bInside) {
                pNode->Balance(m_pNodeAllocator);
                mBox extents;
                pNode->GetExtents(&extents);
                if (Disjoint(extents, box))
                    continue;
                bInside = Inside(extents, box);
            }
            if (eRigidBodyState* pFirst = pNode->GetFirstObject()) {
                eRigidBodyState* pOther = pFirst;
                do {
                    // The pairing cannot change the tree: the next link stays good.
                    eRigidBodyState* pNext = pOther->m_pTreeNext;
                    if (pOther != pBody) {
                        if (IsEmptyBox(pOther->m_box))
                            pOther->UpdateAABB();
                        if (!Disjoint(pOther->m_box, box))
                            AddDynamicPair(pBody, pOther);
                    }
                    pOther = pNext;
                } while (pOther != pFirst);
            }
            pNode->Balance(m_pNodeAllocator);
            for (int i = 0; i < pNode->GetChildCount(); ++i) {
                if (Node* pChild = pNode->GetChild(i)) {
                    if (nDepth == kWalkStackSize) {
                        bComplete = false;
                        continue;
                    }
                    stack[nDepth++] = {pChild, bInside};
                }
            }
        }
    }

    if (eGeom* pGeom = pBody->m_pGeom) {
        if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
            pGeom->UpdateLocalToWorld();
        if (pGeom->m_pWorld) {
            eCollisionCullBins bins;
            eBoxCullCollisionIterator cull(pGeom->m_pWorld, pGeom->m_pRoom, pBody->m_nCollisionMask,
                                           eBoxCullCollisionIterator::FLAG_SKIP_DYNAMIC, &bins, box);
            cull.TraverseWorld();
            for (int i = 0; i < bins.m_nStaticCount; ++i) {
                eCollisionInfo const& info = bins.m_staticInfos[i];
                AddStaticPair(pBody, info.m_pGeom, info.m_pShape, info.m_nElement);
            }
        }
    }
    if (bComplete)
        RemoveUnvisitedPairs(pBody);
}

void eBroadphase::RemoveUnvisitedPairs(eRigidBodyState* pBody)
{
    eCollisionPair* collected[kMaxCollected];
    for (;;) {
        int nCount = 0;
        if (eCollisionPair* pHead = pBody->m_pPairs) {
            eCollisionPair* pPair = pHead;
            do {
                if (pPair->HasFlags(eCollisionPair::FLAG_STALE))
                    collected[nCount++] = pPair;
                pPair = NextBodyPair(pPair, pBody);
            } while (pPair != pHead && nCount < kMaxCollected);
        }
        for (int i = 0; i < nCount; ++i)
            RemovePair(collected[i]);
        // A full list may have left stale pairs behind: collect again.
        if (nCount < kMaxCollected)
            return;
    }
}

void eBroadphase::RemovePairs(eRigidBodyState* pBody)
{
    while (eCollisionPair* pHead = pBody->m_pPairs)
        RemovePair(pHead);
}

void eBroadphase::RemoveRigidBody(eRigidBodyState* pBody)
{
    pBody->m_nFlags &= static_cast<uint16_t>(~eRigidBodyState::FLAG_REGISTERED);
    m_tree.RemoveObject(pBody, true);
    RemovePairs(pBody);
    pBody->m_box.min.Set(mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX);
    pBody->m_box.max.Set(-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX);
}

void eBroadphase::RemoveGeomPairs(eGeom* pGeom)
{
    if (!dcast<eStaticModel*>(pGeom))
        return;
    eCollisionPair* collected[kMaxCollected];
    for (;;) {
        int nCount = 0;
        for (eCollisionPair* pHead : {m_pAwakePairs, m_pSleepingPairs}) {
            eCollisionPair* pPair = pHead;
            if (!pPair)
                continue;
            do {
                if (pPair->m_pGeom == pGeom && nCount < kMaxCollected)
                    collected[nCount++] = pPair;
                pPair = pPair->m_pRingNext;
            } while (pPair != pHead && nCount < kMaxCollected);
        }
        for (int i = 0; i < nCount; ++i)
            RemovePair(collected[i]);
        if (nCount < kMaxCollected)
            return;
    }
}

void eBroadphase::RemovePair(eCollisionPair* pPair)
{
    UnlinkFromBody(pPair->m_pBodyA, pPair);
    if (pPair->m_pBodyB)
        UnlinkFromBody(pPair->m_pBodyB, pPair);
    pPair->RemoveContacts();
    UnlinkPair(pPair);
    m_pPairSet->Remove(reinterpret_cast<PairNode*>(pPair));
}

// ---------------------------------------------------------------------------
// Rebuilding

void eBroadphase::InvalidateAllPairs()
{
    if (!m_tree.GetRoot())
        return;
    // Every box is emptied and every body marked as still to re-pair. The
    // mark is the island search's, which only the step uses: it is free
    // here and left clear on every body at the end.
    ForEachTreeBody(m_tree.GetRoot(), [](eRigidBodyState* pBody) {
        pBody->m_box.min.Set(mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX);
        pBody->m_box.max.Set(-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX);
        pBody->m_nFlags |= eRigidBodyState::FLAG_ISLAND_MARK;
        return true;
    });
    // Up to a list of marked bodies at a time, in the order of a walk of the
    // tree as it stands; the updates re-place bodies, so a tree of more
    // bodies than one list is walked again for the rest.
    eRigidBodyState* listed[kMaxCollected];
    for (;;) {
        int nListed = 0;
        if (m_tree.GetRoot()) {
            ForEachTreeBody(m_tree.GetRoot(), [&](eRigidBodyState* pBody) {
                if (pBody->HasFlags(eRigidBodyState::FLAG_ISLAND_MARK))
                    listed[nListed++] = pBody;
                return nListed < kMaxCollected;
            });
        }
        if (nListed == 0)
            return;
        for (int i = 0; i < nListed; ++i)
            listed[i]->m_nFlags &= static_cast<uint16_t>(~eRigidBodyState::FLAG_ISLAND_MARK);
        for (int i = 0; i < nListed; ++i) {
            // An earlier body's re-pairing boxes the bodies it meets on its
            // way; Update would then take such a body for one that has not
            // moved and leave it unpaired (its pairs, dropped as unvisited by
            // that earlier walk, would stay lost). Emptied again, every body
            // gets the full update.
            listed[i]->m_box.min.Set(mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX);
            listed[i]->m_box.max.Set(-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX);
            listed[i]->Update(this);
        }
    }
}

void eBroadphase::MakeDeterministic()
{
    if (Node* pRoot = m_tree.GetRoot()) {
        m_tree.MoveToRoot(pRoot);
        m_tree.RemoveAllChildren(pRoot);
        pRoot->SortObjects<eBroadphaseCompareBodies>();
    }
    InvalidateAllPairs();
    m_pAwakePairs = SortRing(m_pAwakePairs);
    m_pSleepingPairs = SortRing(m_pSleepingPairs);
    ForgetContactState(m_pAwakePairs);
    ForgetContactState(m_pSleepingPairs);
}

#if ENGINE_DEBUG
bool eBroadphase::Validate() const
{
    int nRingPairs = 0;
    for (eCollisionPair* pHead : {m_pAwakePairs, m_pSleepingPairs}) {
        bool const bSleeping = pHead == m_pSleepingPairs;
        eCollisionPair* pPair = pHead;
        if (!pPair)
            continue;
        do {
            if (!pPair->m_pRingNext || pPair->m_pRingNext->m_pRingPrev != pPair)
                return false;
            if (pPair->HasFlags(eCollisionPair::FLAG_IN_SLEEPING_RING) != bSleeping)
                return false;
            for (eRigidBodyState* pBody : {pPair->m_pBodyA, pPair->m_pBodyB}) {
                if (!pBody)
                    continue;
                // The pair must be reachable in its body's ring.
                eCollisionPair* pWalk = pBody->m_pPairs;
                bool bFound = false;
                if (pWalk) {
                    do {
                        bFound = bFound || pWalk == pPair;
                        eCollisionPair* pNext = NextBodyPair(pWalk, pBody);
                        eCollisionPair* const pBack = pNext->m_pBodyA == pBody ? pNext->m_pAPrev : pNext->m_pBPrev;
                        if (pBack != pWalk)
                            return false;
                        pWalk = pNext;
                    } while (pWalk != pBody->m_pPairs);
                }
                if (!bFound)
                    return false;
            }
            ++nRingPairs;
            pPair = pPair->m_pRingNext;
        } while (pPair != pHead);
    }
    return m_pPairSet->Validate() && m_pPairSet->GetCount() == nRingPairs;
}
#endif
