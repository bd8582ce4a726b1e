/*
 * Sorts objects into a tree of nodes whose three children take what straddles, lies below or lies
 * above a split plane. Objects are linked into their node's ring through their own fields and
 * point back at the node, so an object can be in only one node at a time. Extents are lazy: growth
 * is applied at once up to the root, while shrinking mostly marks nodes invalid until
 * UpdateExtents rebuilds them. Nodes come from a fixed pool, and when it runs out objects simply
 * stay higher up. Checked removals collapse empty and single-child nodes upward and may free the
 * node they were called on.
 */
#include "physics/dynamics/eDynamicAABBTree.h"

#include "core/cAssert.h"
#include "math/mMath.h"
#include "physics/dynamics/eRigidBodyState.h"

namespace {

// Inverted on purpose for Extend: the first box added replaces both corners, so no special case is
// needed for an empty start.
mBox EmptyBox() { return {{mFLOAT_MAX, mFLOAT_MAX, mFLOAT_MAX}, {-mFLOAT_MAX, -mFLOAT_MAX, -mFLOAT_MAX}}; }

// A flat box has volume 0 and so passes the size test in WhichChild however wide it is.
float Volume(mBox const& box) { return (box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z); }

// Exact comparison without a tolerance, so the smallest movement counts as a change.
bool SameBox(mBox const& a, mBox const& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.min[i] != b.min[i] || a.max[i] != b.max[i])
            return false;
    return true;
}

// Calls visit on every node of the subtree, children 0, 1, 2 before their
// parent; visit may free the node it is given.
template <class TNode, class TVisit>
void VisitChildrenFirst(TNode* pNode, TVisit const& visit)
{
    if (!pNode)
        return;
    // The child list is read to its end before the node itself is visited, which is what lets
    // visit free the node.
    for (TNode* pChild : pNode->m_pChildren)
        if (pChild)
            VisitChildrenFirst(pChild, visit);
    visit(pNode);
}

// An empty box means it has not been computed yet, so it is filled on first use. The reference is
// to the object's own box and follows later updates of it.
template <class T>
mBox const& BoxOf(T* pObject)
{
    if (math_detail::IsEmpty(pObject->m_box))
        pObject->UpdateAABB();
    return pObject->m_box;
}

} // namespace

template <class T>
void eDynamicAABBTreeNode<T>::Reset()
{
    // The ring and child links are dropped without touching the objects or children, so a node
    // must be emptied before it is reset.
    m_extents = EmptyBox();
    m_splitPoint.Set(0.0f, 0.0f, 0.0f);
    m_nSplitAxis = 0;
    m_pParent = nullptr;
    m_pNextFree = nullptr;
    m_pChildren[0] = m_pChildren[1] = m_pChildren[2] = nullptr;
    m_pObjects = nullptr;
    m_nObjectCount = 0;
    m_bSplit = false;
    m_bExtentsValid = false;
}

template <class T>
void eDynamicAABBTreeNode<T>::AddObject(T* pObject, Allocator* pAllocator)
{
    mBox const& box = BoxOf(pObject);
    // The place is chosen with the extents as they were before this box. Growing starts at the
    // node finally chosen and climbs, so its valid ancestors enclose the object too.
    eDynamicAABBTreeNode* pNode = LocateBestNode(box, pAllocator);
    pNode->InsertObject(pObject);
    pNode->GrowExtents(box);
}

template <class T>
void eDynamicAABBTreeNode<T>::InsertObject(T* pObject)
{
    // The ring is circular and the head's previous link is its tail, so appending needs no walk. A
    // single object links to itself, which leaves a null link free to mean not linked. Extents are
    // not touched here; callers must grow or rebuild them.
    if (!m_pObjects) {
        m_pObjects = pObject;
        pObject->m_pTreePrev = pObject->m_pTreeNext = pObject;
    } else {
        T* pLast = m_pObjects->m_pTreePrev;
        pObject->m_pTreePrev = pLast;
        pObject->m_pTreeNext = m_pObjects;
        pLast->m_pTreeNext = pObject;
        m_pObjects->m_pTreePrev = pObject;
    }
    pObject->m_pTreeNode = this;
    ++m_nObjectCount;
}

