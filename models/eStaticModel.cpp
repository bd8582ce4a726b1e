/*
 * Places a static mesh in the world: it keeps the model's frame and optional per-instance colours,
 * picks a level of detail by camera distance, culls that level's box tree and queues the surviving
 * display lists as draw records. Cull picks the level, CullLevel applies the near fade and chooses
 * between queuing the level whole and walking its tree, and AddDisplayList makes the records. Draw
 * takes one record and finds its display list again through the record's user value. Reset sizes
 * the per-node stamps to the current mesh and must run after the mesh changes, because the tree
 * walk depends on them.
 */
#include "models/eStaticModel.h"

#include "core/cAssert.h"
#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mCollideInfo.h"
#include "math/mFrustum.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "models/eDynamicModel.h"
#include "models/eMeshRead.h"
#include "models/eNormalTable.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModelTemplate.h"
#include "physics/collision/eShape.h"
#include "physics/dynamics/ePhysics.h"
#include "physics/eCollisionInfo.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterialSet.h"
#include "render/eModelMtl.h"
#include "sdk/gx.h"
#include "sdk/os.h"
#include "world/eSurfaceSet.h"

#include <algorithm>
#include <optional>

namespace {

constexpr unsigned int kModelVersion = 2;
constexpr unsigned int kOldestModelVersion = 1;
// The first version that stores m_nPersistedWord; reading a version 1 block leaves the word as it
// was.
constexpr unsigned int kWordVersion = 2;
// Clip flags of a volume wholly inside every plane.
constexpr unsigned int kWhollyInside = 0x7F;
// A level of at most this many nodes is queued whole.
constexpr int kTrivialTree = 2;
// A queue whose cull mask has this bit takes only the lists whose own
// material has it too.
constexpr unsigned int kExclusiveCullBit = 0x10;
// Static vertex positions are stored in 1/128 of a local unit.
constexpr float kStaticPosScale = 1.0f / 128.0f;
// Draw flags of the model materials' per-draw set-up.
constexpr unsigned int kDrawGeomChanged = 0x1;
// Set by Draw when the list is drawn without instance colours.
constexpr unsigned int kDrawLit = 0x4;
// Strides of the bound arrays: three s16 positions, the normal table's
// four floats, two s16 coordinates, one RGB565 colour.
constexpr uint8_t kPositionStride = 6;
constexpr uint8_t kNormalStride = 16;
constexpr uint8_t kTexCoordStride = 4;
constexpr uint8_t kColorStride = 2;

// The material at nIndex of the set when it is a model material; an index
// past the list, a stale handle or a material of another family is none.
eModelMtl const* ModelMaterialAt(eMaterialSet const* pSet, int nIndex)
{
    if (!pSet || nIndex < 0 || nIndex >= pSet->m_materials.GetSize())
        return nullptr;
    return dcast<eModelMtl const*>(pSet->m_materials[nIndex].Get());
}

// Whether every colour index of the list lies within the instance colours:
// the mesh checked its lists only against the colour range of its own
// fallback (the position array read two bytes at a time).
bool ColorsCoverList(eStaticMeshDisplayList const& list, eStaticMeshVisData const& data,
                     eModelInstanceColors const& colors)
{
    // A position is 6 bytes and a colour 2, so each position reads as three colours: 100 positions
    // give 300. Every index already passed against that limit when the mesh was read, so 300 or
    // more instance colours need no further walk.
    uint64_t const nFallback = uint64_t{data.m_nNumPositions} * (kPositionStride / kColorStride);
    if (colors.m_nNumColors >= nFallback)
        return true;
    // With fewer colours the list is walked with the instance colour count as the limit of the
    // colour index. For 100 positions and 200 colours, a list whose highest colour index is 150
    // passes and one that reaches 250 fails. The entries stand in the order position, normal,
    // colour, texture coordinate.
    eMeshListIndex const format[] = {{2, data.m_nNumPositions},
                                     {1, eNormalTable::s_nNumNormals},
                                     {2, colors.m_nNumColors},
                                     {2, data.m_nNumTexCoords}};
    return eMeshCheckDisplayList(static_cast<uint8_t const*>(list.m_pData), list.m_nSize, format, 4,
                                 eVideoPlatform::VERTEX_FORMAT_STATIC);
}

} // namespace

