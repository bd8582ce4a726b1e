// eDynamicModel: culling into the camera's draw queue, skinning into the
// per-frame vertex cache, and drawing the queued records.
#include "core/cSaturate.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"
#include "models/eMeshRead.h"
#include "models/eNormalTable.h"
#include "platform/eDynamicVertCache.h"
#include "platform/eVideo.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterialSet.h"
#include "render/eModelMtl.h"
#include "render/eSilhouetteModelMtl.h"
#include "sdk/gx.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kMaxDrawSlots = eDynamicMeshVisData::s_nNumSlots;
// Morphing chunks are limited to this many vertices when the mesh is read.
constexpr int kMaxMorphVertices = 2999;
// Cull-bits byte: a queue whose mask has 0x10 takes only slots whose listed
// material has it too; 0x20 inflates the skinned vertices (silhouette
// materials); a cross-fade between two materials with 0x40 draws only the
// current one, opaque.
constexpr uint8_t kCullMaskBit = 0x10;
constexpr uint8_t kCullSilhouette = 0x20;
constexpr uint8_t kCullBothOpaque = 0x40;
// Mode byte: the pass materials take the model's opacity.
constexpr uint8_t kModePassOpacity = 0x02;
// Sort-key bits of a cross-fade's two records.
constexpr uint16_t kKeyFadeCurrent = 0x10;
constexpr uint16_t kKeyFadeNext = 0x20;
// ApplyDynamic flags: the geometry changed since the last draw; the model
// is lit with the given colour.
constexpr unsigned int kApplyChanged = 0x1;
constexpr unsigned int kApplyLit = 0x4;

// The vertices of a morphing chunk with its deltas added; one model skins
// at a time.
eDynamicMeshSkinVertex s_morphScratch[kMaxMorphVertices];

eModelMtl const* ModelMtlOf(eMaterial const* pMaterial) { return dcast<eModelMtl const*>(pMaterial); }

// Entry nIndex of a material set when it is a model material; an index past
// the list, a stale handle or another kind of material is none.
eModelMtl const* SetMaterial(eMaterialSet const* pSet, int nIndex)
{
    if (!pSet || nIndex < 0 || nIndex >= pSet->m_materials.GetSize())
        return nullptr;
    return ModelMtlOf(pSet->m_materials[nIndex].Get());
}

// The camera's override of pMaterial when it is a model material, else
// pMaterial itself.
eModelMtl const* CameraOverride(eCamera const& camera, eModelMtl const* pMaterial)
{
    eModelMtl const* pOverride =
        ModelMtlOf(eGeomMtl::GetOverrideMaterial(eModelMtl::Type(), camera.GetMaterialOverride(), pMaterial, nullptr));
    return pOverride ? pOverride : pMaterial;
}

bool StampIsThisFrame(uint32_t nStamp)
{
    return (nStamp >> 16) == (static_cast<uint32_t>(eVideo::s_nCurFrame) & 0xFFFFu);
}

mVec3 PositionOf(int16_t const* p, float fScale) { return mVec3(p[0] * fScale, p[1] * fScale, p[2] * fScale); }

mVec3 NormalOf(int8_t const* p)
{
    constexpr float kUnit = 1.0f / 64.0f;
    return mVec3(p[0] * kUnit, p[1] * kUnit, p[2] * kUnit);
}

void StorePosition(mVec3 const& p, float fScale, int16_t* pOut)
{
    pOut[0] = cTruncSat<int16_t>(p.x * fScale);
    pOut[1] = cTruncSat<int16_t>(p.y * fScale);
    pOut[2] = cTruncSat<int16_t>(p.z * fScale);
}

void StoreNormal(mVec3 const& n, int8_t* pOut)
{
    pOut[0] = cTruncSat<int8_t>(n.x * 64.0f);
    pOut[1] = cTruncSat<int8_t>(n.y * 64.0f);
    pOut[2] = cTruncSat<int8_t>(n.z * 64.0f);
}

