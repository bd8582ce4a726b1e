#pragma once
// An ordered set of values in a red-black tree. The XML documents intern
// their names in one, the collision polytope expansion keeps its edges and
// vertices in them and the broadphase its pairs. A node leaves the tree by
// Remove or RemoveAll, which give it back to the allocator; a tree that is
// never emptied leaves its nodes to their storage (a pool until its reset, a
// fixed block), and a cSet frees its own when it is destroyed.
//
// Node storage comes from the tree's allocator, its second template
// parameter. An allocator has
//   void* Allocate(unsigned int nSize)  storage for one node of nSize bytes, or null;
//   void Free(void* pNode)              takes back storage that Allocate gave.
#include "core/cAssert.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

// The order of the trees: -1 when a < b, 1 when b < a, 0 when neither (the
// tree treats that as equal), by the key type's less-than operator.
struct cRedBlackTreeCompare {
    template <class TKey>
    static int Compare(TKey const& a, TKey const& b)
    {
        if (a < b)
            return -1;
        return b < a ? 1 : 0;
    }
};

// One node: the value, then the parent link with the colour in bit 0 (1
// black, 0 red), then the children. Keeping the colour in the link makes a
// node its value plus three pointers.
template <class T>
struct cRedBlackTreeNode {
    T m_value;
    uintptr_t m_nParentColour;
    cRedBlackTreeNode* m_pLeft;
    cRedBlackTreeNode* m_pRight;

    // The parent node, null at the root.
    cRedBlackTreeNode* GetParent() const
    {
        return reinterpret_cast<cRedBlackTreeNode*>(m_nParentColour & ~uintptr_t(1));
    }
    cRedBlackTreeNode* GetLeftChild() const { return m_pLeft; }
    cRedBlackTreeNode* GetRightChild() const { return m_pRight; }

    // Point the parent link at pParent (null makes this the root), keeping the colour.
    void SetParent(cRedBlackTreeNode* pParent)
    {
        m_nParentColour = reinterpret_cast<uintptr_t>(pParent) | (m_nParentColour & 1);
    }
    // Make pChild (may be null) the left child and point its parent link here.
    void SetLeftChild(cRedBlackTreeNode* pChild)
    {
        m_pLeft = pChild;
        if (pChild)
            pChild->SetParent(this);
    }
    // Make pChild (may be null) the right child and point its parent link here.
    void SetRightChild(cRedBlackTreeNode* pChild)
    {
        m_pRight = pChild;
        if (pChild)
            pChild->SetParent(this);
    }

    bool IsRoot() const { return GetParent() == nullptr; }
    bool IsLeftChild() const { return !IsRoot() && GetParent()->m_pLeft == this; }
    bool IsRightChild() const { return !IsRoot() && GetParent()->m_pRight == this; }
    bool IsRed() const { return (m_nParentColour & 1) == 0; }
    void SetRed() { m_nParentColour &= ~uintptr_t(1); }
    void SetBlack() { m_nParentColour |= 1; }
};

// Takes each node from the MEM2 platform heap and gives it back there: for
// trees that live as long as the program, outside any pool.
class cRedBlackTreeAllocator {
public:
    // Storage for one node of nSize bytes, aligned for any type, or null.
    void* Allocate(unsigned int nSize);
    // Returns a node to the platform heap.
    void Free(void* pNode);
};

// Hands out nodes from a block of slots given to it, never touching the heap:
// the slots in order first, then the nodes given back, last given back first.
template <class TNode>
class cFixedSizeAllocatorBase {
public:
    // An allocator without a block: every request gives null.
    cFixedSizeAllocatorBase() : m_pNodes(nullptr), m_pFreeList(nullptr), m_nCapacity(0), m_nUsed(0), m_nLive(0) {}
    cFixedSizeAllocatorBase(cFixedSizeAllocatorBase const&) = delete;
    cFixedSizeAllocatorBase& operator=(cFixedSizeAllocatorBase const&) = delete;

    // Gives the allocator nCapacity unused node slots at pNodes, which the
    // caller keeps alive for as long as the nodes are used.
    void SetBlock(TNode* pNodes, int nCapacity)
    {
        m_pNodes = pNodes;
        m_pFreeList = nullptr;
        m_nCapacity = nCapacity;
        m_nUsed = 0;
        m_nLive = 0;
    }