C_TYPE_DEFINE(eStaticModel, eStaticGeom, .m_nTypeId = 29);

eStaticModelNodeCullIdLOD::eStaticModelNodeCullIdLOD(eStaticModelNodeCullIdLOD const& source) = default;

eStaticModelNodeCullIdLOD& eStaticModelNodeCullIdLOD::operator=(eStaticModelNodeCullIdLOD const& source) = default;

eStaticModel::eStaticModel(cBase* pOwner) : eStaticGeom(pOwner) {}

eStaticModel::~eStaticModel()
{
    // The colours may be shared with copies of this model, so they leave through PlatformFree,
    // which releases them only with the last share.
    PlatformFree();
    m_nodeCullIds.RemoveAll();
}

// ---------------------------------------------------------------------------
// Blocks

void eStaticModel::Write(cFile& file) const
{
    cWriteBlock block(file, kModelVersion);
    eStaticGeom::Write(file);
    mOCS const& frame = m_localToWorld;
    // Position goes first, ahead of the three axes. Read uses the same row order, so the two lists
    // must change together.
    for (mVec3 const* pRow : {&frame.position, &frame.right, &frame.forward, &frame.up}) {
        block.Write(pRow->x);
        block.Write(pRow->y);
        block.Write(pRow->z);
    }
    block.Write(static_cast<unsigned int>(m_nPersistedWord));
    // The reader always opens a platform block; an empty one lets what this
    // system writes read back.
    eMeshWriteNoPlatform(file);
    block.End();
}

// Fills local copies first and commits them only when no read failed, so a short block leaves the
// frame and the word untouched; the base part may already have been replaced by then. Missing
// instance colours do not make the read fail.
bool eStaticModel::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kModelVersion, true);
    unsigned int const nVersion = block.GetVersion();
    // The base part is read only for an accepted version, because the test stops at the first
    // condition that holds.
    if (nVersion < kOldestModelVersion || nVersion > kModelVersion || !eStaticGeom::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // Comparing the file's failure count before and after covers all the reads below with a single
    // test.
    uint32_t const nFailures = file.GetFailureCount();
    mOCS frame = m_localToWorld;
    for (mVec3* pRow : {&frame.position, &frame.right, &frame.forward, &frame.up}) {
        block.Read(pRow->x);
        block.Read(pRow->y);
        block.Read(pRow->z);
    }
    unsigned int nWord = m_nPersistedWord;
    if (nVersion >= kWordVersion)
        block.Read(nWord);
    if (file.GetFailureCount() != nFailures) {
        block.Skip();
        return false;
    }
    m_localToWorld = frame;
    m_nPersistedWord = nWord;
    // The outcome is not checked: a null m_pInstanceColors is a valid state, which Draw answers by
    // using the lit path.
    PlatformRead(file, pPool);
    block.Skip();
    return true;
}

void eStaticModel::PlatformRead(cFile& file, cMemPool* pPool)
{
    // Gives up the colours of an earlier read first; overwriting the pointer would lose them, and
    // the old share record would be taken for that of the new colours.
    PlatformFree();
    m_pInstanceColors = eMeshReadInstanceColors(file, pPool);
}

// Nothing to prepare for this model; Reset still calls it, after the radius and before the stamps
// are sized.
void eStaticModel::PlatformReset(cMemPool*, bool) {}

// Drops this model's share of the instance colours and releases them when no other model holds
// them. Both pointers end up null, so a second call does nothing.
void eStaticModel::PlatformFree()
{
    if (m_pInstanceColors && eMeshDropShare(m_pColorShare))
        eMeshFreeInstanceColors(m_pInstanceColors);
    m_pColorShare = nullptr;
    m_pInstanceColors = nullptr;
}

