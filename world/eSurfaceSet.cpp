#include "world/eSurfaceSet.h"

#include "core/cReferenceWalk.h"
#include "render/eNestedBlock.h"

namespace {
constexpr unsigned int kSurfaceSetVersion = 1;
} // namespace

C_TYPE_DEFINE(eSurfaceSet, cObject, .m_nTypeId = 59, .m_pDataDir = "SurfaceSets", .m_pFileExt = "ss", .m_nFlags = 5);

eSurfaceSet::eSurfaceSet(cBase* pOwner) : cObject(pOwner) {}

eSurfaceSet::~eSurfaceSet() = default;

void eSurfaceSet::Write(cFile& file) const
{
    eWriteNestedBlock(file, kSurfaceSetVersion, [&](cWriteBlock& block) {
        cObject::Write(file);
        m_surfaces.Write(block);
    });
}

bool eSurfaceSet::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kSurfaceSetVersion, [&](cReadBlock& block) {
        if (!cObject::Read(file, pPool))
            return false;
        // A count the block cannot hold, or a handle record that cannot be
        // read, fails the file (a count leaves the list as it was); the set
        // fails with it.
        uint32_t const nFailures = file.GetFailureCount();
        m_surfaces.Read(block);
        return file.GetFailureCount() == nFailures;
    });
}

void eSurfaceSet::AssignCopy(cBase const* pSource)
{
    auto const* pSet = dcast<eSurfaceSet const*>(pSource);
    if (!pSet || pSet == this)
        return;
    cObject::operator=(*pSet);
    m_surfaces = pSet->m_surfaces;
}

void eSurfaceSet::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_surfaces.GetSize(); ++i)
        cVisitReference(nMask, this, m_surfaces[i].Get(), pVisitor, pData, nFlags);
}
