#pragma once
// An ordered set of owning pointers: destroying the set deletes every object
// its values point at and frees every node. The debug drawing helpers are
// registered in one, with nodes from the platform heap
// (cRedBlackTreeAllocator).
#include "core/cRedBlackTree.h"

template <class T, class TAllocator, class TKey, class TCompare>
class cSet : public cRedBlackTree<T, TAllocator, TKey, TCompare> {
public:
    // Deletes each pointed-to object through its virtual destructor and
    // gives each node back to the allocator, children before their parent.
    ~cSet();

private:
    using Node = cRedBlackTreeNode<T>;
    // The first node of pNode's subtree in children-first order: its deepest
    // node reached by going left wherever possible.
    static Node* FirstChildrenFirst(Node* pNode);
};

template <class T, class A, class K, class C>
cSet<T, A, K, C>::~cSet()
{
    Node* pNode = this->m_pRoot ? FirstChildrenFirst(this->m_pRoot) : nullptr;
    while (pNode) {
        // Find the successor before the node goes: a left child is followed by
        // its parent's right subtree, anything else by its parent.
        Node* pParent = pNode->GetParent();
        Node* pNext = pParent;
        if (pParent && pParent->m_pLeft == pNode && pParent->m_pRight)
            pNext = FirstChildrenFirst(pParent->m_pRight);
        delete pNode->m_value;
        this->m_allocator.Free(pNode);
        pNode = pNext;
    }
    this->m_pRoot = nullptr;
    this->m_nCount = 0;
}

template <class T, class A, class K, class C>
cRedBlackTreeNode<T>* cSet<T, A, K, C>::FirstChildrenFirst(Node* pNode)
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
