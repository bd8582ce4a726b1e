#pragma once
// Block pieces that several material families share.
//
// The platform block: the data files that are loaded carry an empty nested
// block at the end of a concrete material's class block, which the console
// reads as its platform data. Nothing here keeps it, and Write emits none; a
// reader opens it only when the class block has bytes left after its fields,
// since a nested block opened at the very end of its holder fails the file.
// So a block written here reads back, and a loaded one reads too.
//
// The coloured geometry material: the trail, particle and weather-effect
// bases each add a material colour to the geometry material, in the same
// version-1 block that holds the eGeomMtl block, then the colour (u32,
// 0xAARRGGBB).
#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cReadBlock.h"
#include "platform/eColor.h"
#include "render/eNestedBlock.h"
#include "render/eTexture.h"

#include <cstdint>

class cMemPool;
class eGeomMtl;

// Steps over the platform block when the class block has bytes left after
// the position, with pPool's block bookkeeping suspended meanwhile; the
// block is skipped whole whatever its version.
void eSkipMaterialPlatformBlock(cFile& file, cReadBlock const& block, cMemPool* pPool);

// Reads a concrete material's block of exactly nVersion: readParent() reads
// the parent's block, readFields(block) the fields after it, then the
// platform block is stepped over. False, at the block's end, for another
// version or when anything inside fails (either reader returning false or
// the file failing meanwhile).
template <class Parent, class Fields>
bool eReadMaterialBlock(cFile& file, cMemPool* pPool, unsigned int nVersion, Parent&& readParent, Fields&& readFields)
{
    return eReadNestedBlock(file, nVersion, [&](cReadBlock& block) {
        if (!readParent())
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        if (!readFields(block) || file.GetFailureCount() != nFailures)
            return false;
        eSkipMaterialPlatformBlock(file, block, pPool);
        return file.GetFailureCount() == nFailures;
    });
}

// Writes a concrete material's block of nVersion: the parent's block
// (Parent::Write, not the class's own), the first texture handle, then what
// writeMore(block) writes.
template <class Parent, class More>
void eWriteTexturedMaterial(cFile& file, unsigned int nVersion, Parent const& material, More&& writeMore)
{
    eWriteNestedBlock(file, nVersion, [&](cWriteBlock& block) {
        material.Parent::Write(file);
        material.m_textures[0].Write(block);
        writeMore(block);
    });
}

// Reads what eWriteTexturedMaterial wrote, as eReadMaterialBlock does: the
// parent's block, the first texture handle (into an empty handle), then
// readMore(block), then the platform block.
template <class Parent, class More>
bool eReadTexturedMaterial(cFile& file, cMemPool* pPool, unsigned int nVersion, Parent& material, More&& readMore)
{
    return eReadMaterialBlock(
        file, pPool, nVersion, [&] { return material.Parent::Read(file, pPool); },
        [&](cReadBlock& block) {
            material.m_textures[0] = cHandleT<eTexture>();
            material.m_textures[0].Read(block, pPool);
            return readMore(block);
        });
}

// The coloured geometry material's block (see above).
void eWriteColouredGeomMtl(cFile& file, eGeomMtl const& material, eColor colour);
// False, at the block's end, for a version other than 1 or a failing
// geometry material block; the colour is then as it was.
bool eReadColouredGeomMtl(cFile& file, cMemPool* pPool, eGeomMtl& material, eColor& rColour);