template <class T>
bool eDynamicAABBTreeNode<T>::Unlink(T* pObject)
{
    // A null next link marks an object that is in no ring; returning here keeps the count right.
    if (!pObject->m_pTreeNext)
        return false;
    if (pObject->m_pTreeNext == pObject) {
        m_pObjects = nullptr;
    } else {
        pObject->m_pTreePrev->m_pTreeNext = pObject->m_pTreeNext;
        pObject->m_pTreeNext->m_pTreePrev = pObject->m_pTreePrev;
        // Removing the head moves it to the next object, so the order of the others is kept.
        if (m_pObjects == pObject)
            m_pObjects = pObject->m_pTreeNext;
    }
    pObject->m_pTreePrev = pObject->m_pTreeNext = nullptr;
    cAssert(m_nObjectCount > 0);
    --m_nObjectCount;
    return true;
}

template <class T>
bool eDynamicAABBTreeNode<T>::RemoveObject(T* pObject, Allocator* pAllocator, bool bCheck)
{
    // The count follows the ring: a body that was not linked leaves it as it is.
    Unlink(pObject);
    pObject->m_pTreeNode = nullptr;
    // Without the check the extents stay as they were and an empty node stays in the tree, which
    // callers that walk the tree depend on. With it, this node may be freed, so it must not be
    // used afterwards.
    if (bCheck) {
        ShrinkExtents();
        CheckEmpty(pAllocator);
    }
    return true;
}

template <class T>
void eDynamicAABBTreeNode<T>::UpdateObject(T* pObject, Allocator* pAllocator)
{
    // A copy, because the box is needed throughout while the object is being relinked.
    mBox const box = BoxOf(pObject);
    if (SameBox(box, m_extents))
        return;
    // Climb to the first node that still holds the new box: only below it
    // can the body's place change.
    eDynamicAABBTreeNode* pFrom = this;
    for (;;) {
        if (!pFrom->m_bExtentsValid)
            pFrom->UpdateExtents();
        if (!pFrom->m_pParent || pFrom->m_extents.Encloses(box))
            break;
        pFrom = pFrom->m_pParent;
    }
    eDynamicAABBTreeNode* pBest = pFrom->LocateBestNode(box, pAllocator);
    if (pBest == this) {
        // Growing comes first so that the extents hold the new box; the nodes whose border it
        // touches are then marked for rebuilding.
        GrowExtents(box);
        ShrinkExtents(box);
        return;
    }
    MoveObject(pObject, pBest, pAllocator);
    // Must come last, as it may free this node.
    CheckEmpty(pAllocator);
}

template <class T>
void eDynamicAABBTreeNode<T>::MoveObject(T* pObject, eDynamicAABBTreeNode* pTarget, Allocator* pAllocator)
{
    Unlink(pObject);
    pObject->m_pTreeNode = nullptr;
    // Invalidated before the search, so that WhichChild compares sizes with extents that no longer
    // count the object's old place.
    ShrinkExtents();
    mBox const& box = BoxOf(pObject);
    // The search is repeated from the target because the extents may have shrunk since the caller
    // chose it.
    eDynamicAABBTreeNode* pNode = pTarget->LocateBestNode(box, pAllocator);
    pNode->InsertObject(pObject);
    pNode->GrowExtents(box);
}

template <class T>
eDynamicAABBTreeNode<T>* eDynamicAABBTreeNode<T>::LocateBestNode(mBox const& box, Allocator* pAllocator)
{
    eDynamicAABBTreeNode* pNode = this;
    for (;;) {
        int const nChild = pNode->WhichChild(box);
        if (nChild < 0)
            return pNode;
        eDynamicAABBTreeNode* pChild = pNode->GetOrAllocChild(nChild, pAllocator);
        // The pool is exhausted and the node got itself back; stopping here also keeps the loop
        // from running forever.
        if (pChild == pNode)
            return pNode;
        pNode = pChild;
    }
}

template <class T>
int eDynamicAABBTreeNode<T>::WhichChild(mBox const& box)
{
    if (!m_bSplit)
        return -1;
    if (!m_bExtentsValid)
        UpdateExtents();
    // A body this large would straddle almost any split below: it stays.
    if (Volume(box) > 0.125f * Volume(m_extents))
        return -1;
    // With the split at 10, a box from 6 to 9 goes to child 1, one from 12 to 14 to child 2 and
    // one from 9 to 11 to child 0. A box that only touches the plane counts as straddling.
    int const a = m_nSplitAxis;
    float const fCentre = (box.min[a] + box.max[a]) * 0.5f;
    float const fHalf = 0.5f * (box.max[a] - box.min[a]);
    if (fCentre + fHalf < m_splitPoint[a])
        return 1;
    if (fCentre - fHalf > m_splitPoint[a])
        return 2;
    return 0;
}