// ---------------------------------------------------------------------------
// Reset and copies

void eStaticModel::Reset(cMemPool* pPool, bool bFlag)
{
    eStaticModelTemplate const* pTemplate = GetModelTemplate();
    eStaticMesh const* pMesh = GetMesh();
    // Without a material set the previous cull mask stays in place.
    if (eMaterialSet const* pSet = pTemplate ? pTemplate->m_materialSet.Get() : nullptr)
        m_nCullMask = pSet->GetCullBits();
    // A radius of -1 stands for a model without a mesh. The update flag is raised only when the
    // radius differs, so a repeated Reset on the same mesh does not ask for another update.
    float const fRadius = pMesh ? pMesh->m_fRadius : -1.0f;
    if (fRadius != m_fRadius) {
        m_fRadius = fRadius;
        SetGeomFlagsOnOff(FLAG_NEEDS_UPDATE, 0);
    }
    PlatformReset(pPool, bFlag);
    int const nLevels = pMesh ? pMesh->GetLODs().GetSize() : 0;
    // A full pool leaves the stamps short; the cull walks only what they
    // cover.
    if (!m_nodeCullIds.SetSize(nLevels, eStaticModelNodeCullIdLOD()))
        return;
    // One stamp per node, under the same index as the node and its box. A level that could not get
    // all its stamps is handled in WalkNodes, which limits itself to the shortest of the three
    // arrays.
    for (int i = 0; i < nLevels; ++i)
        m_nodeCullIds[i].m_nodes.SetSize(pMesh->GetLODs()[i].m_nodes.GetSize(), eStaticModelNodeCullId());
}

void eStaticModel::AssignCopy(cBase const* pSource)
{
    auto const* pModel = dcast<eStaticModel const*>(pSource);
    cAssert(pModel);
    // Copying onto itself has to stop here, since PlatformFree below would drop the very colours
    // that are about to be shared.
    if (!pModel || pModel == this)
        return;
    eStaticGeom::operator=(*pModel);
    PlatformFree();
    // The colour pointer is taken only once the share is counted. If no share record can be had,
    // the copy stays without instance colours; an uncounted pointer could outlive the colours or
    // release them twice.
    if (pModel->m_pInstanceColors &&
        eMeshJoinShare(pModel->m_pColorShare, m_pColorShare, cMemPool::GetPoolFromPtrOrFallback(this)))
        m_pInstanceColors = pModel->m_pInstanceColors;
    m_nodeCullIds = pModel->m_nodeCullIds;
    m_nPersistedWord = pModel->m_nPersistedWord;
}

// ---------------------------------------------------------------------------
// Collision

bool eStaticModel::CastRay(eCollisionInfo const& info, mRay const& ray, mCollideHit* pHit) const
{
    // This query and the three below are answered entirely by the collision info passed in;
    // nothing of the model itself is read.
    return info.CastRay(ray, pHit);
}

bool eStaticModel::CastSphere(eCollisionInfo const& info, mRay const& ray, float fRadius, mCollideHit* pHit) const
{
    return info.CastSphere(ray, fRadius, pHit);
}

int eStaticModel::GetSweptContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                   mCollideInfo const* pMoves, eContactCollector* pCollector) const
{
    return info.GetSweptContacts(nSpheres, pSpheres, pMoves, pCollector);
}

int eStaticModel::GetEmbedContacts(eCollisionInfo const& info, int nSpheres, mSphere const* pSpheres,
                                   eContactCollector* pCollector) const
{
    return info.GetEmbedContacts(nSpheres, pSpheres, pCollector);
}

// ---------------------------------------------------------------------------
// Culling

