/*
 * Holds the steps that effects drawn as a second pass over the world share: storing the instance,
 * culling, the override material list and the projection matrices. A cull runs the gate first and
 * the add second; the gate marks the geometry with the cull id, and the add turns it into one
 * queue record whose opacity and distance are settled at that moment. The material helpers work on
 * a list owned by the caller, and the projection set-up leaves its results in the video layer's
 * state.
 */
#include "effects/eEffectPass.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cReferenceWalk.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "math/mMatrix4.h"
#include "math/mOCS.h"
#include "models/eDynamicGeom.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterial.h"
#include "render/eNestedBlock.h"

namespace {

// A queue with this bit never receives effect records.
constexpr unsigned int kNoEffectsQueue = 0x08;
// The bins an effect record goes to.
constexpr unsigned int kEffectBinMask = 0x7F;
// The fewest bytes of a stored handle: the FF FF FF FF of no object.
constexpr unsigned int kStoredHandleMin = 4;
constexpr unsigned int kEffectGeomVersion = 1;
// The texture matrices the projection materials load.
constexpr uint32_t kProjectionMatrixId = 30;
constexpr uint32_t kClipMatrixId = 33;

} // namespace

void eWriteEffectGeom(cFile& file, eDynamicGeom const& geom)
{
    // The qualified call writes the eDynamicGeom part alone. A plain geom.Write would dispatch to
    // the effect's own override and not to the base block wanted inside this one.
    eWriteNestedBlock(file, kEffectGeomVersion, [&](cWriteBlock&) { geom.eDynamicGeom::Write(file); });
}

bool eReadEffectGeom(cFile& file, cMemPool* pPool, eDynamicGeom& geom)
{
    return eReadNestedBlock(file, kEffectGeomVersion,
                            [&](cReadBlock&) { return geom.eDynamicGeom::Read(file, pPool); });
}

void eResetEffectGeom(eDynamicGeom& geom, float const* pTemplateRadius)
{
    geom.m_nCullMask = 1;
    geom.m_fRadius = pTemplateRadius ? *pTemplateRadius : -1.0f;
}

