/*
 * Copies, saves, loads and reference-walks the fields of a surface. Saving emits one layout, the
 * newest, while loading accepts a range of versions and lets the number decide which words are
 * present. The two must agree on fields and order, so a changed layout needs a new version number
 * and its own branch in the reader. Loading gathers the surface's own values in locals and assigns
 * them only once the whole block has been read without a failure.
 */
#include "world/eSurface.h"

#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "world/eSurfaceProperty.h"

namespace {
constexpr unsigned int kSurfaceVersion = 14;
constexpr unsigned int kOldestSurfaceVersion = 6;
} // namespace

C_TYPE_DEFINE(eSurface, cObject, .m_nTypeId = 57, .m_pDataDir = "Surfaces", .m_pFileExt = "srf", .m_nFlags = 5);

eSurface& eSurface::operator=(eSurface const& source)
{
    if (&source == this)
        return *this;
    cObject::operator=(source);
    m_collisionMask = static_cast<unsigned int>(source.m_collisionMask);
    m_nFlags = source.m_nFlags;
    m_propertyTable = source.m_propertyTable;
    m_nPropertyIndex = source.m_nPropertyIndex;
    m_fSlideGravity = source.m_fSlideGravity;
    m_fSlideMinFall = source.m_fSlideMinFall;
    m_nLegacyFlag = source.m_nLegacyFlag;
    m_fConveyorHeading = source.m_fConveyorHeading;
    m_fConveyorSpeed = source.m_fConveyorSpeed;
    m_nColor = source.m_nColor;
    return *this;
}

void eSurface::Write(cFile& file) const
{
    cWriteBlock block(file, kSurfaceVersion);
    cObject::Write(file);
    block.Write(static_cast<unsigned int>(m_collisionMask));
    // The legacy byte has no slot of its own here: FLAG_LEGACY within these flags carries it.
    block.Write(static_cast<unsigned int>(m_nFlags));
    block.Write(static_cast<unsigned int>(m_nColor));
    m_propertyTable.Write(block);
    block.Write(static_cast<unsigned int>(m_nPropertyIndex));
    block.Write(m_fSlideGravity);
    block.Write(m_fSlideMinFall);
    block.Write(m_fConveyorHeading);
    block.Write(m_fConveyorSpeed);
    block.End();
}

bool eSurface::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kSurfaceVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so the object part is not read from a block whose layout is
    // unknown.
    if (nVersion < kOldestSurfaceVersion || nVersion > kSurfaceVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Only failures counted after this point reject the block; the total itself need not be zero.
    uint32_t const nFailures = file.GetFailureCount();
    // Read over copies of the fields, so that a block that fails changes
    // none of them.
    unsigned int nMask = m_collisionMask, nFlags = m_nFlags, nColor = m_nColor, nIndex = m_nPropertyIndex;
    // The order must match the four floats in Write, since they are read as one run.
    float parameters[4] = {m_fSlideGravity, m_fSlideMinFall, m_fConveyorHeading, m_fConveyorSpeed};
    unsigned char nLegacy = m_nLegacyFlag;
    cHandleT<eSurfacePropertyTable> table = m_propertyTable;
    block.Read(nMask);
    block.Read(nFlags);
    unsigned int nDropped = 0;
    // Dropped words must still be consumed, or the following fields shift: in version 6 the colour
    // is the seventh word after the object block, behind mask, flags and these four.
    if (nVersion == 6)
        for (int i = 0; i < 4; ++i)
            block.Read(nDropped);
    block.Read(nColor);
    if (nVersion == 10 || nVersion == 11)
        for (int i = 0; i < 3; ++i)
            block.Read(nDropped);
    if (nVersion >= 12) {
        cHandleT<eSurfacePropertyTable> stored;
        stored.Read(block, pPool);
        table = stored;
        block.Read(nIndex);
    }
    // Version 11 has these floats but no table, so it takes both this branch and the dropping one
    // above; version 10 ends before them.
    if (nVersion >= 11)
        block.Read(4, parameters);
    // Flags 0x01 with a non-zero byte become 0x21.
    if (nVersion == 13) {
        block.Read(nLegacy);
        if (nLegacy)
            nFlags |= FLAG_LEGACY;
    }
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_collisionMask = nMask;
    m_nFlags = nFlags;
    m_nColor = nColor;
    m_propertyTable = table;
    m_nPropertyIndex = nIndex;
    m_fSlideGravity = parameters[0];
    m_fSlideMinFall = parameters[1];
    m_fConveyorHeading = parameters[2];
    m_fConveyorSpeed = parameters[3];
    m_nLegacyFlag = nLegacy;
    return true;
}

void eSurface::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                               unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_propertyTable.Get(), pVisitor, pData, nFlags);
}