void eStaticModel::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                        unsigned int nClipFlags, int nNumOverrides, cHandleT<eMaterial> const* pOverrides,
                        float fOpacity) const
{
    eStaticModelTemplate const* pTemplate = GetModelTemplate();
    eStaticMesh const* pMesh = GetMesh();
    if (!pMesh || pMesh->m_nSlotCount == 0 || pMesh->GetLODs().GetSize() == 0 || !pMesh->GetVisData())
        return;
    eModelMtl const* pOverride = nullptr;
    // The first override that is a model material wins. When overrides are given but none of them
    // is one, the model is not queued at all, rather than drawn with its own materials.
    if (nNumOverrides > 0) {
        for (int i = 0; i < nNumOverrides && !pOverride; ++i)
            pOverride = dcast<eModelMtl const*>(pOverrides[i].Get());
        if (!pOverride)
            return;
    }
    mOCS const& localToWorld = GetLocalToWorld();

    float fDistance = 0.0f;
    // The distance is scaled by the camera's field-of-view factor before it is compared with the
    // level distances. An orthographic camera keeps 0, which selects level 0 as long as that
    // level's distance is positive.
    if (!camera.IsOrtho())
        fDistance = camera.m_cameraToWorld.position.Distance(localToWorld.position) * camera.m_fFOVScale;

    // The planes are brought into the model's frame only when a node walk
    // needs them (CullLevel).
    Resolved const resolved{pTemplate, pMesh, pTemplate->m_materialSet.Get()};
    // This path queues level 0 whole at any distance: it uses no level distances, near fade, box
    // tests or stamps.
    if (m_nGeomFlags & s_nFlagNoLOD) {
        AddDrawInfos(camera, pBins, pMesh->GetVisData(), &pMesh->GetLODs()[0], resolved.pMaterials, pOverride, fOpacity,
                     false, fDistance, false, 0);
        return;
    }

    // Between a mesh's load and the next Reset the distances may be sized
    // for the old mesh: the levels they do not cover are never chosen.
    cArray<float> const& distances = pTemplate->m_lodDistances;
    int const nLevels = std::min(pMesh->GetLODs().GetSize(), distances.GetSize());
    // Takes the first level whose end distance lies beyond the model. With distances 20 and 50, a
    // model at 30 gets level 1, and one at exactly 20 also gets level 1 because the comparison is
    // strict.
    for (int i = 0; i < nLevels; ++i) {
        float const fEnd = distances[i];
        if (fDistance < fEnd) {
            CullLevel(resolved, nCullId, camera, pBins, frustum, &localToWorld, nClipFlags, i, fDistance, fOpacity,
                      pOverride);
            return;
        }
        // Past the end of the last level the model fades out over s_fFadeOutRange: opacity is 1 at
        // the end distance, 0.5 halfway through the range, and beyond it nothing is queued. The
        // fade is passed in place of the caller's opacity.
        if (i == nLevels - 1 && fDistance < fEnd + eStaticModelTemplate::s_fFadeOutRange) {
            float const fFade = 1.0f - (fDistance - fEnd) / eStaticModelTemplate::s_fFadeOutRange;
            CullLevel(resolved, nCullId, camera, pBins, frustum, &localToWorld, nClipFlags, i, fDistance, fFade,
                      pOverride);
            return;
        }
    }
}

// For callers that have already chosen the level and hold the frustum in the model's frame; the
// null frame passed on tells CullLevel not to transform the planes.
void eStaticModel::CullLOD(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins,
                           mFrustum const& localFrustum, unsigned int nClipFlags, int nLevel, float fDistance,
                           float fOpacity, bool, eModelMtl const* pOverride, bool) const
{
    eStaticModelTemplate const* pTemplate = GetModelTemplate();
    eStaticMesh const* pMesh = GetMesh();
    if (pMesh)
        CullLevel({pTemplate, pMesh, pTemplate->m_materialSet.Get()}, nCullId, camera, pBins, localFrustum, nullptr,
                  nClipFlags, nLevel, fDistance, fOpacity, pOverride);
}

