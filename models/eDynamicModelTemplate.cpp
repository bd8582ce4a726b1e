#include "models/eDynamicModelTemplate.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eSkin.h"
#include "physics/dynamics/eKeyframedController.h"
#include "physics/dynamics/ePhysicsControllerTemplate.h"

#include <algorithm>
#include <climits>

namespace {

constexpr unsigned int kTemplateVersion = 16;
constexpr unsigned int kOldestTemplateVersion = 9;
// The last version with the retired handle after the skins.
constexpr unsigned int kDroppedHandleVersion = 11;
// The last version with the old instance-colour byte.
constexpr unsigned int kInstanceColorVersion = 12;
// The only version with the retired member list after the look-at templates.
constexpr unsigned int kSkippedMembersVersion = 9;
constexpr unsigned int kControllerTemplatesVersion = 11;
constexpr unsigned int kShadowLengthVersion = 14;
constexpr unsigned int kDetailFadeVersion = 15;
constexpr unsigned int kDefaultControllerVersion = 16;
// A stored polymorphic member takes at least its type id.
constexpr unsigned int kStoredMember = 4;

// Every object of source has its copy in copy (a copy made in a full pool
// is missing).
bool CopiedWhole(cBaseArray const& copy, cBaseArray const& source)
{
    if (copy.GetSize() != source.GetSize())
        return false;
    for (int i = 0; i < source.GetSize(); ++i)
        if (source[i] && !copy[i])
            return false;
    return true;
}

} // namespace

C_TYPE_DEFINE(eDynamicModelTemplate, eDynamicGeomTemplate, .m_nTypeId = 44);

eDynamicModelTemplate::eDynamicModelTemplate(cBase* pOwner) : eDynamicGeomTemplate(pOwner)
{
    m_fFadeDistance = 1000.0f;
}

eDynamicModelTemplate::~eDynamicModelTemplate()
{
    delete m_pDefaultControllerTemplate;
    m_pDefaultControllerTemplate = nullptr;
    m_nodeIndices.RemoveAll();
    m_nodeNames.RemoveAll();
    m_lookAtTemplates.RemoveAll();
    m_controllerTemplates.RemoveAll();
    m_skins.RemoveAll();
}

void eDynamicModelTemplate::Write(cFile& file) const
{
    cWriteBlock block(file, kTemplateVersion);
    eDynamicGeomTemplate::Write(file);
    m_mesh.Write(block);
    m_skins.Write(block);
    block.Write(m_bFlag);
    block.Write(m_fDetailFadeDistance);
    block.Write(static_cast<int>(m_nPartialControllerCount));
    m_lookAtTemplates.Write(block);
    m_nodeNames.Write(block);
    block.Write(m_bSeparateCulling);
    block.Write(m_fNearFadeDistance);
    m_controllerTemplates.Write(block);
    block.Write(m_fShadowLength);
    block.WriteBase(m_pDefaultControllerTemplate);
    block.End();
}

bool eDynamicModelTemplate::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kTemplateVersion, true);
    unsigned int const nVersion = block.GetVersion();
    if (nVersion < kOldestTemplateVersion || nVersion > kTemplateVersion) {
        block.Skip();
        return false;
    }
    // The parent's part is read in place and put back when anything after
    // it fails; the rest goes into a scratch template in the reading pool
    // (its members are created there, its handles resolve in that pool's
    // factory) and is taken over only once the whole block has read.
    cName const oldName = GetNameRecord();
    uint16_t const nOldFlags = GetFlags();
    float const fOldFade = m_fFadeDistance;
    cMemPool* pScratchPool = pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this);
    eDynamicModelTemplate* pScratch = nullptr;
    bool bOldInstanceColors = false;
    bool bRead = eDynamicGeomTemplate::Read(file, pPool);
    if (bRead) {
        pScratch = new (pScratchPool) eDynamicModelTemplate(nullptr);
        bRead = pScratch && pScratch->ReadFields(block, nVersion, pPool, &bOldInstanceColors);
    }
    // Content left before the block's end does not match the version.
    uint32_t const nEnd = (file.GetCurrentPos() + 3) & ~3u;
    if (bRead && nEnd != block.GetEndOffset())
        bRead = false;
    if (bRead)
        bRead = TakeFields(*pScratch, nVersion);
    delete pScratch;
    if (!bRead) {
        SetName(oldName);
        SetFlags(nOldFlags);
        m_fFadeDistance = fOldFade;
        block.Skip();
        return false;
    }
    if (nVersion <= kInstanceColorVersion) {
        // The per-instance colours of old files lived here; they apply to
        // the drawing data only, which a skinned mesh draws otherwise.
        eDynamicMesh* pMesh = GetMesh();
        if (pMesh && !pMesh->m_bInstanceColors)
            pMesh->m_bInstanceColors = bOldInstanceColors && pMesh->GetVisData() && !pMesh->HasSkin();
    }
    Reset(pPool, true);
    return true;
}