    // Storage for one node, or null when the block is used up and nothing was given back.
    void* Allocate(unsigned int nSize)
    {
        cAssert(nSize <= sizeof(TNode));
        TNode* pNode = nullptr;
        if (m_nUsed < m_nCapacity) {
            pNode = m_pNodes + m_nUsed;
            ++m_nUsed;
        } else if (m_pFreeList) {
            pNode = m_pFreeList;
            m_pFreeList = NextFree(pNode);
        } else {
            return nullptr;
        }
        ++m_nLive;
        return pNode;
    }

    // Takes back a node that Allocate gave, for reuse.
    void Free(void* pNode)
    {
        cAssert(m_nLive > 0);
        // A node given back is linked to the next through its first word.
        std::memcpy(pNode, &m_pFreeList, sizeof(m_pFreeList));
        m_pFreeList = static_cast<TNode*>(pNode);
        --m_nLive;
    }

private:
    // The link a free node holds in its first word (see Free).
    static TNode* NextFree(void const* pNode)
    {
        TNode* pNext;
        std::memcpy(&pNext, pNode, sizeof(pNext));
        return pNext;
    }

    TNode* m_pNodes;
    TNode* m_pFreeList;
    int m_nCapacity;
    int m_nUsed;
    int m_nLive;
};

// The fixed-size allocator with a block of N slots of its own.
template <class TNode, int N>
class cFixedSizeAllocator : public cFixedSizeAllocatorBase<TNode> {
public:
    cFixedSizeAllocator() { this->SetBlock(reinterpret_cast<TNode*>(m_block), N); }

private:
    alignas(TNode) unsigned char m_block[N * sizeof(TNode)];
};

template <class T, class TAllocator, class TKey, class TCompare>
class cRedBlackTree {
public:
    using Node = cRedBlackTreeNode<T>;

    // A handle on one stored value; null is the end.
    class cIterator {
    public:
        cIterator(Node* pNode) : m_pNode(pNode) {}
        // The stored value.
        T& operator*() const
        {
            cAssert(m_pNode != nullptr);
            return m_pNode->m_value;
        }

    private:
        Node* m_pNode;
    };

    // A read-only handle on one stored value; null is the end.
    class cConstIterator {
    public:
        cConstIterator(Node const* pNode) : m_pNode(pNode) {}
        // True when it points at a node.
        bool IsValid() const { return m_pNode != nullptr; }

    private:
        Node const* m_pNode;
    };

    // An empty tree.
    cRedBlackTree() : m_pRoot(nullptr), m_nCount(0) {}
    // Two trees never share nodes.
    cRedBlackTree(cRedBlackTree const&) = delete;
    cRedBlackTree& operator=(cRedBlackTree const&) = delete;

    // Adds a copy of value and returns its node. When an equal value is
    // stored: bReplace copies value over it and returns its node, else
    // bReturnExisting returns its node unchanged, else the result is null.
    // Null also when no node can be allocated; the tree then stays as it was.
    Node* Insert(const T& value, bool bReplace, bool bReturnExisting);

    // Insert's walk and linking without the rebalancing; *pbAdded tells
    // whether a node was added.
    Node* InsertNode(const T& value, bool bReplace, bool bReturnExisting, bool* pbAdded);

    // Insert with neither flag: the new node, or null when an equal value is stored.
    Node* Add(const T& value);

    // The node holding a value equal to value, or null.
    Node* Find(const T& value);

    // Rotates pNode down to the left: its right child takes its place.
    void RotateLeft(Node* pNode);

    // Rotates pNode down to the right: its left child takes its place.
    void RotateRight(Node* pNode);

    // A red, unlinked node from the allocator holding a copy of value, or null.
    Node* NewNode(const T& value);

    // Unlinks pNode (a node of this tree), rebalances and gives the node back
    // to the allocator. Nodes other than pNode stay where they are in memory,
    // so pointers to their values remain good.
    void Remove(Node* pNode);

    // Empties the tree: calls onValue(value) for each stored value, children
    // before their parent, then gives that node back to the allocator.
    template <class OnValue>
    void RemoveAll(OnValue onValue);
    // Empties the tree, giving every node back to the allocator.
    void RemoveAll()
    {
        RemoveAll([](T&) {});
    }