// Queues one level, whole or node by node. The frustum is in world space when pFrustumToLocal is
// given and already in the model's frame when it is null. A level outside the mesh is ignored.
void eStaticModel::CullLevel(Resolved const& r, unsigned int nCullId, eCamera const& camera, eCameraBins* pBins,
                             mFrustum const& frustum, mOCS const* pFrustumToLocal, unsigned int nClipFlags, int nLevel,
                             float fDistance, float fOpacity, eModelMtl const* pOverride) const
{
    if (nLevel < 0 || nLevel >= r.pMesh->GetLODs().GetSize())
        return;
    float const fNear = r.pTemplate->m_fNearFadeDistance;
    // A near fade distance of 0 turns the fade off. Otherwise nothing is queued closer than fNear,
    // and from there opacity rises from 0 to 1 over s_fNearFadeRange, so a quarter of the way in
    // gives 0.25. Inside that range the value replaces the opacity passed in.
    if (fNear != 0.0f && !(camera.m_nFlags & s_nCameraNoNearFade)) {
        if (fDistance < fNear)
            return;
        if (fDistance < fNear + s_fNearFadeRange)
            fOpacity = (fDistance - fNear) / s_fNearFadeRange;
    }
    eStaticMeshVisLOD const& lod = r.pMesh->GetLODs()[nLevel];
    eStaticMeshVisData const* pVisData = r.pMesh->GetVisData();
    eStaticModelNodeCullIdLOD* pStamps = nLevel < m_nodeCullIds.GetSize() ? &m_nodeCullIds[nLevel] : nullptr;

    if (nClipFlags == kWhollyInside || lod.m_nodes.GetSize() <= kTrivialTree) {
        AddDrawInfos(camera, pBins, pVisData, &lod, r.pMaterials, pOverride, fOpacity, false, fDistance, false, 0);
        // Stamping every node records that the level was queued under this cull id, so a later
        // WalkNodes with the same id does not queue the lists a second time.
        if (pStamps)
            for (int i = 0; i < pStamps->m_nodes.GetSize(); ++i)
                pStamps->m_nodes[i].Stamp(nCullId);
        return;
    }
    // The walk cannot skip what it has no stamps for: without them (a mesh
    // newer than the last Reset) the level waits for the Reset.
    if (!pStamps)
        return;
    mFrustum local;
    // Despite its name, pFrustumToLocal is the model's local-to-world frame, so the inverse
    // transform is what brings the planes into the space of the node boxes.
    if (pFrustumToLocal)
        for (int i = 0; i < mFrustum::kPlaneCount; ++i)
            local.planes[i].XformInv(frustum.planes[i], *pFrustumToLocal);
    WalkNodes(nCullId, camera, pBins, pFrustumToLocal ? local : frustum, nClipFlags, lod, pStamps, pVisData,
              r.pMaterials, pOverride, fDistance, fOpacity);
}