// Adds the weighted bone's transform of (p, n) to the sums.
void AddWeighted(mOCS const& m, float fWeight, mVec3 const& p, mVec3 const& n, mVec3* pPos, mVec3* pNorm)
{
    mVec3 t;
    t.Xform(p, m);
    pPos->AddScaled(t, fWeight);
    t.XformVec(n, m);
    pNorm->AddScaled(t, fWeight);
}

// The skinned positions moved out along their normals by the silhouette
// material's width for the record's distance, in alternate cache vertices;
// the given positions for any other material or when the alternate
// vertices are exhausted.
eDynamicMeshVisPos const* GenerateSilhouette(eDrawInfo const& info, eDynamicMesh const* pMesh,
                                             eModelMtl const* pMaterial, eDynamicMeshVisPos const* pPositions,
                                             eDynamicMeshVisNorm const* pNormals, int nVertices)
{
    auto const* pSilhouette = dcast<eSilhouetteModelMtl const*>(pMaterial);
    if (!pSilhouette)
        return pPositions;
    eDynamicMeshVisPos* pOut = nullptr;
    if (!eDynamicVertCache::LockAltVertices(nVertices, &pOut) || !pOut)
        return pPositions;
    float const fDistance = info.m_nDistanceKey / 5.0f;
    float const fWidth = pSilhouette->GetOutlineWidth(fDistance);
    float const fInvScale = pMesh->m_fInvPosScale;
    for (int i = 0; i < nVertices; ++i) {
        int16_t const position[3] = {pPositions[i].x, pPositions[i].y, pPositions[i].z};
        mVec3 p = PositionOf(position, fInvScale);
        int8_t const normal[3] = {pNormals[i].x, pNormals[i].y, pNormals[i].z};
        p.AddScaled(NormalOf(normal), fWidth);
        int16_t out[3];
        StorePosition(p, pMesh->m_fPosScale, out);
        pOut[i] = {out[0], out[1], out[2]};
    }
    eDynamicVertCache::UnlockAltVertices(nVertices, pOut);
    return pOut;
}

// Whether the slot's rigid lists index only colours the instance colours
// hold: the lists were checked at read against the rigid positions, which
// stand in for the colours without instance colours.
bool InstanceColorsFit(eDynamicMeshVisData const& data, int nSlot, uint32_t nColors)
{
    eMeshListIndex const format[] = {
        {2, data.m_nNumRigidPositions}, {1, eNormalTable::s_nNumNormals}, {2, nColors}, {2, data.m_nNumRigidTexCoords}};
    for (int i = 0; i < data.m_nNumRigid[nSlot]; ++i) {
        eDynamicMeshRigidChunk const& chunk = data.m_pRigid[nSlot][i];
        if (!eMeshCheckDisplayList(static_cast<uint8_t const*>(chunk.m_pDisplayList), chunk.m_nSize, format, 4,
                                   eVideoPlatform::VERTEX_FORMAT_STATIC))
            return false;
    }
    return true;
}

// Bone j's matrix maps the bind pose to the current model-space pose: the
// bone's inverse bind frame, its node's world frame, then back out of the
// model's world frame. False (nothing built) when the node transforms do not
// cover every bone's node (a mesh loaded since the last Reset) or the mesh
// has more bones than the matrices' room.
bool BuildSkinningMatrices(eDynamicModel const& model, eDynamicMesh const* pMesh, mOCS* pMatrices)
{
    int const nBones = pMesh->m_bones.GetSize();
    if (nBones > eDynamicMesh::s_nMaxBones || pMesh->m_nFirstBoneNode < 0 ||
        pMesh->m_nFirstBoneNode + nBones > model.m_nodeTransforms.GetSize())
        return false;
    if (model.GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        const_cast<eDynamicModel&>(model).UpdateLocalToWorld();
    mOCS worldToLocal;
    worldToLocal.AffineInverse(model.m_localToWorld);
    for (int j = 0; j < nBones; ++j) {
        pMatrices[j].Xform(pMesh->m_bones[j].m_frame, model.m_nodeTransforms[pMesh->m_nFirstBoneNode + j]);
        pMatrices[j].Xform(pMatrices[j], worldToLocal);
    }
    return true;
}

} // namespace