bool eDynamicModelTemplate::ReadFields(cReadBlock& block, unsigned int nVersion, cMemPool* pPool,
                                       bool* pbOldInstanceColors)
{
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    auto const sound = [&] { return file.GetFailureCount() == nFailures; };
    m_mesh.Read(block, pPool);
    m_skins.Read(block);
    if (nVersion <= kDroppedHandleVersion)
        cHandle().SkipRead(block, pPool);
    if (nVersion <= kInstanceColorVersion)
        block.Read(*pbOldInstanceColors);
    block.Read(m_bFlag);
    block.Read(m_fDetailFadeDistance);
    int nPartialControllers = 0;
    block.Read(nPartialControllers);
    m_nPartialControllerCount = nPartialControllers;
    if (!sound() || !m_lookAtTemplates.Read(block))
        return false;
    if (nVersion == kSkippedMembersVersion) {
        int nCount = 0;
        if (!cArrayReadCount(block, kStoredMember, INT_MAX, &nCount))
            return false;
        for (int i = 0; i < nCount && sound(); ++i)
            block.SkipBase();
    }
    m_nodeNames.Read(block);
    block.Read(m_bSeparateCulling);
    block.Read(m_fNearFadeDistance);
    if (!sound())
        return false;
    if (nVersion >= kControllerTemplatesVersion && !m_controllerTemplates.Read(block))
        return false;
    if (nVersion >= kShadowLengthVersion)
        block.Read(m_fShadowLength);
    if (nVersion >= kDefaultControllerVersion) {
        cMemPool* pMemberPool = pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this);
        if (!block.ReadBaseAs(pMemberPool, this, m_pDefaultControllerTemplate))
            return false;
    }
    return sound();
}

bool eDynamicModelTemplate::TakeFields(eDynamicModelTemplate& source, unsigned int nVersion)
{
    m_mesh = source.m_mesh;
    m_skins = source.m_skins;
    m_fDetailFadeDistance = nVersion >= kDetailFadeVersion ? source.m_fDetailFadeDistance : m_fFadeDistance;
    m_fNearFadeDistance = source.m_fNearFadeDistance;
    if (nVersion >= kShadowLengthVersion)
        m_fShadowLength = source.m_fShadowLength;
    m_nPartialControllerCount = source.m_nPartialControllerCount;
    m_bFlag = source.m_bFlag;
    m_bSeparateCulling = source.m_bSeparateCulling;
    // The read objects are the scratch template's: the arrays take copies.
    m_lookAtTemplates = source.m_lookAtTemplates;
    if (nVersion >= kControllerTemplatesVersion)
        m_controllerTemplates = source.m_controllerTemplates;
    if (nVersion >= kDefaultControllerVersion) {
        delete m_pDefaultControllerTemplate;
        m_pDefaultControllerTemplate = source.m_pDefaultControllerTemplate;
        source.m_pDefaultControllerTemplate = nullptr;
        if (m_pDefaultControllerTemplate)
            m_pDefaultControllerTemplate->SetOwner(this);
    }
    m_nodeNames = source.m_nodeNames;
    // The indices belonged to the names before: Reset maps the new ones.
    m_nodeIndices.RemoveAll();
    return m_skins.GetSize() == source.m_skins.GetSize() && m_nodeNames.GetSize() == source.m_nodeNames.GetSize() &&
        CopiedWhole(m_lookAtTemplates, source.m_lookAtTemplates) &&
        (nVersion < kControllerTemplatesVersion || CopiedWhole(m_controllerTemplates, source.m_controllerTemplates));
}

