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
    ~cSet()
    {
        this->RemoveAll([](T& value) { delete value; });
    }
};