void eDynamicModel::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
                         int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    if (m_nCullMark == nCullId)
        return;
    m_nCullMark = nCullId;

    eModelMtl const* pOverride = nullptr;
    if (nNumOverrides > 0) {
        for (int i = 0; pOverrides && i < nNumOverrides && !pOverride; ++i)
            pOverride = ModelMtlOf(pOverrides[i].Get());
        if (!pOverride)
            return;
    }
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    if (!pTemplate || !pBins)
        return;
    float const fModelOpacity = GetOpacity(camera, fOpacity);
    if (fModelOpacity == 0.0f)
        return;

    float const fDistance = camera.IsOrtho() ? 0.0f : camera.m_cameraToWorld.position.Distance(m_localToWorld.position);
    float const fRadius = GetRadius();
    float const fDetailFadeEnd = pTemplate->m_fDetailFadeDistance + fRadius;
    // Clamped above too: an unset (negative) radius would lift the fall
    // above 1.
    float const fDetail = fDistance <= fDetailFadeEnd
        ? 1.0f
        : std::clamp(1.0f - (fDistance - fDetailFadeEnd) / (2.0f * fRadius), 0.0f, 1.0f);

    eMaterialSet const* pSet = m_materialSet.Get();
    eMaterialSet const* pNextSet = m_nextMaterialSet.Get();
    eDynamicMesh const* pMesh = GetMesh();
    if (!pMesh || !pSet)
        return;
    float fCurrentWeight = 1.0f;
    float fNextWeight = 1.0f;
    if (pNextSet && !pOverride)
        GetMaterialSetWeights(&fCurrentWeight, &fNextWeight);

    // The material base keeps one vertex shader on this console: it serves
    // models with and without instance colours alike.
    bool const bMaskBit = (pBins->GetGeomCullFlags() & kCullMaskBit) != 0;
    int const nSlots = std::clamp(pMesh->m_nSlotCount, 0, kMaxDrawSlots);
    int drawnSlots[kMaxDrawSlots];
    int nDrawn = 0;
    for (int s = 0; s < nSlots; ++s) {
        eModelMtl const* pListed = SetMaterial(pSet, s);
        eModelMtl const* pMaterial = pOverride ? pOverride : pListed;
        eModelMtl const* pNext = pNextSet && !pOverride ? SetMaterial(pNextSet, s) : nullptr;
        if (!pMaterial || !pListed)
            continue;
        if (!pOverride)
            pMaterial = CameraOverride(camera, pMaterial);
        if (bMaskBit && !(pListed->m_nBinMask & kCullMaskBit))
            continue;
        auto const nUser = static_cast<unsigned short>(s);
        bool const bBothOpaque =
            pNext && (pMaterial->m_nBinMask & kCullBothOpaque) && (pNext->m_nBinMask & kCullBothOpaque);
        float const fMainOpacity = fModelOpacity * (bBothOpaque ? 1.0f : fCurrentWeight);
        eDrawInfo* pMain = pBins->AddDrawInfo(pMaterial, pMaterial->m_pVertexShader, pListed->m_nBinMask, 0, &camera,
                                              this, nUser, fDistance, fMainOpacity, fDetail);

        bool const bPassOpacity = (pMaterial->m_nModeFlags & kModePassOpacity) != 0;
        if (bPassOpacity || fDetail > 0.0f) {
            for (int p = 0; p < pMaterial->m_passMaterials.GetSize(); ++p) {
                eModelMtl const* pPass = ModelMtlOf(pMaterial->m_passMaterials[p].Get());
                if (!pPass)
                    continue;
                pBins->AddDrawInfo(pPass, pPass->m_pVertexShader, pPass->m_nBinMask, static_cast<unsigned short>(p + 1),
                                   &camera, this, nUser, fDistance, bPassOpacity ? fMainOpacity : fDetail, fDetail);
            }
        }

        if (pNext && !bBothOpaque) {
            pNext = CameraOverride(camera, pNext);
            eDrawInfo* pNextInfo = pBins->AddDrawInfo(pNext, pNext->m_pVertexShader, pNext->m_nBinMask, 0, &camera,
                                                      this, nUser, fDistance, fModelOpacity * fNextWeight, fDetail);
            if (pNextInfo) {
                if (pMain)
                    pMain->m_nSortKey = static_cast<uint16_t>((pMain->m_nSortKey | kKeyFadeCurrent) & ~kKeyFadeNext);
                pNextInfo->m_nSortKey |= kKeyFadeNext;
            }
        }
        if (pMain)
            drawnSlots[nDrawn++] = s;
    }

    mOCS matrices[eDynamicMesh::s_nMaxBones];
    bool bMatrices = false;
    if (pMesh->HasSkin() && nDrawn > 0 && NeedsSkinning(pMesh, nDrawn, drawnSlots)) {
        bMatrices = BuildSkinningMatrices(*this, pMesh, matrices);
        for (int i = 0; bMatrices && i < nDrawn; ++i)
            FillDynamicVertices(pMesh, matrices, drawnSlots[i]);
    }
    if (pMesh->GetExtrudedShadow() && !eDynamicVertChunk::IsHandleValid(m_shadowChunk)) {
        // A cull that skinned nothing built no matrices; the shell's bone
        // groups still need this pose.
        if (!bMatrices)
            bMatrices = BuildSkinningMatrices(*this, pMesh, matrices);
        ExtrudeShadowVolume(bMatrices ? matrices : nullptr, pMesh);
    }
}