void eDynamicModelTemplate::Reset(cMemPool* pPool, bool)
{
    cHandleT<eMesh> mesh;
    mesh.m_nHandle = m_mesh.m_nHandle;
    for (int i = 0; i < m_controllerTemplates.GetSize(); ++i)
        if (ePhysicsControllerTemplate* pTemplate = m_controllerTemplates[i])
            pTemplate->SetMesh(mesh);
    if (!m_pDefaultControllerTemplate) {
        cMemPool* pMemberPool = pPool ? pPool : cMemPool::GetPoolFromPtrOrFallback(this);
        m_pDefaultControllerTemplate = new (pMemberPool) eKeyframedControllerTemplate(this);
    }
    if (m_pDefaultControllerTemplate)
        m_pDefaultControllerTemplate->SetMesh(mesh);

    eDynamicMesh const* pMesh = GetMesh();
    if (!pMesh) {
        m_lookAtTemplates.RemoveAll();
        return;
    }
    // A placeholder's look-at points and nodes are not there yet: the next
    // Reset after the mesh has loaded sizes both.
    if (pMesh->GetFlags() & cObject::FLAG_NOT_LOADED)
        return;

    // Slots the array cannot be sized to (a full pool) are left unnamed.
    m_lookAtTemplates.SetSize(pMesh->m_lookAts.GetSize());
    int const nLookAts = std::min(m_lookAtTemplates.GetSize(), pMesh->m_lookAts.GetSize());
    for (int i = 0; i < nLookAts; ++i)
        if (eDynamicModelLookAtTemplate* pLookAt = m_lookAtTemplates[i])
            pLookAt->m_name = pMesh->m_lookAts[i].m_name;

    int const nNames = m_nodeNames.GetSize();
    if (!m_nodeIndices.SetSize(nNames, 0))
        return;
    for (int i = 0; i < nNames; ++i) {
        cName const& name = m_nodeNames[i];
        int nIndex = -1;
        if (!name.IsEmpty())
            for (int n = 0; n < pMesh->m_nodes.GetSize() && nIndex < 0; ++n)
                if (pMesh->m_nodes[n].m_name == name)
                    nIndex = n;
        m_nodeIndices[i] = static_cast<int16_t>(nIndex);
    }
}

void eDynamicModelTemplate::AssignCopy(cBase const* pSource)
{
    auto const* pTemplate = dcast<eDynamicModelTemplate const*>(pSource);
    cAssert(pTemplate);
    if (!pTemplate || pTemplate == this)
        return;
    eDynamicGeomTemplate::operator=(*pTemplate);
    m_mesh = pTemplate->m_mesh;
    m_skins = pTemplate->m_skins;
    m_fDetailFadeDistance = pTemplate->m_fDetailFadeDistance;
    m_fNearFadeDistance = pTemplate->m_fNearFadeDistance;
    m_fShadowLength = pTemplate->m_fShadowLength;
    m_nPartialControllerCount = pTemplate->m_nPartialControllerCount;
    m_bFlag = pTemplate->m_bFlag;
    m_bSeparateCulling = pTemplate->m_bSeparateCulling;
    m_lookAtTemplates = pTemplate->m_lookAtTemplates;
    m_controllerTemplates = pTemplate->m_controllerTemplates;
    // Each template destroys its own default controller template: the copy
    // gets a copy of the source's, made where the arrays make theirs.
    delete m_pDefaultControllerTemplate;
    m_pDefaultControllerTemplate = nullptr;
    if (ePhysicsControllerTemplate const* pDefault = pTemplate->m_pDefaultControllerTemplate) {
        cBase* pCopy = pDefault->Copy(cMemPool::GetPoolFromPtrOrFallback(this), this);
        m_pDefaultControllerTemplate = dcast<ePhysicsControllerTemplate*>(pCopy);
        if (!m_pDefaultControllerTemplate)
            delete pCopy;
    }
    m_nodeNames = pTemplate->m_nodeNames;
    m_nodeIndices = pTemplate->m_nodeIndices;
}

void eDynamicModelTemplate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                            void* pData, unsigned int nFlags)
{
    eDynamicGeomTemplate::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_mesh.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_skins.GetSize(); ++i)
        cVisitReference(nMask, this, m_skins[i].Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_lookAtTemplates.GetSize(); ++i)
        cVisitReference(nMask, this, m_lookAtTemplates[i], pVisitor, pData, nFlags);
    for (int i = 0; i < m_controllerTemplates.GetSize(); ++i)
        cVisitReference(nMask, this, m_controllerTemplates[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pDefaultControllerTemplate, pVisitor, pData, nFlags);
}

cType const* eDynamicModelTemplate::GetInstanceType() const { return eDynamicModel::Type(); }

eDynamicMesh* eDynamicModelTemplate::GetMesh() const { return m_mesh.Get(); }
