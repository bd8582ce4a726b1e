#pragma once
// What the targets that read one object as a typed member share: the read
// from a block holding one polymorphic member, and the checks every such
// object then gets (the walk, a copy, the bytes read back).
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "fuzz/support/FuzzSupport.h"

// Reads one polymorphic member of class T (or derived) from the next block,
// of exactly nVersion (another version is skipped): the object made in
// pool, or null; rbRead is what the member's read answered.
template <class T>
T* FuzzReadTypedMember(cFile& file, cMemPool& pool, unsigned int nVersion, bool& rbRead)
{
    T* pObject = nullptr;
    rbRead = false;
    cReadBlock block(file, nVersion, true);
    if (block.GetVersion() != nVersion) {
        block.Skip();
        return nullptr;
    }
    rbRead = block.ReadBaseAs(&pool, nullptr, pObject);
    return pObject;
}

// Walks the object with the mark (so that what it reaches twice ends the
// walk), checks that a copy is of its class and writes the same bytes and,
// when bRead, that what it writes reads back as the same bytes.
void FuzzCheckCopyAndReadBack(cBase& object, bool bRead, cMemPool& pool, unsigned int nWalkMark);