bool eDynamicModel::NeedsSkinning(eDynamicMesh const* pMesh, int nSlots, int const* pSlots) const
{
    eDynamicMeshVisData const* pData = pMesh ? pMesh->GetVisData() : nullptr;
    if (!pData)
        return true;
    for (int i = 0; i < nSlots; ++i) {
        int const s = pSlots[i];
        if (s < 0 || s >= kMaxDrawSlots || pData->m_nNumSkinned[s] == 0)
            continue;
        // Stamps sized for another mesh cover only their own slots.
        if (s >= m_skinningStamps.GetSize())
            return true;
        return !StampIsThisFrame(m_skinningStamps[s]);
    }
    return true;
}

void eDynamicModel::FillDynamicVertices(eDynamicMesh const* pMesh, void const* pMatrices, int nSlot) const
{
    eDynamicMeshVisData const* pData = pMesh ? pMesh->GetVisData() : nullptr;
    if (!pData || !pMatrices || nSlot < 0 || nSlot >= kMaxDrawSlots || pData->m_nNumSkinned[nSlot] == 0 ||
        nSlot >= m_skinningStamps.GetSize())
        return;
    auto const* pBones = static_cast<mOCS const*>(pMatrices);
    eDynamicMeshSkinnedChunk const& chunk = pData->m_pSkinned[nSlot][0];
    int const nVertices = chunk.m_nNumVertices;
    if (!eDynamicVertCache::CanAllocate(nVertices))
        return;
    uint32_t nStamp = 0;
    eDynamicMeshSkinData out;
    if (!eDynamicVertCache::LockVertices(nVertices, &nStamp, &out) || !out.m_pPositions || !out.m_pNormals)
        return;
    const_cast<eDynamicModel*>(this)->m_skinningStamps[nSlot] = nStamp;

    float const fInvScale = pMesh->m_fInvPosScale;
    float const fScale = pMesh->m_fPosScale;
    eDynamicMeshSkinVertex const* pSource = pData->m_pSkinVertices + chunk.m_nFirstVertex;
    if (m_morphState.m_nMask != 0 && pData->m_nNumMorphs[nSlot] > 0 && nVertices <= kMaxMorphVertices) {
        std::copy(pSource, pSource + nVertices, s_morphScratch);
        for (int k = 0; k < pData->m_nNumMorphs[nSlot] && k < m_morphState.m_weights.GetSize(); ++k) {
            if (!(m_morphState.m_nMask & (1u << k)))
                continue;
            eDynamicMeshMorphTarget const& target = pData->m_pMorphs[nSlot][k];
            float const fDelta = target.m_fScale * m_morphState.m_weights[k];
            for (uint32_t d = 0; d < target.m_nNumDeltas; ++d) {
                eDynamicMeshMorphDelta const& delta = target.m_pDeltas[d];
                if (delta.m_nVertex >= nVertices)
                    continue;
                int16_t* pPosition = s_morphScratch[delta.m_nVertex].m_position;
                for (int c = 0; c < 3; ++c)
                    pPosition[c] = cTruncSat<int16_t>((pPosition[c] * fInvScale + delta.m_delta[c] * fDelta) * fScale);
            }
        }
        pSource = s_morphScratch;
    }

    int16_t* pPosOut = out.m_pPositions;
    int8_t* pNormOut = out.m_pNormals;
    auto emit = [&](mVec3 const& p, mVec3 const& n) {
        StorePosition(p, fScale, pPosOut);
        StoreNormal(n, pNormOut);
        pPosOut += 3;
        pNormOut += 3;
    };
    int i = 0;
    int const nOneEnd = std::min<int>(chunk.m_nBoneCounts[0], nVertices);
    while (i < nOneEnd) {
        // The run's first vertex names the bone of the whole run.
        mOCS const& m = pBones[pSource[i].m_nBone0];
        int const nRun = static_cast<int>(std::clamp<uint32_t>(pSource[i].GetRunLength(), 1u, uint32_t(nOneEnd - i)));
        for (int const nEnd = i + nRun; i < nEnd; ++i) {
            mVec3 p;
            p.Xform(PositionOf(pSource[i].m_position, fInvScale), m);
            mVec3 n;
            n.XformVec(NormalOf(pSource[i].m_normal), m);
            emit(p, n);
        }
    }
    constexpr float kWeightUnit = 1.0f / 255.0f;
    for (int nBones = 2; nBones <= 4; ++nBones) {
        int const nEnd = std::min(i + chunk.m_nBoneCounts[nBones - 1], nVertices);
        for (; i < nEnd; ++i) {
            eDynamicMeshSkinVertex const& v = pSource[i];
            uint8_t const bones[4] = {v.m_nBone0, v.m_nBone1, v.m_nBone2, v.GetBone3()};
            float weights[4] = {v.m_tail[0] * kWeightUnit, v.m_tail[1] * kWeightUnit, v.m_tail[2] * kWeightUnit, 0.0f};
            // The fourth bone takes what the other three leave.
            if (nBones == 4)
                weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
            mVec3 const p0 = PositionOf(v.m_position, fInvScale);
            mVec3 const n0 = NormalOf(v.m_normal);
            mVec3 p(0.0f, 0.0f, 0.0f);
            mVec3 n(0.0f, 0.0f, 0.0f);
            for (int b = 0; b < nBones; ++b)
                AddWeighted(pBones[bones[b]], weights[b], p0, n0, &p, &n);
            emit(p, n);
        }
    }
    eDynamicVertCache::UnlockVertices(nStamp);
}