template <class T>
eDynamicAABBTreeNode<T>* eDynamicAABBTreeNode<T>::GetOrAllocChild(int i, Allocator* pAllocator)
{
    // A negative index is WhichChild's answer for staying, so the node itself is returned.
    if (i < 0)
        return this;
    if (m_pChildren[i])
        return m_pChildren[i];
    // The allocator sets the child's parent; the slot here is filled only on success, so a failed
    // allocation leaves the node unchanged.
    eDynamicAABBTreeNode* pChild = pAllocator->AllocNode(this);
    if (!pChild)
        return this;
    m_pChildren[i] = pChild;
    return pChild;
}

template <class T>
void eDynamicAABBTreeNode<T>::Balance(Allocator* pAllocator)
{
    if (NeedsSplit())
        SplitNode(pAllocator);
}

template <class T>
void eDynamicAABBTreeNode<T>::SplitNode(Allocator* pAllocator)
{
    // An empty node has no mean centre; going on would divide by 0 and follow a null ring.
    if (m_nObjectCount == 0)
        return;
    mVec3 sum(0.0f, 0.0f, 0.0f);
    T* pObject = m_pObjects;
    do {
        // BoxOf also fills in boxes not yet computed, which the dealing loop below relies on when
        // it reads m_box directly.
        mBox const& box = BoxOf(pObject);
        for (int i = 0; i < 3; ++i)
            sum[i] += (box.min[i] + box.max[i]) * 0.5f;
        pObject = pObject->m_pTreeNext;
    } while (pObject != m_pObjects);
    float const fCount = static_cast<float>(m_nObjectCount);
    // The split point is the mean of the centres: centres at 1, 2 and 9 on an axis put it at 4.
    m_splitPoint.Set(sum.x / fCount, sum.y / fCount, sum.z / fCount);
    // Set before the dealing, since WhichChild keeps everything in a node that is not split.
    m_bSplit = true;

    // The extents must be computed while the ring is still whole; after it is emptied they would
    // leave out the objects about to be dealt.
    if (!m_bExtentsValid)
        UpdateExtents();
    float const sx = m_extents.max.x - m_extents.min.x;
    float const sy = m_extents.max.y - m_extents.min.y;
    float const sz = m_extents.max.z - m_extents.min.z;
    // Equal largest sizes go to z, and to y over x only when y is strictly larger.
    if (sx > sy && sx > sz)
        m_nSplitAxis = 0;
    else if (sy > sx && sy > sz)
        m_nSplitAxis = 1;
    else
        m_nSplitAxis = 2;

    // Empty the ring, then deal each body to this node or a child's list
    // (singly linked through the next links, in ring order).
    T* pRing = m_pObjects;
    int nLeft = m_nObjectCount;
    m_pObjects = nullptr;
    m_nObjectCount = 0;
    T* pHeads[3] = {nullptr, nullptr, nullptr};
    T* pTails[3] = {nullptr, nullptr, nullptr};
    // The saved count ends the loop, because the ring is taken apart on the way and never leads
    // back to its start. The next link is read before it is cleared.
    for (pObject = pRing; nLeft > 0; --nLeft) {
        T* pNext = pObject->m_pTreeNext;
        pObject->m_pTreePrev = pObject->m_pTreeNext = nullptr;
        int const nChild = WhichChild(pObject->m_box);
        if (nChild < 0) {
            InsertObject(pObject);
        } else {
            if (pTails[nChild])
                pTails[nChild]->m_pTreeNext = pObject;
            else
                pHeads[nChild] = pObject;
            pTails[nChild] = pObject;
        }
        pObject = pNext;
    }
    // Objects that stay in this node are not counted. If the rest all fall into one list, they
    // stay as well, though the node remains split and later additions may still open a child.
    int const nLists = (pHeads[0] ? 1 : 0) + (pHeads[1] ? 1 : 0) + (pHeads[2] ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        if (!pHeads[i])
            continue;
        // A split that would send every body one way gains nothing: they stay.
        eDynamicAABBTreeNode* pTo = nLists == 1 ? this : GetOrAllocChild(i, pAllocator);
        for (pObject = pHeads[i]; pObject;) {
            T* pNext = pObject == pTails[i] ? nullptr : pObject->m_pTreeNext;
            pObject->m_pTreeNext = nullptr;
            pTo->InsertObject(pObject);
            pObject = pNext;
        }
    }
    // InsertObject does not grow extents, so the children are rebuilt here. This node's own
    // extents stay right, as its subtree holds the same objects as before.
    for (eDynamicAABBTreeNode* pChild : m_pChildren)
        if (pChild)
            pChild->UpdateExtents();
}

