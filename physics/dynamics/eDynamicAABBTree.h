#pragma once
// The broadphase's bounding-volume tree over world space. Each split node
// divides its space at a point along one axis into a straddling child (0),
// a below child (1) and an above child (2), and keeps for itself the bodies
// too large for any child. Nodes come from a fixed pool, so the tree never
// allocates after construction; when the pool runs dry, bodies stay in the
// deepest node that exists and the tree works on with larger leaves.
//
// Extents are kept lazily: a change marks a node and its ancestors stale,
// and the extents are recomputed when next asked for.
//
// T is the body record: it has a box m_box (recomputed by UpdateAABB when
// empty), the ring links m_pTreePrev and m_pTreeNext and the back link
// m_pTreeNode. The program uses it for eRigidBodyState only.
#include "core/cArray.h"
#include "core/cRingSort.h"
#include "math/mBox.h"
#include "math/mVec3.h"

#include <cstdint>

template <class T>
class eDynamicAABBTreeAllocator;

template <class T>
class eDynamicAABBTreeNode {
public:
    using Allocator = eDynamicAABBTreeAllocator<T>;

    // A free node: no links, split point 0, axis 0, not split, empty and
    // stale extents.
    eDynamicAABBTreeNode() { Reset(); }
    void Reset();

    // Places a body at the best node below this one and grows the extents
    // there; an empty body box is computed first.
    void AddObject(T* pObject, Allocator* pAllocator);
    // Appends the body to this node's ring (it becomes the last one walked
    // from the head).
    void InsertObject(T* pObject);
    // Unlinks the body when it is linked and clears its tree node; with
    // bCheck, marks this node and its ancestors stale and frees or
    // collapses this node if that leaves it empty. This node may be freed.
    bool RemoveObject(T* pObject, Allocator* pAllocator, bool bCheck);
    // Re-places a body of this node whose box changed. This node may be
    // freed.
    void UpdateObject(T* pObject, Allocator* pAllocator);
    // Takes the body out of this node and places it at the best node below
    // pTarget.
    void MoveObject(T* pObject, eDynamicAABBTreeNode* pTarget, Allocator* pAllocator);
    // The deepest node from here that the box belongs to, creating children
    // on the way; stops where no node is free.
    eDynamicAABBTreeNode* LocateBestNode(mBox const& box, Allocator* pAllocator);
    // -1 when the box stays here (not split, or more than an eighth of the
    // extents' volume), else the child index: 1 wholly below the split
    // value, 2 wholly above, 0 straddling (touching counts).
    int WhichChild(mBox const& box);
    // This node for i < 0, else child i, made when absent; this node when
    // none can be made.
    eDynamicAABBTreeNode* GetOrAllocChild(int i, Allocator* pAllocator);
    // Not split and holding at least 4 bodies.
    bool NeedsSplit() const { return !m_bSplit && m_nObjectCount >= 4; }
    void Balance(Allocator* pAllocator);
    // Splits at the mean of the body centres along the longest axis of the
    // extents and hands the bodies that fit a child down to it.
    void SplitNode(Allocator* pAllocator);
    void UnsplitNode();
    // Frees a node left with no bodies and no children (the root is only
    // unsplit), or replaces a node with a single child by that child.
    void CheckEmpty(Allocator* pAllocator);
    // Frees pChild when it is a child of this node; unsplits this node when
    // that was its last child; with bCheck, then CheckEmpty on this node.
    void RemoveChild(eDynamicAABBTreeNode* pChild, Allocator* pAllocator, bool bCheck);
    // The extents, recomputed first when stale.
    void GetExtents(mBox* pBox);
    // Recomputes the extents from the bodies and the children's extents.
    void UpdateExtents();
    // Extends every valid extents from here to the root by the box.
    void GrowExtents(mBox const& box);
    // Marks stale, from here to the root, every node whose boundary the box
    // reaches on some side: the box may have been what held it out.
    void ShrinkExtents(mBox const& box);
    // Marks this node and all its ancestors stale.
    void ShrinkExtents();

