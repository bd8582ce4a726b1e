#pragma once
// The block and walk that the named sets of owned objects share (animation
// configuration sets, attack sets): version 1 (exactly 1 is read), the
// named-set block (the enumeration in an inner block of version 1), then
// the owned array; after a read the set takes its enumeration's size.
#include "core/cBaseArray.h"
#include "core/cFile.h"
#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"
#include "script/gcNamedSet.h"

inline constexpr unsigned int kOwnedNamedSetVersion = 1;

template <class T>
void gcWriteOwnedNamedSet(gcNamedSet const& set, cBaseArrayT<T*> const& items, cFile& file)
{
    eWriteNestedBlock(file, kOwnedNamedSetVersion, [&](cWriteBlock& block) {
        set.gcNamedSet::Write(file);
        items.Write(block);
    });
}

// A member of another class than T leaves its slot empty; only a refused
// block or a damaged file fails the read.
template <class T>
bool gcReadOwnedNamedSet(gcNamedSet& set, cBaseArrayT<T*>& items, cFile& file, cMemPool* pPool)
{
    bool const bRead = eReadNestedBlock(file, kOwnedNamedSetVersion, [&](cReadBlock& block) {
        if (!set.gcNamedSet::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        items.Read(block);
        return file.GetFailureCount() == nFailures;
    });
    if (bRead)
        set.Reset(pPool, false);
    return bRead;
}

template <class T>
void gcVisitOwnedNamedSet(gcNamedSet& set, cBaseArrayT<T*> const& items, unsigned int nMask, cBase* pFrom,
                          void (*pVisitor)(cBase*, cBase*, void*), void* pData, unsigned int nFlags)
{
    set.gcNamedSet::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < items.GetSize(); ++i)
        cVisitReference(nMask, &set, items[i], pVisitor, pData, nFlags);
}
