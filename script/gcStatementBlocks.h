#pragma once
// The block pattern of the concrete script classes: a block of the class's
// own version whose first field is its base class's block (the statement
// block, the value block ...), then the class's fields; and the visit of an
// owned child. For the script classes' sources only.
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "script/gcExpression.h"

// Writes a block of nVersion: the block of object's base class Base, then
// fields.
template <class Base, class F>
void gcWriteNested(Base const& object, cFile& file, unsigned int nVersion, F&& fields)
{
    cWriteBlock block(file, nVersion);
    object.Base::Write(file);
    fields(block);
}

// Reads a block of exactly nVersion whose base-class block reads, then the
// fields; otherwise skips the block: false.
template <class Base, class F>
bool gcReadNested(Base& object, cFile& file, cMemPool* pPool, unsigned int nVersion, F&& fields)
{
    return eReadNestedBlock(file, nVersion, [&](cReadBlock& block) {
        if (!object.Base::Read(file, pPool))
            return false;
        fields(block);
        return true;
    });
}

// Visits a child that is present, with pFrom as its holder.
inline void gcVisitChild(cBase* pChild, unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                         void* pData, unsigned int nFlags)
{
    if (pChild)
        pChild->VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
}

// The pool that owns an object's memory, where its children are created.
inline cMemPool* gcOwningPool(void const* pObject) { return cMemPool::GetPoolFromPtrOrFallback(pObject); }
