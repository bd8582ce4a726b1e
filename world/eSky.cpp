/*
 * Builds and draws a sky from two lists of templates. Read fills the template lists from one of
 * three block versions and then calls Reset, which turns them into geometry instances, slot i of
 * an instance array belonging to entry i of its template list. Cull works on the instances alone,
 * so a change to the templates shows only after another Reset. Write stores just the templates, as
 * the instances can be rebuilt from them.
 */
#include "world/eSky.h"

#include "core/cAssert.h"
#include "core/cReferenceWalk.h"
#include "math/mFrustum.h"
#include "models/eGeomTemplate.h"
#include "render/eCameraBins.h"
#include "world/eGeom.h"
#include "world/eSkyGeomTemplate.h"

#include <new>

C_TYPE_DEFINE(eSky, cObject, .m_nTypeId = 473, .m_pDataDir = "Skies", .m_pFileExt = "sky");

namespace {

constexpr unsigned int kSkyVersion = 5;
// The lower bound Reset puts on the scale of a placed template, so that zero, negative and NaN
// scales do not reach an instance.
constexpr float kMinScale = 1e-5f;

// Creates or resets the instance in slot i of an instance array for a
// template (emptying the slot for none). The slot is handed over as it is:
// CreateAndResetInstance deletes what it replaces itself.
void ResetInstance(cMemPool* pPool, cBase* pOwner, eGeomTemplate const* pTemplate, cBaseArrayT<eGeom*>& instances,
                   int i)
{
    // Goes through the untyped base array to reach the slot itself, because the pointer in it has
    // to be replaced without the array handling the old instance.
    cBase*& rSlot = const_cast<cBase*&>(static_cast<cBaseArray&>(instances)[i]);
    // A typed local is needed because the call takes the address of an eGeom pointer; the result
    // is then stored back into the slot.
    eGeom* pInstance = static_cast<eGeom*>(rSlot);
    eGeomTemplate::CreateAndResetInstance(pPool, pOwner, pTemplate, &pInstance);
    rSlot = pInstance;
}

} // namespace

eSky::eSky(cBase* pOwner) : cObject(pOwner), m_placedTemplates(this), m_layerInstances(this), m_placedInstances(this) {}

eSky::~eSky()
{
    // Instances go before the placed templates, the reverse of the order in which Reset derives
    // one from the other.
    m_placedInstances.RemoveAll();
    m_layerInstances.RemoveAll();
    m_placedTemplates.RemoveAll();
}

void eSky::Write(cFile& file) const
{
    cWriteBlock block(file, kSkyVersion);
    cObject::Write(file);
    m_layerTemplates.Write(block);
    m_placedTemplates.Write(block);
    block.End();
}

bool eSky::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kSkyVersion, true);
    if (!ReadVersion(block, file, pPool)) {
        block.Skip();
        return false;
    }
    // Runs for every version read, so even the instances loaded from a version 3 block pass
    // through the same setup.
    Reset(pPool, true);
    return true;
}

bool eSky::ReadVersion(cReadBlock& block, cFile& file, cMemPool* pPool)
{
    unsigned int const nVersion = block.GetVersion();
    // The version is tested first, so nothing of the object part is read from a block of an
    // unknown version.
    if (nVersion < 3 || nVersion > 5 || !cObject::Read(file, pPool))
        return false;
    uint32_t const nFailures = file.GetFailureCount();
    if (nVersion == 5) {
        // The result is not used here; a failure in this list is caught by the count compared
        // after the second list.
        m_layerTemplates.Read(block);
        if (!m_placedTemplates.Read(block))
            return false;
        return file.GetFailureCount() == nFailures;
    }
    // Versions 3 and 4 both hold this value, so it must be consumed in both; only version 4 uses
    // it, as the scale of its pieces.
    float fValue = 0.0f;
    block.Read(fValue);
    m_layerTemplates.Read(block);
    if (nVersion == 4) {
        // The old second list: unplaced pieces sharing the stored scale.
        int nPieces = 0;
        // The failure count is tested before the piece count is read, so a broken layer list ends
        // the read here.
        if (file.GetFailureCount() != nFailures || !cArrayReadCount(block, 1, cArrayBase<int>::s_nMaxSize, &nPieces))
            return false;
        // Pieces are appended below, so any from before the read have to go first.
        m_placedTemplates.RemoveAll();
        for (int i = 0; i < nPieces; ++i) {
            cHandleT<eGeomTemplate> hTemplate;
            hTemplate.Read(block, pPool);
            // Tested before the piece is allocated, so a failed handle leaves nothing to free.
            if (file.GetFailureCount() != nFailures)
                return false;
            eSkyGeomTemplate* pPiece = new (pPool) eSkyGeomTemplate(this);
            if (!pPiece)
                return false;
            pPiece->m_template = hTemplate;
            pPiece->m_fScale = fValue;
            // A piece that was not added has no array to own it, so it is deleted here.
            if (!m_placedTemplates.Add(pPiece)) {
                delete pPiece;
                return false;
            }
        }
        return true;
    }
    // Version 3 stored the layer instances; each takes its index's template.
    if (!m_layerInstances.Read(block) || file.GetFailureCount() != nFailures)
        return false;
    // Stops at the shorter list: with three instances and two templates, the third instance keeps
    // the template it was read with.
    for (int i = 0; i < m_layerInstances.GetSize() && i < m_layerTemplates.GetSize(); ++i)
        if (eGeom* pInstance = m_layerInstances[i])
            pInstance->SetTemplate(m_layerTemplates[i], true);
    return true;
}

