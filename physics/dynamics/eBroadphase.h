#pragma once
// The persistent set of collision pairs: every pair of registered bodies
// whose fat boxes overlap, and every pair of a body with a piece of static
// world geometry its box touches. When a body leaves its fat box,
// UpdatePairs finds its neighbours through the dynamic AABB tree and the
// box cull, creates the missing pairs and drops the ones no longer found.
//
// Pairs live in a set ordered by key (a red-black tree whose nodes come
// from a fixed storage of the configured size), in the ring of each of
// their bodies, and in the awake or the sleeping ring that drives the
// collision step. Nothing here allocates after construction: when the pair
// storage is full no new pair is made (the bodies simply do not collide
// until a pair is freed), and every working list is a fixed-size local.
#include "core/cRedBlackTree.h"
#include "physics/dynamics/eCollisionPair.h"
#include "physics/dynamics/eDynamicAABBTree.h"
#include "physics/dynamics/eRigidBodyState.h"

class eGeom;
class eShape;

class eBroadphase {
public:
    using PairNode = cRedBlackTreeNode<eCollisionPair>;
    using PairAllocator = cFixedSizeAllocatorBase<PairNode>;
    using PairSet = cRedBlackTree<eCollisionPair, PairAllocator, eCollisionPair, cRedBlackTreeCompare>;
    using TreeAllocator = eDynamicAABBTreeAllocator<eRigidBodyState>;
    using Tree = eDynamicAABBTree<eRigidBodyState>;

    // The most pending nodes of a tree walk. A walk that would need more
    // leaves the subtrees that find the stack full unvisited, and that
    // re-pairing then drops none of the body's pairs (those it could not
    // see may still be good); the next one that completes does.
    static constexpr int kWalkStackSize = 256;
    // The most pairs (or bodies) one remove pass or re-pairing collects; a
    // pass that finds more collects again until none remain.
    static constexpr int kMaxCollected = 4096;

    // nTreeNodes tree nodes and storage for nPairs pairs, from the pool
    // that holds this object (the fallback pool for one outside any pool).
    // When any of it cannot be had, IsValid is false and nothing else may be
    // called.
    eBroadphase(int nTreeNodes, int nPairs);
    // Destroys the node allocator, the pair set and the pair storage.
    ~eBroadphase();
    eBroadphase(eBroadphase const&) = delete;
    eBroadphase& operator=(eBroadphase const&) = delete;

    // Whether the node pool (at least one node: the root needs one), the
    // pair set and the pair storage were had.
    bool IsValid() const;

    // Appends the pair to the sleeping ring (setting its in-sleeping-ring
    // flag) when its bodies sleep, else to the awake ring (clearing it).
    void LinkPair(eCollisionPair* pPair);
    // Takes the pair out of the ring its flag names; an unlinked pair is
    // left alone.
    void UnlinkPair(eCollisionPair* pPair);
    // Files every pair of the body into the ring its bodies' sleep states
    // ask for: after the body fell asleep or woke.
    void RefilePairs(eRigidBodyState* pBody);
    // The pair of two bodies, found or made; null when they cannot collide,
    // when either has a mesh shape (their pairs are per triangle list) or
    // when the pair storage is full.
    eCollisionPair* AddDynamicPair(eRigidBodyState* pX, eRigidBodyState* pY);
    // One pair per triangle list of the mesh-shaped one of the two bodies.
    void AddMeshShapePairs(eRigidBodyState* pX, eRigidBodyState* pY);
    // The pair of a body with element nElement of a static geometry's shape.
    void AddStaticPair(eRigidBodyState* pBody, eGeom const* pGeom, eShape const* pShape, unsigned short nElement);
    // Refreshes every pair of a registered body from the tree and the
    // static world; pairs not found again are removed.
    void UpdatePairs(eRigidBodyState* pBody);
    // Removes the body's pairs still marked stale.
    void RemoveUnvisitedPairs(eRigidBodyState* pBody);
    // Removes every pair of the body.
    void RemovePairs(eRigidBodyState* pBody);
    // The body leaves the broadphase: unregistered, out of the tree, no
    // pairs, an empty box.
    void RemoveRigidBody(eRigidBodyState* pBody);
    // Removes every pair with the geometry when it is a static model; any
    // other geometry is ignored.
    void RemoveGeomPairs(eGeom* pGeom);
    // Re-boxes and re-pairs every body in the tree.
    void InvalidateAllPairs();
    // Rebuilds the tree and the pair rings in body position order, with no
    // collision constraints or separating axes left: the state a saved game
    // captures or restores no longer depends on the order things happened.
    void MakeDeterministic();

    eCollisionPair* GetAwakePairs() const { return m_pAwakePairs; }
    eCollisionPair* GetSleepingPairs() const { return m_pSleepingPairs; }
    Tree& GetTree() { return m_tree; }
    TreeAllocator* GetTreeAllocator() const { return m_pNodeAllocator; }
    PairSet* GetPairSet() const { return m_pPairSet; }

    // The next pair of pBody's pair ring after pPair.
    static eCollisionPair* NextBodyPair(eCollisionPair const* pPair, eRigidBodyState const* pBody)
    {
        return pPair->m_pBodyA == pBody ? pPair->m_pANext : pPair->m_pBNext;
    }

#if ENGINE_DEBUG
    // Walks every ring: links agree both ways, each awake and sleeping pair
    // is in the ring its flag names, every pair is in its bodies' rings, and
    // the pair set is valid and holds as many pairs as the two rings.
    bool Validate() const;
#endif

private:
    // Unlinks the pair everywhere, returns its constraints and erases it
    // from the set.
    void RemovePair(eCollisionPair* pPair);
    // The pair of the key, found (its stale flag cleared) or inserted and
    // linked; null when the key cannot collide or storage is full.
    eCollisionPair* FindOrAdd(eCollisionPair& key);

    eCollisionPair* m_pAwakePairs = nullptr;
    eCollisionPair* m_pSleepingPairs = nullptr;
    TreeAllocator* m_pNodeAllocator = nullptr;
    Tree m_tree;
    PairSet* m_pPairSet = nullptr;
    PairNode* m_pPairStorage = nullptr;
};