    eDynamicAABBTreeNode* GetParent() const { return m_pParent; }
    int GetChildCount() const { return 3; }
    eDynamicAABBTreeNode* GetChild(int i) const { return m_pChildren[i]; }
    T* GetFirstObject() const { return m_pObjects; }
    bool HasObjects() const { return m_pObjects != nullptr; }

    // Sorts the ring by TCompare::Before(a, b), a strict order, with a
    // stable bottom-up merge sort in which a tie takes the body of the
    // second run first; the head becomes the first body.
    template <class TCompare>
    void SortObjects();

    mBox m_extents;
    mVec3 m_splitPoint;
    int32_t m_nSplitAxis;
    eDynamicAABBTreeNode* m_pParent;
    eDynamicAABBTreeNode* m_pNextFree;
    // 0 straddling, 1 below, 2 above the split value.
    eDynamicAABBTreeNode* m_pChildren[3];
    // Head of the ring of bodies held here.
    T* m_pObjects;
    uint16_t m_nObjectCount;
    bool m_bSplit;
    bool m_bExtentsValid;

private:
    // Takes the body out of the ring; false when it was not linked.
    bool Unlink(T* pObject);
    int ChildCount() const;
};

// The fixed pool of tree nodes: an array of the configured size whose free
// list hands out the last node first.
template <class T>
class eDynamicAABBTreeAllocator {
public:
    using Node = eDynamicAABBTreeNode<T>;

    // nNodes free nodes from the pool that owns this object; none when that
    // storage cannot be had (GetNodeCount tells).
    explicit eDynamicAABBTreeAllocator(int nNodes);
    eDynamicAABBTreeAllocator(eDynamicAABBTreeAllocator const&) = delete;
    eDynamicAABBTreeAllocator& operator=(eDynamicAABBTreeAllocator const&) = delete;

    // The free-list head, child of pParent, not split and stale; null when
    // no node is free.
    Node* AllocNode(Node* pParent);
    // Resets the node and puts it at the head of the free list.
    void FreeNode(Node* pNode);

    int GetNodeCount() const { return m_nodes.GetSize(); }
    int GetFreeCount() const { return m_nFreeCount; }

private:
    cArray<Node> m_nodes;
    Node* m_pFreeList = nullptr;
    int m_nFreeCount = 0;
};

template <class T>
class eDynamicAABBTree {
public:
    using Node = eDynamicAABBTreeNode<T>;
    using Allocator = eDynamicAABBTreeAllocator<T>;

    // An empty tree drawing its nodes from pAllocator, which outlives it.
    explicit eDynamicAABBTree(Allocator* pAllocator) : m_pAllocator(pAllocator) {}

    // Adds a body, making the root first when there is none: with bPlace
    // it descends and grows the extents, otherwise it joins the root's ring
    // with the extents untouched. False only when no root can be had.
    bool AddObject(T* pObject, bool bPlace);
    // Takes the body out of its node, if it is in one.
    void RemoveObject(T* pObject, bool bCheck);
    // Hands every body below pNode (and pNode's own, unless it is the root)
    // to the root's ring, deepest nodes first; extents are not updated.
    void MoveToRoot(Node* pNode);
    // Frees every node below pNode (and pNode itself unless it is the
    // root), children first. Used on the root after MoveToRoot.
    void RemoveAllChildren(Node* pNode);

    Node* GetRoot() const { return m_pRoot; }
    Allocator* GetAllocator() const { return m_pAllocator; }

private:
    // The root is never returned to the pool.
    Node* m_pRoot = nullptr;
    Allocator* m_pAllocator;
};

template <class T>
template <class TCompare>
void eDynamicAABBTreeNode<T>::SortObjects()
{
    m_pObjects = cSortRing<T, &T::m_pTreeNext, &T::m_pTreePrev>(
        m_pObjects, [](T const& a, T const& b) { return TCompare::Before(a, b); });
}
