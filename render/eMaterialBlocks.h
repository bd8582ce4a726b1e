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
// The coloured geometry material: the model, heightmap, trail, particle and
// weather-effect bases each add colours to the geometry material, in the
// same version-1 block that holds the eGeomMtl block, then the colours (u32
// each, 0xAARRGGBB): one material colour, and for models the ambient colour
// after it.
#include "core/cFile.h"
#include "core/cHandle.h"
#include "core/cReadBlock.h"
#include "platform/eColor.h"
#include "render/eGeomMtl.h"
#include "render/eNestedBlock.h"
#include "render/eTexture.h"

#include <cstdint>
#include <optional>

class cMemPool;

// The version of the coloured geometry material's block.
inline constexpr unsigned int eColouredGeomMtlVersion = 1;

// Steps over the platform block when the class block has bytes left after
// the position, with pPool's block bookkeeping suspended meanwhile; the
// block is skipped whole whatever its version. Returns that version, or
// nothing when there is no platform block or its header fails to read.
std::optional<unsigned int> eSkipMaterialPlatformBlock(cFile& file, cReadBlock const& block, cMemPool* pPool);

// The first nCount texture handles of material, in slot order.
void eWriteTextureHandles(cWriteBlock& block, eMaterial const& material, int nCount);
// Reads them back, each into an emptied handle (a handle reads only into an
// empty one).
void eReadTextureHandles(cReadBlock& block, cMemPool* pPool, eMaterial& material, int nCount);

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
        eWriteTextureHandles(block, material, 1);
        writeMore(block);
    });
}

// The same with nothing after the texture handle.
template <class Parent>
void eWriteTexturedMaterial(cFile& file, unsigned int nVersion, Parent const& material)
{
    eWriteTexturedMaterial<Parent>(file, nVersion, material, [](cWriteBlock&) {});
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
            eReadTextureHandles(block, pPool, material, 1);
            return readMore(block);
        });
}

// The same with nothing after the texture handle.
template <class Parent>
bool eReadTexturedMaterial(cFile& file, cMemPool* pPool, unsigned int nVersion, Parent& material)
{
    return eReadTexturedMaterial<Parent>(file, pPool, nVersion, material, [](cReadBlock&) { return true; });
}

// The coloured geometry material's block (see above), the colours in the
// order given.
template <class... Colours>
void eWriteColouredGeomMtl(cFile& file, eGeomMtl const& material, Colours const&... colours)
{
    eWriteNestedBlock(file, eColouredGeomMtlVersion, [&](cWriteBlock& block) {
        material.eGeomMtl::Write(file);
        (block.Write(colours.GetValue()), ...);
    });
}

// False, at the block's end, for a version other than 1, a failing
// geometry material block or colours the block cannot hold; the colours
// are then as they were.
template <class... Colours>
bool eReadColouredGeomMtl(cFile& file, cMemPool* pPool, eGeomMtl& material, Colours&... rColours)
{
    return eReadNestedBlock(file, eColouredGeomMtlVersion, [&](cReadBlock& block) {
        if (!material.eGeomMtl::Read(file, pPool))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        uint32_t values[sizeof...(Colours)] = {};
        for (uint32_t& nValue : values)
            block.Read(nValue);
        if (file.GetFailureCount() != nFailures)
            return false;
        uint32_t const* pValue = values;
        ((rColours = eColor(*pValue++)), ...);
        return true;
    });
}