void eDynamicModel::Draw(eDrawInfo const& info) const
{
    eDynamicMesh const* pMesh = GetMesh();
    eDynamicMeshVisData const* pData = pMesh ? pMesh->GetVisData() : nullptr;
    eModelMtl const* pMaterial = ModelMtlOf(info.m_pMaterial);
    int const s = info.m_nUserValue;
    if (!pData || !pMaterial || s >= kMaxDrawSlots)
        return;

    eDynamicMeshExtrudedShadow const* pShadow = pMesh->GetExtrudedShadow();
    if (pShadow && s == pShadow->m_nSlot) {
        if (!eDynamicVertChunk::IsHandleValid(m_shadowChunk))
            return;
        eDynamicVertChunk chunk(m_shadowChunk);
        if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
            const_cast<eDynamicModel*>(this)->UpdateLocalToWorld();
        pMaterial->ApplyDynamic(info, m_localToWorld, 1.0f, kApplyChanged | kApplyLit, m_lightColor);
        chunk.Draw();
        return;
    }

    int const nSkinned = pData->m_nNumSkinned[s];
    if (nSkinned > 0 && pData->m_nNumSkinVertices > 0 && s < m_skinningStamps.GetSize() &&
        StampIsThisFrame(m_skinningStamps[s])) {
        int const nFirst = static_cast<int>(m_skinningStamps[s] & 0xFFFFu);
        int const nVertices = pData->m_pSkinned[s][0].m_nNumVertices;
        int16_t const* pCachePos = eDynamicVertCache::s_pPosCache[eDynamicVertCache::s_nCurBuffer];
        int8_t const* pCacheNorm = eDynamicVertCache::s_pNormCache[eDynamicVertCache::s_nCurBuffer];
        if (pCachePos && pCacheNorm && nFirst + nVertices <= eDynamicVertCache::s_nAllocatedVerts) {
            auto const* pPositions = reinterpret_cast<eDynamicMeshVisPos const*>(pCachePos + 3 * nFirst);
            auto const* pNormals = reinterpret_cast<eDynamicMeshVisNorm const*>(pCacheNorm + 3 * nFirst);
            if (pMaterial->m_nBinMask & kCullSilhouette)
                pPositions = GenerateSilhouette(info, pMesh, pMaterial, pPositions, pNormals, nVertices);
            GXSetArray(GX_VA_POS, pPositions, 6);
            GXSetArray(GX_VA_NRM, pNormals, 3);
            GXSetArray(GX_VA_TEX0, pData->m_pSkinTexCoords, 4);
            eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_SKINNED);
            for (int i = 0; i < nSkinned; ++i) {
                eDynamicMeshSkinnedChunk const& chunk = pData->m_pSkinned[s][i];
                if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
                    const_cast<eDynamicModel*>(this)->UpdateLocalToWorld();
                pMaterial->ApplyDynamic(info, m_localToWorld, pMesh->m_fInvPosScale, kApplyChanged | kApplyLit,
                                        m_lightColor);
                GXCallDisplayList(chunk.m_pDisplayList, chunk.m_nSize);
                eVideo::s_nRenderedDynamicTris += static_cast<int>(chunk.m_nTriangles);
            }
        }
    }

    int const nRigid = pData->m_nNumRigid[s];
    if (nRigid == 0)
        return;
    bool const bInstanceColors = pMesh->m_bInstanceColors && m_pInstanceColors && m_pInstanceColors->m_pColors &&
        InstanceColorsFit(*pData, s, m_pInstanceColors->m_nNumColors);
    GXSetArray(GX_VA_POS, pData->m_pRigidPositions, 6);
    GXSetArray(GX_VA_NRM, eNormalTable::s_normalTable, 16);
    GXSetArray(GX_VA_TEX0, pData->m_pRigidTexCoords, 4);
    if (bInstanceColors)
        GXSetArray(GX_VA_CLR0, m_pInstanceColors->m_pColors, 2);
    else
        GXSetArray(GX_VA_CLR0, pData->m_pRigidPositions, 2);
    eVideoPlatform::SetVertexFormat(eVideoPlatform::VERTEX_FORMAT_STATIC);
    unsigned int const nFlags = bInstanceColors ? kApplyChanged : kApplyChanged | kApplyLit;
    eColor const color = bInstanceColors ? eColor(0xFF000000u) : m_lightColor;
    for (int i = 0; i < nRigid; ++i) {
        eDynamicMeshRigidChunk const& chunk = pData->m_pRigid[s][i];
        // Node transforms sized for another mesh cover only their own nodes.
        if (chunk.m_nNode >= m_nodeTransforms.GetSize())
            continue;
        pMaterial->ApplyDynamic(info, m_nodeTransforms[chunk.m_nNode], pMesh->m_fInvPosScale, nFlags, color);
        GXCallDisplayList(chunk.m_pDisplayList, chunk.m_nSize);
        eVideo::s_nRenderedDynamicTris += static_cast<int>(chunk.m_nTriangles);
    }
}