template <class T>
void eDynamicAABBTreeNode<T>::UnsplitNode()
{
    // Only forgets the children; they must have been freed already, or their nodes would be lost
    // to the pool.
    m_pChildren[0] = m_pChildren[1] = m_pChildren[2] = nullptr;
    m_bSplit = false;
}

template <class T>
int eDynamicAABBTreeNode<T>::ChildCount() const
{
    return (m_pChildren[0] ? 1 : 0) + (m_pChildren[1] ? 1 : 0) + (m_pChildren[2] ? 1 : 0);
}

template <class T>
void eDynamicAABBTreeNode<T>::CheckEmpty(Allocator* pAllocator)
{
    int const nChildren = ChildCount();
    if (m_nObjectCount == 0 && nChildren == 0) {
        // The parent frees this node and then checks itself, so a chain of emptied nodes collapses
        // upward. The root stays allocated and only loses its split.
        if (m_pParent)
            m_pParent->RemoveChild(this, pAllocator, true);
        else
            UnsplitNode();
        return;
    }
    // The root is exempt because it has no parent to take its objects.
    if (nChildren != 1 || !m_pParent)
        return;
    // A node with one child is only a detour: its bodies go up to the
    // parent and the child takes its place.
    eDynamicAABBTreeNode* pParent = m_pParent;
    while (m_pObjects) {
        T* pObject = m_pObjects;
        Unlink(pObject);
        pParent->InsertObject(pObject);
    }
    pParent->ShrinkExtents();
    eDynamicAABBTreeNode* pChild = m_pChildren[0] ? m_pChildren[0] : m_pChildren[1] ? m_pChildren[1] : m_pChildren[2];
    // The child takes over this node's slot whatever its own index was, so it stays on the same
    // side of the parent's split plane.
    pChild->m_pParent = pParent;
    for (eDynamicAABBTreeNode*& pSlot : pParent->m_pChildren)
        if (pSlot == this)
            pSlot = pChild;
    // Freed last: resetting the node clears the links read above.
    pAllocator->FreeNode(this);
}

template <class T>
void eDynamicAABBTreeNode<T>::RemoveChild(eDynamicAABBTreeNode* pChild, Allocator* pAllocator, bool bCheck)
{
    for (eDynamicAABBTreeNode*& pSlot : m_pChildren) {
        // The null test keeps a null argument from matching empty slots and being handed to
        // FreeNode.
        if (pSlot == pChild && pChild) {
            pAllocator->FreeNode(pChild);
            pSlot = nullptr;
        }
    }
    // With its last child gone the node stops splitting, so new objects stay here until it is
    // split again.
    if (ChildCount() == 0)
        UnsplitNode();
    if (bCheck)
        CheckEmpty(pAllocator);
}

template <class T>
void eDynamicAABBTreeNode<T>::GetExtents(mBox* pBox)
{
    if (!m_bExtentsValid)
        UpdateExtents();
    *pBox = m_extents;
}

template <class T>
void eDynamicAABBTreeNode<T>::UpdateExtents()
{
    // Rebuilt from nothing, since a box that is only extended could never shrink. Children with
    // valid extents are used as they are, which limits the work to the invalid branches. An empty
    // subtree ends up valid with an inverted box.
    m_extents = EmptyBox();
    if (T* pObject = m_pObjects) {
        do {
            m_extents.Extend(BoxOf(pObject));
            pObject = pObject->m_pTreeNext;
        } while (pObject != m_pObjects);
    }
    for (eDynamicAABBTreeNode* pChild : m_pChildren) {
        if (!pChild)
            continue;
        if (!pChild->m_bExtentsValid)
            pChild->UpdateExtents();
        m_extents.Extend(pChild->m_extents);
    }
    m_bExtentsValid = true;
}

template <class T>
void eDynamicAABBTreeNode<T>::GrowExtents(mBox const& box)
{
    // Invalid nodes are skipped because their stored box is discarded by the next rebuild anyway.
    for (eDynamicAABBTreeNode* pNode = this; pNode; pNode = pNode->m_pParent)
        if (pNode->m_bExtentsValid)
            pNode->m_extents.Extend(box);
}

template <class T>
void eDynamicAABBTreeNode<T>::ShrinkExtents(mBox const& box)
{
    for (eDynamicAABBTreeNode* pNode = this; pNode; pNode = pNode->m_pParent) {
        for (int i = 0; i < 3; ++i) {
            // An object on the border may be what holds it there, so touching one side is enough.
            // For extents from 0 to 10 on each axis, a box with a minimum of 0 on x marks the
            // node, while one from 1 to 3 on each axis does not.
            if (box.min[i] <= pNode->m_extents.min[i] || box.max[i] >= pNode->m_extents.max[i]) {
                pNode->m_bExtentsValid = false;
                break;
            }
        }
    }
}

