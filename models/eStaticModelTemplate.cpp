#include "models/eStaticModelTemplate.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "render/eMaterialSet.h"
#include "world/eSurfaceSet.h"

#include <climits>

namespace {

constexpr unsigned int kTemplateVersion = 5;
constexpr unsigned int kOldestTemplateVersion = 3;
// The last version with lists of sets in place of the two set handles.
constexpr unsigned int kSetListVersion = 3;
// The last version with the old instance-colour byte.
constexpr unsigned int kInstanceColorVersion = 4;
// A stored handle takes at least one word.
constexpr unsigned int kStoredHandle = 4;

// A version-3 list of handles: the first one goes to *pFirst (an empty list
// leaves it), the others are read and dropped.
template <class T>
bool ReadFirstOfList(cReadBlock& block, cMemPool* pPool, cHandleT<T>* pFirst)
{
    int nCount = 0;
    if (!cArrayReadCount(block, kStoredHandle, INT_MAX, &nCount))
        return false;
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    for (int i = 0; i < nCount && file.GetFailureCount() == nFailures; ++i) {
        if (i == 0) {
            cHandleT<T> first;
            first.Read(block, pPool);
            *pFirst = first;
        } else {
            cHandle().SkipRead(block, pPool);
        }
    }
    return file.GetFailureCount() == nFailures;
}

} // namespace

C_TYPE_DEFINE(eStaticModelTemplate, eStaticGeomTemplate, .m_nTypeId = 30);

eStaticModelTemplate::eStaticModelTemplate(cBase* pOwner) : eStaticGeomTemplate(pOwner) {}

eStaticModelTemplate::~eStaticModelTemplate() { m_lodDistances.RemoveAll(); }

void eStaticModelTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eStaticGeomTemplate::Write(file);
    m_mesh.Write(block);
    m_materialSet.Write(block);
    m_surfaceSet.Write(block);
    block.Write(m_fNearFadeDistance);
    m_lodDistances.Write(block);
    block.End();
}

bool eStaticModelTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kOldestTemplateVersion || nVersion > kTemplateVersion) {
        block.Skip();
        return false;
    }
    // The object part reads in place and is put back when anything after it
    // fails; the fields read into holders and are taken only once the whole
    // block has read.
    cName const oldName = GetNameRecord();
    uint16_t const nOldFlags = GetFlags();
    cHandleT<eMesh> mesh = m_mesh;
    cHandleT<eMaterialSet> materialSet = m_materialSet;
    cHandleT<eSurfaceSet> surfaceSet = m_surfaceSet;
    float fNearFade = m_fNearFadeDistance;
    cArray<float> distances;
    bool bOldInstanceColors = false;
    bool bRead = eStaticGeomTemplate::Read(file, pPool) &&
        ReadFields(block, nVersion, pPool, &mesh, &materialSet, &surfaceSet, &fNearFade, &distances,
                   &bOldInstanceColors);
    // Sized first: a pool without room for them leaves the list as it was.
    if (bRead)
        bRead = m_lodDistances.SetSize(distances.GetSize(), 0.0f);
    if (!bRead) {
        SetName(oldName);
        SetFlags(nOldFlags);
        block.Skip();
        return false;
    }
    block.Skip();
    m_mesh = mesh;
    m_materialSet = materialSet;
    m_surfaceSet = surfaceSet;
    m_fNearFadeDistance = fNearFade;
    for (int i = 0; i < distances.GetSize(); ++i)
        m_lodDistances[i] = distances[i];
    if (nVersion <= kInstanceColorVersion) {
        // Older files kept the mesh's instance-colour flag here.
        eStaticMesh* pMesh = GetMesh();
        if (pMesh && !pMesh->m_bInstanceColors)
            pMesh->m_bInstanceColors = bOldInstanceColors;
    }
    Reset(pPool, false);
    return true;
}

bool eStaticModelTemplate::ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool, cHandleT<eMesh>* pMesh,
                                      cHandleT<eMaterialSet>* pMaterialSet, cHandleT<eSurfaceSet>* pSurfaceSet,
                                      float* pfNearFade, cArray<float>* pDistances, bool* pbOldInstanceColors)
{
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    auto const sound = [&] { return file.GetFailureCount() == nFailures; };
    pMesh->Read(block, pPool);
    if (nVersion <= kSetListVersion) {
        if (!sound() || !ReadFirstOfList(block, pPool, pMaterialSet) || !ReadFirstOfList(block, pPool, pSurfaceSet))
            return false;
    } else {
        pMaterialSet->Read(block, pPool);
        pSurfaceSet->Read(block, pPool);
    }
    block.Read(*pfNearFade);
    if (!sound())
        return false;
    pDistances->Read(block);
    if (nVersion <= kInstanceColorVersion)
        block.Read(*pbOldInstanceColors);
    return sound();
}

void eStaticModelTemplate::Reset(cMemPool*, bool)
{
    eStaticMesh const* pMesh = GetMesh();
    if (!pMesh) {
        m_lodDistances.RemoveAll();
        return;
    }
    // A placeholder has no levels yet: the Reset after its load fits them.
    if (pMesh->GetFlags() & cObject::FLAG_NOT_LOADED)
        return;
    bool const bWasEmpty = m_lodDistances.GetSize() == 0;
    int const nLevels = pMesh->GetLODs().GetSize();
    // A full pool leaves the list as it was; the models use only what it
    // covers.
    if (!m_lodDistances.SetSize(nLevels, 0.0f))
        return;
    if (bWasEmpty)
        for (int i = 0; i < m_lodDistances.GetSize(); ++i)
            m_lodDistances[i] = s_fDefaultLODStep * static_cast<float>(i + 1);
}

void eStaticModelTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eStaticModelTemplate const*>(pSource);
    cAssert(pTemplate);
    if (!pTemplate || pTemplate == this)
        return;
    cObject::operator=(*pTemplate);
    m_mesh = pTemplate->m_mesh;
    m_materialSet = pTemplate->m_materialSet;
    m_surfaceSet = pTemplate->m_surfaceSet;
    m_fNearFadeDistance = pTemplate->m_fNearFadeDistance;
    m_lodDistances = pTemplate->m_lodDistances;
}

void eStaticModelTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                           void* pData, unsigned int nFlags)
{
    eStaticGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_mesh.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_materialSet.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_surfaceSet.Get(), pVisitor, pData, nFlags);
}

cType const* eStaticModelTemplate::GetInstanceType() const { return eStaticModel::Type(); }

eStaticMesh* eStaticModelTemplate::GetMesh() const { return dcast<eStaticMesh*>(m_mesh.Get()); }