void eUpdateEffectGeom(eDynamicGeom& geom)
{
    if (geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        geom.UpdateLocalToWorld();
}

bool eEffectCullGate(eDynamicGeom const& geom, uint32_t nRenderFlag, unsigned int nCullId, eCameraBins const* pBins,
                     int nNumOverrides, cHandleT<eMaterial> const* pOverrides)
{
    if (!(eCamera::s_nRenderFlags & nRenderFlag) || (pBins->GetGeomCullFlags() & kNoEffectsQueue))
        return false;
    if (geom.m_nCullMark == nCullId)
        return false;
    // The id is stored before opacity and overrides are tested, so a refused cull uses it up too:
    // a second call with the same id returns false at the test above, even if it comes without
    // overrides.
    geom.m_nCullMark = nCullId;
    return geom.m_fOpacityScale != 0.0f && nNumOverrides == 0 && !pOverrides;
}

eDrawInfo* eEffectCullAdd(eDynamicGeom const& geom, uint16_t nKeyFlags, eCamera const& camera, eCameraBins* pBins,
                          float fOpacity)
{
    if (!geom.GetTemplate())
        return nullptr;
    float const fRecordOpacity = geom.GetOpacity(camera, fOpacity);
    if (fRecordOpacity == 0.0f)
        return nullptr;
    // The cull is const, yet the frame must be current before the distance below is measured from
    // its position, hence the cast. It comes after the early returns, so an effect that adds no
    // record is not updated here.
    if (geom.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        const_cast<eDynamicGeom&>(geom).UpdateLocalToWorld();
    float const fDistance =
        camera.IsOrtho() ? 0.0f : camera.m_cameraToWorld.position.Distance(geom.m_localToWorld.position);
    return pBins->AddDrawInfo(nullptr, nullptr, kEffectBinMask, nKeyFlags, &camera, &geom, 0, fDistance, fRecordOpacity,
                              1.0f);
}

bool eReadEffectMaterials(cReadBlock& block, eEffectMaterialList* pList, cMemPool* pPool)
{
    cFile& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    // A count of 0 or less is an empty list, not damage, so its sign is
    // tested before the bounded count read, which refuses negatives.
    unsigned int const nCountAt = file.GetCurrentPos();
    int nStored = 0;
    block.Read(nStored);
    if (file.GetFailureCount() != nFailures)
        return false;
    int nCount = 0;
    if (nStored > 0) {
        // The count was only peeked at. Going back lets cArrayReadCount read the same bytes again
        // and check them against the space left: a stored 3 needs at least 12 more bytes. A stored
        // 0 or -1 skips this branch, so the position stays just past the count and nCount stays 0.
        file.SetCurrentPos(nCountAt);
        if (!cArrayReadCount(block, kStoredHandleMin, cArrayBase<cHandleT<eMaterial>>::s_nMaxSize, &nCount))
            return false;
    }
    // The list is resized only when the count differs; equal sizes reuse the storage, which is why
    // the loop below clears each entry before reading it.
    if (nCount != pList->GetSize() && !pList->SetSize(nCount, cHandleT<eMaterial>())) {
        cArrayFailRead(block);
        return false;
    }
    cMemPool* const pListPool = cMemPool::GetPoolFromPtr(pList);
    // Stops at the first handle that fails, so a damaged block is not read further; the return
    // value then reports the failure.
    for (int i = 0; i < nCount && file.GetFailureCount() == nFailures; ++i) {
        (*pList)[i] = cHandleT<eMaterial>();
        (*pList)[i].Read(block, pListPool ? pListPool : pPool);
    }
    return file.GetFailureCount() == nFailures;
}

void eWriteEffectMaterials(cWriteBlock& block, eEffectMaterialList const& list)
{
    block.Write(list.GetSize());
    for (int i = 0; i < list.GetSize(); ++i)
        list[i].Write(block);
}

void eCopyEffectMaterials(eEffectMaterialList* pList, eEffectMaterialList const& source)
{
    if (pList == &source)
        return;
    // The size is settled before any entry is copied, so a refusal cannot leave a list that is
    // partly the source's and partly the old one.
    if (!pList->SetSize(source.GetSize(), cHandleT<eMaterial>())) {
        pList->RemoveAll();
        return;
    }
    for (int i = 0; i < source.GetSize(); ++i)
        (*pList)[i] = source[i];
}

void eVisitEffectMaterials(eEffectMaterialList const& list, unsigned int nMask, cBase* pFrom,
                           void (*pVisitor)(cBase*, cBase*, void*), void* pData, unsigned int nFlags)
{
    for (int i = 0; i < list.GetSize(); ++i)
        cVisitReference(nMask, pFrom, list[i].Get(), pVisitor, pData, nFlags);
}

void eSetUpProjection(eCamera const& camera, mOCS const& projector, mFrustum const& frustum, bool bOrtho, float fNear,
                      float fFar)
{
    mMatrix4 texture;
    mMatrix4 projection;
    eCamera::MakeTextureProjectionMatrix(&texture, &projection, camera.m_cameraToWorld, projector, frustum, bOrtho);
    mMatrix4 clip;
    eCamera::MakeClipMatrix(&clip, camera.m_cameraToWorld, projector, frustum, fNear, fFar);
    // Coordinate set 0 uses matrix 30 and set 1 matrix 33. A 3x4 matrix takes three rows, so they
    // fill rows 30 to 32 and 33 to 35 without overlapping; moving one id closer to the other would
    // make them overwrite each other.
    eVideoPlatform::SetTextureMatrixType(0, GX_TG_MTX3x4, GX_TG_POS, kProjectionMatrixId);
    eVideoPlatform::SetTextureMatrixType(1, GX_TG_MTX3x4, GX_TG_POS, kClipMatrixId);
    eVideoPlatform::SetTextureProjectionMatrix(texture);
    eVideoPlatform::SetTextureClipMatrix(clip);
}

void eXformFrustum(mFrustum const& local, mOCS const& frame, mFrustum* pWorld)
{
    // Each world plane keeps the index of its local plane, so code that picks a plane by index
    // works on both frustums.
    for (int i = 0; i < mFrustum::kPlaneCount; ++i)
        pWorld->planes[i].Xform(local.planes[i], frame);
}