template <class T>
void eDynamicAABBTreeNode<T>::ShrinkExtents()
{
    // Climbs to the root because each ancestor's extents include this node's.
    for (eDynamicAABBTreeNode* pNode = this; pNode; pNode = pNode->m_pParent)
        pNode->m_bExtentsValid = false;
}

template <class T>
eDynamicAABBTreeAllocator<T>::eDynamicAABBTreeAllocator(int nNodes)
{
    // If no storage can be had the free list stays empty, and AllocNode returns null from the
    // start.
    if (nNodes <= 0 || !m_nodes.SetSize(nNodes, Node()))
        return;
    // Nodes are handed out by address from this array, so it must not be resized afterwards.
    // FreeNode pushes to the front, so the last node is the first one given out.
    for (int i = 0; i < nNodes; ++i)
        FreeNode(&m_nodes[i]);
}

template <class T>
eDynamicAABBTreeNode<T>* eDynamicAABBTreeAllocator<T>::AllocNode(Node* pParent)
{
    Node* pNode = m_pFreeList;
    // An empty pool is an expected case: LocateBestNode then keeps objects in the node it has
    // reached.
    if (!pNode)
        return nullptr;
    m_pFreeList = pNode->m_pNextFree;
    pNode->m_pNextFree = nullptr;
    pNode->m_pParent = pParent;
    pNode->m_pChildren[0] = pNode->m_pChildren[1] = pNode->m_pChildren[2] = nullptr;
    pNode->m_bSplit = false;
    pNode->m_bExtentsValid = false;
    --m_nFreeCount;
    return pNode;
}

template <class T>
void eDynamicAABBTreeAllocator<T>::FreeNode(Node* pNode)
{
    // Reset clears the free link, so it has to run before the node is pushed. A node must be freed
    // only once, or the free list would loop back on itself.
    pNode->Reset();
    pNode->m_pNextFree = m_pFreeList;
    m_pFreeList = pNode;
    ++m_nFreeCount;
}

template <class T>
bool eDynamicAABBTree<T>::AddObject(T* pObject, bool bPlace)
{
    // The root is allocated on the first use; failing to get it is the only case that returns
    // false.
    if (!m_pRoot) {
        m_pRoot = m_pAllocator->AllocNode(nullptr);
        if (!m_pRoot)
            return false;
    }
    // Without placing, the object is only linked to the root and the root's extents are not grown.
    if (bPlace)
        m_pRoot->AddObject(pObject, m_pAllocator);
    else
        m_pRoot->InsertObject(pObject);
    return true;
}

template <class T>
void eDynamicAABBTree<T>::RemoveObject(T* pObject, bool bCheck)
{
    // An object without a node is in no tree, so removing it does nothing.
    if (Node* pNode = pObject->m_pTreeNode)
        pNode->RemoveObject(pObject, m_pAllocator, bCheck);
}

template <class T>
void eDynamicAABBTree<T>::MoveToRoot(Node* pNode)
{
    VisitChildrenFirst(pNode, [this](Node* pVisited) {
        if (pVisited == m_pRoot)
            return;
        // Removal is unchecked so that no node is freed while the walk is under way. The emptied
        // nodes stay until RemoveAllChildren takes them.
        while (T* pObject = pVisited->GetFirstObject()) {
            pVisited->RemoveObject(pObject, m_pAllocator, false);
            m_pRoot->InsertObject(pObject);
        }
    });
}

template <class T>
void eDynamicAABBTree<T>::RemoveAllChildren(Node* pNode)
{
    // Objects must have been moved out first, as freeing a node does not reset their links.
    // Children go before their parents, so each parent is still there to release its child; the
    // unchecked removal keeps a parent from being collapsed before its own visit.
    VisitChildrenFirst(pNode, [this](Node* pVisited) {
        if (pVisited == m_pRoot)
            pVisited->UnsplitNode();
        else
            pVisited->GetParent()->RemoveChild(pVisited, m_pAllocator, false);
    });
}

// The templates' members are defined in this source file, so another object type needs its own
// instantiations here to link.
template class eDynamicAABBTreeNode<eRigidBodyState>;
template class eDynamicAABBTreeAllocator<eRigidBodyState>;
template class eDynamicAABBTree<eRigidBodyState>;