void eSky::Reset(cMemPool* pPool, bool)
{
    int const nLayers = m_layerTemplates.GetSize();
    // If this array cannot be sized the layers are skipped, but the placed pieces are still built.
    if (m_layerInstances.SetSize(nLayers)) {
        for (int i = 0; i < nLayers; ++i) {
            ResetInstance(pPool, this, m_layerTemplates[i].Get(), m_layerInstances, i);
            if (eGeom* pInstance = m_layerInstances[i]) {
                pInstance->SetGeomFlagsOnOff(eGeom::FLAG_WITH_CAMERA, 0);
                pInstance->m_fScale = 1.0f;
                // Keeps the low five bits and sets the upper three: 0x45 becomes 0x05, then 0xE5.
                pInstance->m_nGeomFlags = static_cast<uint8_t>((pInstance->m_nGeomFlags & 0x1F) | 0xE0);
            }
        }
    }
    int const nPieces = m_placedTemplates.GetSize();
    if (!m_placedInstances.SetSize(nPieces))
        return;
    for (int i = 0; i < nPieces; ++i) {
        eSkyGeomTemplate const* pPiece = m_placedTemplates[i];
        // A null piece passes no template, which empties the slot. The test for a null instance
        // below therefore also guards the later uses of pPiece.
        ResetInstance(pPool, this, pPiece ? pPiece->m_template.Get() : nullptr, m_placedInstances, i);
        eGeom* pInstance = m_placedInstances[i];
        if (!pInstance)
            continue;
        // Written so that a NaN scale from a file is held at the minimum too.
        pInstance->m_fScale = pPiece->m_fScale >= kMinScale ? pPiece->m_fScale : kMinScale;
        pInstance->m_nGeomFlags |= 0xE0;
        // An unplaced piece gets the same camera flag as a layer and no frame, so its stored
        // position and angles are ignored.
        if (!pPiece->m_bPlaced) {
            pInstance->SetGeomFlagsOnOff(eGeom::FLAG_WITH_CAMERA, 0);
            continue;
        }
        mOCS frame;
        frame.SetHP(pPiece->m_fHeading, pPiece->m_fPitch);
        frame.position = pPiece->m_position;
        pInstance->PlaceAt(frame);
    }
}

void eSky::AssignCopy(cBase const* pSource)
{
    eSky const* pSky = dcast<eSky const*>(pSource);
    cAssert(pSky);
    if (!pSky)
        return;
    cObject::operator=(*pSky);
    m_layerTemplates = pSky->m_layerTemplates;
    m_placedTemplates = pSky->m_placedTemplates;
    m_layerInstances = pSky->m_layerInstances;
    m_placedInstances = pSky->m_placedInstances;
}

void eSky::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                           unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_layerTemplates.GetSize(); ++i)
        cVisitReference(nMask, this, static_cast<cHandle const&>(m_layerTemplates[i]).Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_placedTemplates.GetSize(); ++i)
        cVisitReference(nMask, this, m_placedTemplates[i], pVisitor, pData, nFlags);
}

void eSky::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins) const
{
    // Shared by both arrays so that they are culled with the same arguments; empty slots, left by
    // missing templates, are passed over.
    auto cullAll = [&](cBaseArrayT<eGeom*> const& instances) {
        for (int i = 0; i < instances.GetSize(); ++i)
            if (eGeom const* pGeom = instances[i])
                pGeom->Cull(nCullId, camera, frustum, pBins, mFrustum::kClipStart, 0, nullptr, 1.0f);
    };
    // The forced layer is state of the bins and outlasts each call, so it is switched on just
    // before the layers and must be off again before the placed pieces and before returning to the
    // caller.
    pBins->SetForceLayer(true, 0);
    cullAll(m_layerInstances);
    pBins->SetForceLayer(false, 2);
    cullAll(m_placedInstances);
}