// Walks the tree depth first with an explicit stack instead of recursion. Each entry carries the
// clip result of its parent, so once a node is wholly inside, its whole subtree is queued without
// further box tests.
void eStaticModel::WalkNodes(unsigned int nCullId, eCamera const& camera, eCameraBins* pBins,
                             mFrustum const& localFrustum, unsigned int nClipFlags, eStaticMeshVisLOD const& lod,
                             eStaticModelNodeCullIdLOD* pStamps, eStaticMeshVisData const* pVisData,
                             eMaterialSet const* pMaterials, eModelMtl const* pOverride, float fDistance,
                             float fOpacity) const
{
    // nParent is -1 for the root; nClip holds the flags the parent's box test left.
    struct Entry {
        int nNode;
        int nParent;
        unsigned int nClip;
    };
    // Nodes past the stamps (or boxes) are not walked: they belong to a mesh
    // the model has not been Reset for.
    int const nNodes = std::min({lod.m_nodes.GetSize(), lod.m_boxes.GetSize(), pStamps->m_nodes.GetSize()});
    Entry stack[s_nMaxWalkDepth];
    int nTop = 0;
    if (nNodes > 0)
        stack[nTop++] = {0, -1, nClipFlags};
    while (nTop > 0) {
        Entry const entry = stack[--nTop];
        eStaticMeshVisNode const& node = lod.m_nodes[entry.nNode];
        eStaticModelNodeCullId& stamp = pStamps->m_nodes[entry.nNode];
        int const nChildren = node.GetNumChildren();
        // A matching stamp means the node was already reached under this cull id, by an earlier
        // walk or by the whole-level branch of CullLevel. A leaf is then skipped, while an inner
        // node is still descended because its children carry stamps of their own.
        bool const bFirstVisit = !stamp.IsStamped(nCullId);
        if (bFirstVisit)
            stamp.Stamp(nCullId);
        else if (nChildren == 0)
            continue;

        unsigned int nClip = entry.nClip;
        if (nClip != kWhollyInside) {
            mBox box = lod.m_boxes[entry.nNode];
            // Boxes are stored unscaled, so a copy is scaled about the local origin: at scale 2, a
            // box from -1 to 3 becomes -2 to 6. The mesh's own box must stay as it is, since other
            // models may use the same mesh.
            if (m_fScale != 1.0f) {
                box.min.Scale(m_fScale);
                box.max.Scale(m_fScale);
            }
            nClip = localFrustum.Clip(box, nClip);
            // Drops the whole subtree, as the children have not been pushed yet. This is correct
            // only while a parent's box encloses those of its children.
            if (nClip == 0)
                continue;
        }
        if (bFirstVisit && node.m_nFirstDisplayList != eStaticMeshVisNode::s_nNoDisplayList) {
            // The parent's stamp is told of each child that queues lists of its own; the root has
            // no parent to tell.
            if (entry.nParent >= 0)
                pStamps->m_nodes[entry.nParent].CountChild();
            AddDrawInfos(camera, pBins, &node, pVisData, pMaterials, pOverride, fOpacity, false, fDistance, false, 0);
        }
        // Children for bits 15, 14 and 13, in that order: the last pushed is
        // visited first. The mesh's reader keeps trees within the stack; a
        // child that would pass it is dropped.
        int nChild = node.GetFirstChild();
        // Children are packed, so an unmarked bit uses up no index. The word 0xA005 marks bits 15
        // and 13 with first child 5: bit 15 is node 5 and bit 13 is node 6, and node 6 is popped
        // first.
        for (uint16_t nBit = 0x8000; nBit >= 0x2000; nBit >>= 1) {
            if (!(node.m_nChildren & nBit))
                continue;
            if (nChild < nNodes && nTop < s_nMaxWalkDepth)
                stack[nTop++] = {nChild, entry.nNode, nClip};
            // Advances even when the child was not pushed, so that the next marked child still
            // gets its own index.
            ++nChild;
        }
    }
}

// Queues a whole level: a first list of 10 and a count of 3 give lists 10, 11 and 12. The marks
// that end a node's run play no part here.
void eStaticModel::AddDrawInfos(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisData const* pVisData,
                                eStaticMeshVisLOD const* pLOD, eMaterialSet const* pMaterials,
                                eModelMtl const* pOverride, float fOpacity, bool, float fDistance, bool,
                                unsigned int) const
{
    if (!pVisData || !pLOD)
        return;
    int const nFirst = pLOD->m_nFirstDisplayList;
    for (int i = 0; i < pLOD->m_nNumDisplayLists; ++i)
        AddDisplayList(camera, pBins, pVisData, nFirst + i, pMaterials, pOverride, fOpacity, fDistance);
}

