/*
 * Holds a BSP tree that bounds a fluid, together with the fluid's density and added drag, and
 * answers point and shape queries through that tree. The tree is owned: SetVolume deletes the one
 * it replaces and the destructor deletes the last. Read restores what Write stores, ReadOld
 * accepts three older layouts, and both finish with ReadParameters.
 */
#include "physics/dynamics/eFluidVolume.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "render/eNestedBlock.h"
#include "world/eBspTree.h"

namespace {
constexpr unsigned int kFluidVersion = 1;
// The old layouts have their own numbering: version 1 in ReadOld is not the version 1 that Write
// stores.
constexpr unsigned int kOldFluidLastVersion = 3;

// Density and added drag, taken only when the block held both.
bool ReadParameters(cReadBlock& block, float* pfDensity, float* pfAddedDrag)
{
    cFile& file = block.GetFile();
    // Comparing counts, not testing for zero, keeps a failure from earlier in the file from
    // rejecting this block.
    uint32_t const nFailures = file.GetFailureCount();
    float fDensity = 0.0f;
    float fAddedDrag = 0.0f;
    block.Read(fDensity);
    block.Read(fAddedDrag);
    if (file.GetFailureCount() != nFailures)
        return false;
    *pfDensity = fDensity;
    *pfAddedDrag = fAddedDrag;
    return true;
}
} // namespace

C_TYPE_DEFINE(eFluidVolume, cBase, .m_nTypeId = 603);

eFluidVolume::eFluidVolume(cBase* pOwner) : cBase(pOwner) {}

eFluidVolume::~eFluidVolume() { delete m_pVolume; }

void eFluidVolume::SetVolume(eBspTree* pVolume)
{
    // Setting the tree already held must do nothing; otherwise it would be deleted and then kept
    // as a dangling pointer.
    if (pVolume == m_pVolume)
        return;
    delete m_pVolume;
    m_pVolume = pVolume;
}

void eFluidVolume::Write(cFile& file) const
{
    eWriteNestedBlock(file, kFluidVersion, [&](cWriteBlock& block) {
        block.WriteBase(m_pVolume);
        block.Write(m_fDensity);
        block.Write(m_fAddedDrag);
    });
}

bool eFluidVolume::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kFluidVersion, [&](cReadBlock& block) {
        if (!block.ReadBaseAs(pPool, this, m_pVolume))
            return false;
        return ReadParameters(block, &m_fDensity, &m_fAddedDrag);
    });
}

bool eFluidVolume::ReadOld(cReadBlock& outer)
{
    cFile& file = outer.GetFile();
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    cReadBlock block(file, kOldFluidLastVersion, true);
    unsigned int const nVersion = block.GetVersion();
    bool bRead = false;
    if (nVersion == 1 || nVersion == 2) {
        // Versions 1 and 2 hold the tree's data directly in this block, so the tree is made first
        // and reads itself from it; version 3 stores it as an object. SetVolume comes before the
        // read, so a tree that fails to read still has an owner to delete it.
        auto* pTree = new (pPool) eBspTree(this);
        SetVolume(pTree);
        bRead = pTree && pTree->ReadOld(block);
    } else if (nVersion == 3) {
        bRead = block.ReadBaseAs(pPool, this, m_pVolume);
    }
    if (bRead)
        bRead = ReadParameters(block, &m_fDensity, &m_fAddedDrag);
    if (bRead && nVersion == 1) {
        // Version 1 stored one more word after the parameters; nothing uses it.
        uint32_t const nFailures = file.GetFailureCount();
        unsigned int nDropped = 0;
        block.Read(nDropped);
        bRead = file.GetFailureCount() == nFailures;
    }
    // A version outside 1 to 3 also ends here, since bRead is still false.
    if (!bRead)
        block.Skip();
    return bRead;
}

void eFluidVolume::AssignCopy(cBase const* pSource)
{
    auto const* pFluid = dcast<eFluidVolume const*>(pSource);
    if (!pFluid)
        return;
    cBase* pCopy =
        pFluid->m_pVolume ? pFluid->m_pVolume->Copy(cMemPool::GetPoolFromPtrOrFallback(this), this) : nullptr;
    // The copy is made before SetVolume deletes the old tree, so assigning a volume to itself
    // still has a tree to copy from.
    SetVolume(static_cast<eBspTree*>(pCopy));
    m_fDensity = pFluid->m_fDensity;
    m_fAddedDrag = pFluid->m_fAddedDrag;
}

bool eFluidVolume::IsPointInside(mVec3 const& point) const { return m_pVolume && m_pVolume->IsOutside(point); }

int eFluidVolume::Contains(mOCS const& fluidFrame, eShape const* pShape, mOCS const& shapeFrame, mPlane* pSurface) const
{
    // With no tree, or one without nodes, the answer is 0 and pSurface is left untouched.
    if (!m_pVolume || m_pVolume->GetNumNodes() == 0)
        return 0;
    return m_pVolume->Contains(fluidFrame, pShape, shapeFrame, pSurface);
}