    Node* GetRoot() const { return m_pRoot; }
    int GetCount() const { return m_nCount; }
    // The node allocator, for giving it its storage.
    TAllocator& GetAllocator() { return m_allocator; }

#if ENGINE_DEBUG
    // Walks the whole tree: true when the links agree, the values are in
    // strictly increasing order, the count is right, the root is black, no
    // red node has a red child and every path holds as many black nodes.
    bool Validate() const;
#endif

protected:
    Node* m_pRoot;
    int m_nCount;
    TAllocator m_allocator;

private:
    static int Compare(const T& a, const T& b) { return TCompare::template Compare<TKey>(a, b); }
    void Rebalance(Node* pNode);
    // Puts pNew (may be null) where pOld hangs: under pOld's parent or as the root.
    void Replace(Node* pOld, Node* pNew);
    // Restores the black heights after a black node left from under pParent,
    // pNode (may be null) now standing in its place.
    void RebalanceAfterRemove(Node* pNode, Node* pParent);
    // The first node of pNode's subtree in children-first order: its deepest
    // node reached by going left wherever possible.
    static Node* FirstChildrenFirst(Node* pNode);
#if ENGINE_DEBUG
    int ValidateSubtree(Node const* pNode, int* pnVisited, Node const** ppPrevious) const;
#endif
};

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::Insert(const T& value, bool bReplace, bool bReturnExisting)
{
    bool bAdded;
    Node* pNode = InsertNode(value, bReplace, bReturnExisting, &bAdded);
    if (bAdded)
        Rebalance(pNode);
    return pNode;
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::InsertNode(const T& value, bool bReplace, bool bReturnExisting,
                                                            bool* pbAdded)
{
    *pbAdded = false;
    if (!m_pRoot) {
        Node* pNew = NewNode(value);
        if (!pNew)
            return nullptr;
        m_pRoot = pNew;
        m_nCount = 1;
        *pbAdded = true;
        return pNew;
    }
    Node* pNode = m_pRoot;
    for (;;) {
        int const k = Compare(value, pNode->m_value);
        if (k == 0) {
            if (bReplace) {
                pNode->m_value = value;
                return pNode;
            }
            return bReturnExisting ? pNode : nullptr;
        }
        Node* pChild = k < 0 ? pNode->m_pLeft : pNode->m_pRight;
        if (pChild) {
            pNode = pChild;
            continue;
        }
        // The count grows only with a node, so a failed allocation leaves the tree as it was.
        Node* pNew = NewNode(value);
        if (!pNew)
            return nullptr;
        if (k < 0)
            pNode->SetLeftChild(pNew);
        else
            pNode->SetRightChild(pNew);
        ++m_nCount;
        *pbAdded = true;
        return pNew;
    }
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::Add(const T& value)
{
    return Insert(value, false, false);
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::Find(const T& value)
{
    Node* pNode = m_pRoot;
    while (pNode) {
        int const k = Compare(value, pNode->m_value);
        if (k == 0)
            return pNode;
        pNode = k < 0 ? pNode->m_pLeft : pNode->m_pRight;
    }
    return nullptr;
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::RotateLeft(Node* pNode)
{
    Node* pPivot = pNode->m_pRight;
    cAssert(pPivot != nullptr);
    pNode->SetRightChild(pPivot->m_pLeft);
    Node* pParent = pNode->GetParent();
    if (!pParent) {
        m_pRoot = pPivot;
        pPivot->SetParent(nullptr);
    } else if (pParent->m_pLeft == pNode) {
        pParent->SetLeftChild(pPivot);
    } else {
        pParent->SetRightChild(pPivot);
    }
    pPivot->SetLeftChild(pNode);
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::RotateRight(Node* pNode)
{
    Node* pPivot = pNode->m_pLeft;
    cAssert(pPivot != nullptr);
    pNode->SetLeftChild(pPivot->m_pRight);
    Node* pParent = pNode->GetParent();
    if (!pParent) {
        m_pRoot = pPivot;
        pPivot->SetParent(nullptr);
    } else if (pParent->m_pLeft == pNode) {
        pParent->SetLeftChild(pPivot);
    } else {
        pParent->SetRightChild(pPivot);
    }
    pPivot->SetRightChild(pNode);
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::NewNode(const T& value)
{
    void* pMemory = m_allocator.Allocate(sizeof(Node));
    if (!pMemory)
        return nullptr;
    // The colour lives in bit 0 of the parent link, so nodes must be at least
    // 2-aligned; a node holds a pointer-sized word and wants that alignment.
    cAssert(reinterpret_cast<uintptr_t>(pMemory) % alignof(Node) == 0);
    return new (pMemory) Node{value, 0, nullptr, nullptr};
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::Rebalance(Node* pNode)
{
    // The new node is red; restore "no red node has a red child" upward.
    while (!pNode->IsRoot() && pNode->GetParent()->IsRed()) {
        Node* pParent = pNode->GetParent();
        // A red node is never the root, so the grandparent exists.
        Node* pGrand = pParent->GetParent();
        cAssert(pGrand != nullptr);
        bool const bParentLeft = pGrand->m_pLeft == pParent;
        Node* pUncle = bParentLeft ? pGrand->m_pRight : pGrand->m_pLeft;
        if (pUncle && pUncle->IsRed()) {
            pParent->SetBlack();
            pUncle->SetBlack();
            pGrand->SetRed();
            pNode = pGrand;
            continue;
        }
        if (bParentLeft) {
            if (pParent->m_pRight == pNode) {
                RotateLeft(pParent);
                pNode = pParent;
                pParent = pNode->GetParent();
            }
            pParent->SetBlack();
            pGrand->SetRed();
            RotateRight(pGrand);
        } else {
            if (pParent->m_pLeft == pNode) {
                RotateRight(pParent);
                pNode = pParent;
                pParent = pNode->GetParent();
            }
            pParent->SetBlack();
            pGrand->SetRed();
            RotateLeft(pGrand);
        }
    }
    m_pRoot->SetBlack();
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::Replace(Node* pOld, Node* pNew)
{
    Node* pParent = pOld->GetParent();
    if (!pParent) {
        m_pRoot = pNew;
        if (pNew)
            pNew->SetParent(nullptr);
    } else if (pParent->m_pLeft == pOld) {
        pParent->SetLeftChild(pNew);
    } else {
        pParent->SetRightChild(pNew);
    }
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::Remove(Node* pNode)
{
    cAssert(pNode != nullptr && m_nCount > 0);
    // The node that leaves its place: pNode itself when it has at most one
    // child, else its successor, which then takes pNode's place and colour.
    Node* pGone = pNode;
    if (pNode->m_pLeft && pNode->m_pRight) {
        pGone = pNode->m_pRight;
        while (pGone->m_pLeft)
            pGone = pGone->m_pLeft;
    }
    bool const bGoneBlack = !pGone->IsRed();
    Node* pChild = pGone->m_pLeft ? pGone->m_pLeft : pGone->m_pRight;
    Node* pChildParent = pGone->GetParent();
    Replace(pGone, pChild);
    if (pGone != pNode) {
        if (pChildParent == pNode)
            pChildParent = pGone;
        pGone->SetLeftChild(pNode->m_pLeft);
        pGone->SetRightChild(pNode->m_pRight);
        Replace(pNode, pGone);
        if (pNode->IsRed())
            pGone->SetRed();
        else
            pGone->SetBlack();
    }
    --m_nCount;
    if (bGoneBlack)
        RebalanceAfterRemove(pChild, pChildParent);
    pNode->m_value.~T();
    m_allocator.Free(pNode);
}

template <class T, class A, class K, class C>
void cRedBlackTree<T, A, K, C>::RebalanceAfterRemove(Node* pNode, Node* pParent)
{
    auto isBlack = [](Node const* p) { return !p || !p->IsRed(); };
    // The paths through pNode hold one black node too few. The sibling's
    // side held at least one black node more than pNode's, so it exists.
    while (pNode != m_pRoot && isBlack(pNode)) {
        bool const bLeft = pParent->m_pLeft == pNode;
        Node* pSibling = bLeft ? pParent->m_pRight : pParent->m_pLeft;
        cAssert(pSibling != nullptr);
        if (pSibling->IsRed()) {
            pSibling->SetBlack();
            pParent->SetRed();
            bLeft ? RotateLeft(pParent) : RotateRight(pParent);
            pSibling = bLeft ? pParent->m_pRight : pParent->m_pLeft;
        }
        Node* pNear = bLeft ? pSibling->m_pLeft : pSibling->m_pRight;
        Node* pFar = bLeft ? pSibling->m_pRight : pSibling->m_pLeft;
        if (isBlack(pNear) && isBlack(pFar)) {
            // Take one black off the sibling's side too and move the lack up.
            pSibling->SetRed();
            pNode = pParent;
            pParent = pNode->GetParent();
            continue;
        }
        if (isBlack(pFar)) {
            pNear->SetBlack();
            pSibling->SetRed();
            bLeft ? RotateRight(pSibling) : RotateLeft(pSibling);
            pSibling = bLeft ? pParent->m_pRight : pParent->m_pLeft;
            pFar = bLeft ? pSibling->m_pRight : pSibling->m_pLeft;
        }
        if (pParent->IsRed())
            pSibling->SetRed();
        else
            pSibling->SetBlack();
        pParent->SetBlack();
        pFar->SetBlack();
        bLeft ? RotateLeft(pParent) : RotateRight(pParent);
        pNode = m_pRoot;
    }
    if (pNode)
        pNode->SetBlack();
}

template <class T, class A, class K, class C>
template <class OnValue>
void cRedBlackTree<T, A, K, C>::RemoveAll(OnValue onValue)
{
    Node* pNode = m_pRoot ? FirstChildrenFirst(m_pRoot) : nullptr;
    while (pNode) {
        // Find the successor before the node goes: a left child is followed by
        // its parent's right subtree, anything else by its parent.
        Node* pParent = pNode->GetParent();
        Node* pNext = pParent;
        if (pParent && pParent->m_pLeft == pNode && pParent->m_pRight)
            pNext = FirstChildrenFirst(pParent->m_pRight);
        onValue(pNode->m_value);
        pNode->m_value.~T();
        m_allocator.Free(pNode);
        pNode = pNext;
    }
    m_pRoot = nullptr;
    m_nCount = 0;
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cRedBlackTree<T, A, K, C>::FirstChildrenFirst(Node* pNode)
{
    for (;;) {
        if (pNode->m_pLeft)
            pNode = pNode->m_pLeft;
        else if (pNode->m_pRight)
            pNode = pNode->m_pRight;
        else
            return pNode;
    }
}

#if ENGINE_DEBUG
template <class T, class A, class K, class C>
bool cRedBlackTree<T, A, K, C>::Validate() const
{
    if (!m_pRoot)
        return m_nCount == 0;
    if (!m_pRoot->IsRoot() || m_pRoot->IsRed())
        return false;
    int nVisited = 0;
    Node const* pPrevious = nullptr;
    return ValidateSubtree(m_pRoot, &nVisited, &pPrevious) > 0 && nVisited == m_nCount;
}

// The black height of the subtree at pNode (the null leaves count as black),
// or -1 when something is wrong in it. The walk is in order, so *ppPrevious
// is the node before pNode's subtree; *pnVisited stops it once it has seen
// more nodes than the tree counts, which also ends a walk round a cycle.
template <class T, class A, class K, class C>
int cRedBlackTree<T, A, K, C>::ValidateSubtree(Node const* pNode, int* pnVisited, Node const** ppPrevious) const
{
    if (!pNode)
        return 1;
    if (++*pnVisited > m_nCount)
        return -1;
    for (Node const* pChild : {pNode->m_pLeft, pNode->m_pRight}) {
        if (!pChild)
            continue;
        if (pChild->GetParent() != pNode || (pNode->IsRed() && pChild->IsRed()))
            return -1;
    }
    int const nLeft = ValidateSubtree(pNode->m_pLeft, pnVisited, ppPrevious);
    if (nLeft < 0)
        return -1;
    if (*ppPrevious && Compare((*ppPrevious)->m_value, pNode->m_value) >= 0)
        return -1;
    *ppPrevious = pNode;
    if (ValidateSubtree(pNode->m_pRight, pnVisited, ppPrevious) != nLeft)
        return -1;
    return nLeft + (pNode->IsRed() ? 0 : 1);
}
#endif