// Queues the run of one node. The run has no stored length; it ends at the list marked last, or at
// the end of the array.
void eStaticModel::AddDrawInfos(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisNode const* pNode,
                                eStaticMeshVisData const* pVisData, eMaterialSet const* pMaterials,
                                eModelMtl const* pOverride, float fOpacity, bool, float fDistance, bool,
                                unsigned int) const
{
    if (!pVisData || !pNode || pNode->m_nFirstDisplayList == eStaticMeshVisNode::s_nNoDisplayList)
        return;
    for (uint32_t nList = pNode->m_nFirstDisplayList; nList < pVisData->m_nNumDisplayLists; ++nList) {
        AddDisplayList(camera, pBins, pVisData, static_cast<int>(nList), pMaterials, pOverride, fOpacity, fDistance);
        // Tested after queuing, because the marked list still belongs to the node. If lists 4 and
        // 5 are unmarked and list 6 has material word 0x8003, all three are queued, the last with
        // material 3.
        if (pVisData->m_pDisplayLists[nList].m_nMaterial & eStaticMeshDisplayList::s_nLastFlag)
            break;
    }
}

void eStaticModel::AddDisplayList(eCamera const& camera, eCameraBins* pBins, eStaticMeshVisData const* pVisData,
                                  int nList, eMaterialSet const* pMaterials, eModelMtl const* pOverride, float fOpacity,
                                  float fDistance) const
{
    if (nList < 0 || static_cast<uint32_t>(nList) >= pVisData->m_nNumDisplayLists)
        return;
    eStaticMeshDisplayList const& list = pVisData->m_pDisplayLists[nList];
    eModelMtl const* pOwn = ModelMaterialAt(pMaterials, list.m_nMaterial & eStaticMeshDisplayList::s_nMaterialMask);
    eModelMtl const* pDrawn = pOverride ? pOverride : pOwn;
    // The list's own material is needed even under an override, since it supplies the bin mask; a
    // list without one is not drawn.
    if (!pDrawn || !pOwn)
        return;
    // The list's own material decides here, whatever material it ends up being drawn with.
    if ((pBins->GetGeomCullFlags() & kExclusiveCullBit) && !(pOwn->m_nBinMask & kExclusiveCullBit))
        return;
    // The camera's override applies to the model's own materials only (it
    // gives none when an override is given); one that is not a model
    // material could not draw this geometry and is ignored.
    eGeomMtl const* pCameraOverride =
        eGeomMtl::GetOverrideMaterial(eModelMtl::Type(), camera.GetMaterialOverride(), pDrawn, pOverride);
    if (auto const* pModelOverride = dcast<eModelMtl const*>(pCameraOverride))
        pDrawn = pModelOverride;
    // The list index travels in the record as its user value; Draw uses it to find the list again.
    auto const nUser = static_cast<unsigned short>(nList);
    // The base record has pass number 0 and goes by the bin mask of the list's own material, even
    // when another material draws it. Extra passes are numbered from 1 and use their own masks; a
    // skipped pass leaves the numbers of the others unchanged.
    pBins->AddDrawInfo(pDrawn, pDrawn->m_pVertexShader, pOwn->m_nBinMask, 0, &camera, this, nUser, fDistance, fOpacity,
                       1.0f);
    // Passes that are not model materials could not draw the record.
    for (int j = 0; j < pDrawn->m_passMaterials.GetSize(); ++j)
        if (auto const* pPass = dcast<eModelMtl const*>(pDrawn->m_passMaterials[j].Get()))
            pBins->AddDrawInfo(pPass, pPass->m_pVertexShader, pPass->m_nBinMask, static_cast<unsigned short>(j + 1),
                               &camera, this, nUser, fDistance, fOpacity, 1.0f);
}

// ---------------------------------------------------------------------------
// Drawing

