#pragma once
// The block shape that most classes of the engine's folders share: one
// version, the parent's block (or the fields) inside, and a read that
// refuses the whole block, moving past it, when the version differs or the
// inside fails.
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"

// Writes a block of nVersion around what write(block) writes.
template <class F>
void eWriteNestedBlock(cFile& file, unsigned int nVersion, F&& write)
{
    cWriteBlock block(file, nVersion);
    write(block);
    block.End();
}

// Reads a block of exactly nVersion whose inside read(block) reads,
// returning whether it did; false, at the block's end, otherwise.
template <class F>
bool eReadNestedBlock(cFile& file, unsigned int nVersion, F&& read)
{
    cReadBlock block(file, nVersion, true);
    if (block.GetVersion() != nVersion || !read(block)) {
        block.Skip();
        return false;
    }
    return true;
}