void eStaticModel::Draw(eDrawInfo const& info) const
{
    eStaticMesh const* pMesh = GetMesh();
    eStaticMeshVisData const* pVisData = pMesh ? pMesh->GetVisData() : nullptr;
    auto const* pMaterial = dcast<eModelMtl const*>(info.m_pMaterial);
    // The record is checked against the mesh the model has now, so an index past its lists draws
    // nothing.
    if (!pVisData || !pMaterial || info.m_nUserValue >= pVisData->m_nNumDisplayLists)
        return;
    eStaticMeshDisplayList const& list = pVisData->m_pDisplayLists[info.m_nUserValue];
    // Instance colours are used only if the mesh asks for them, the model has them and they cover
    // every index of this list. The choice is made per list, so one model can draw some lists with
    // its colours and others lit.
    bool const bInstanceColors =
        pMesh->m_bInstanceColors && m_pInstanceColors && ColorsCoverList(list, *pVisData, *m_pInstanceColors);
    mOCS const& localToWorld = GetLocalToWorld();

    unsigned int nFlags = 0;
    // The flag tells the material that the previous draw was for another object.
    if (eCameraBins::s_pLastDrawnGeom != this)
        nFlags |= kDrawGeomChanged;
    if (!bInstanceColors)
        nFlags |= kDrawLit;
    eColor const color{bInstanceColors ? 0xFF000000u : 0xFFFFFFFFu};
    // The scale turns stored positions back into local units: a stored 256 becomes 2.0.
    pMaterial->ApplyDynamic(info, localToWorld, kStaticPosScale, nFlags, color);

    GXSetArray(GX_VA_POS, pVisData->m_pPositions, kPositionStride);
    // The mesh stores no normals of its own; its lists index this shared table.
    GXSetArray(GX_VA_NRM, eNormalTable::s_normalTable, kNormalStride);
    GXSetArray(GX_VA_TEX0, pVisData->m_pTexCoords, kTexCoordStride);
    // Without instance colours the list's colour indices read the positions
    // (the lit materials ignore them).
    if (bInstanceColors)
        GXSetArray(GX_VA_CLR0, m_pInstanceColors->m_pColors, kColorStride);
    else
        GXSetArray(GX_VA_CLR0, pVisData->m_pPositions, kColorStride);
    // Must match the format the lists were checked in. A list holds draw commands and bare
    // indices, and the graphics processor needs the current format to know how many bytes each
    // vertex takes.
    eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_STATIC);
    GXCallDisplayList(list.m_pData, list.m_nSize);
    // Counted per record drawn, so a list with extra passes adds its triangles once for each of
    // them.
    eVideo::s_nRenderedStaticTris += static_cast<int>(list.m_nTriangles);
}

// ---------------------------------------------------------------------------

eSurface* eStaticModel::GetSurface(int nIndex) const
{
    // Null comes back for a model without a template or surface set as well as for an index
    // outside the set, so callers must test the result.
    eStaticModelTemplate const* pTemplate = GetModelTemplate();
    eSurfaceSet const* pSurfaces = pTemplate ? pTemplate->m_surfaceSet.Get() : nullptr;
    if (!pSurfaces || nIndex < 0 || nIndex >= pSurfaces->m_surfaces.GetSize())
        return nullptr;
    return pSurfaces->m_surfaces[nIndex].Get();
}

void eStaticModel::OnRemovedFromWorld()
{
    eStaticGeom::OnRemovedFromWorld();
    ePhysics* pWorld = ePhysics::Get();
    if (!pWorld)
        return;
    // No biped keeps standing on a model that has left the world.
    eDynamicModel::ForgetGround(*pWorld, this);
    // Clears the broadphase pairs that involve this model, so that none goes on referring to it
    // after its removal.
    pWorld->GetBroadphase().RemoveGeomPairs(this);
}

// The cast is checked, so a template of another class gives null.
eStaticModelTemplate* eStaticModel::GetModelTemplate() const { return dcast<eStaticModelTemplate*>(m_pTemplate); }

eStaticMesh* eStaticModel::GetMesh() const
{
    // A mesh can only come from a template, so a non-null result also proves that GetModelTemplate
    // is non-null. Cull and CullLOD rely on this when they use the template after testing only the
    // mesh.
    eStaticModelTemplate const* pTemplate = GetModelTemplate();
    return pTemplate ? pTemplate->GetMesh() : nullptr;
}
