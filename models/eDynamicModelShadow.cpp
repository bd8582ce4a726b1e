// eDynamicModel: the shadow volume, built once a frame from the mesh's
// shadow shell posed like the model and extruded away from a fixed light.
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eDynamicModelTemplate.h"
#include "platform/eDynamicVertChunk.h"

#include <algorithm>
#include <cstdint>

namespace {

// Light from above and slightly to the side, in world space: (-1, 1, -4)
// normalised.
constexpr mVec3 kLightDirection(-0.235702f, 0.235702f, -0.942809f);
// The working arrays' room.
constexpr int kMaxUnlitTriangles = 1000;
constexpr int kMaxSilhouetteEdges = 1000;

// The posed shell of the volume being built; one volume is built at a time.
mVec3 s_posed[eDynamicMeshExtrudedShadow::s_nMaxVertices];
bool s_lit[eDynamicMeshExtrudedShadow::s_nMaxTriangles];
int s_unlit[kMaxUnlitTriangles];
int s_silhouette[kMaxSilhouetteEdges];

// Poses the runs of vertices [nBegin, nEnd) that share one frame each (the
// run's first vertex names it); false when a run names a frame that
// frameOf cannot give.
template <class FrameOf>
bool PoseRuns(eDynamicMeshShadowVertex const* pVertices, int nBegin, int nEnd, FrameOf const& frameOf)
{
    for (int i = nBegin; i < nEnd;) {
        mOCS frame;
        if (!frameOf(pVertices[i].m_nIndex0, &frame))
            return false;
        int const nRun = std::clamp<int>(pVertices[i].GetRunLength(), 1, nEnd - i);
        for (int const nRunEnd = i + nRun; i < nRunEnd; ++i)
            s_posed[i].Xform(pVertices[i].m_position, frame);
    }
    return true;
}

void AddPoint(eDynamicVertChunk& chunk, mVec3 const& p)
{
    chunk.AddVertex(p.x, p.y, p.z, eColor(eColor::s_nWhite), 0.0f, 0.0f);
}

void AddExtruded(eDynamicVertChunk& chunk, mVec3 const& p, mVec3 const& d)
{
    chunk.AddVertex(p.x + d.x, p.y + d.y, p.z + d.z, eColor(eColor::s_nWhite), 0.0f, 0.0f);
}

} // namespace

void eDynamicModel::ExtrudeShadowVolume(mOCS const* pMatrices, eDynamicMesh const* pMesh) const
{
    eDynamicMeshExtrudedShadow const* pShadow = pMesh ? pMesh->GetExtrudedShadow() : nullptr;
    eDynamicModelTemplate const* pTemplate = GetModelTemplate();
    if (!pShadow || !pTemplate)
        return;
    int const nVertices = pShadow->GetNumVertices();
    int const nTriangles = pShadow->m_nNumTriangles;
    if (nVertices > eDynamicMeshExtrudedShadow::s_nMaxVertices ||
        nTriangles > eDynamicMeshExtrudedShadow::s_nMaxTriangles)
        return;
    int const nNodeEnd = pShadow->m_nNumNodeVertices;
    int const nSingleEnd = nNodeEnd + pShadow->m_nNumSingleVertices;
    // The bone groups follow the bone matrices of this pose.
    if (!pMatrices && nVertices > nNodeEnd)
        return;

    if (GetGeomFlags() & FLAG_NEEDS_UPDATE)
        const_cast<eDynamicModel*>(this)->UpdateLocalToWorld();
    mOCS worldToLocal;
    worldToLocal.AffineInverse(m_localToWorld);

    eDynamicMeshShadowVertex const* pVertices = pShadow->m_pVertices;
    int const nNodes = m_nodeTransforms.GetSize();
    // Node transforms sized for another mesh cover only their own nodes.
    bool const bPosed = PoseRuns(pVertices, 0, nNodeEnd,
                                 [&](int nNode, mOCS* pFrame) {
                                     if (nNode >= nNodes)
                                         return false;
                                     pFrame->Xform(m_nodeTransforms[nNode], worldToLocal);
                                     return true;
                                 }) &&
        PoseRuns(pVertices, nNodeEnd, nSingleEnd, [&](int nBone, mOCS* pFrame) {
                            *pFrame = pMatrices[nBone];
                            return true;
                        });
    if (!bPosed)
        return;
    constexpr float kWeightUnit = 1.0f / 255.0f;
    for (int i = nSingleEnd; i < nVertices; ++i) {
        eDynamicMeshShadowVertex const& v = pVertices[i];
        mVec3 a;
        a.Xform(v.m_position, pMatrices[v.m_nIndex0]);
        mVec3 b;
        b.Xform(v.m_position, pMatrices[v.m_nIndex1]);
        s_posed[i].AddScaled(a, v.m_nByte2 * kWeightUnit, b, v.m_nByte3 * kWeightUnit);
    }

    mVec3 const light(kLightDirection.Dot(m_localToWorld.right), kLightDirection.Dot(m_localToWorld.forward),
                      kLightDirection.Dot(m_localToWorld.up));
    int nUnlit = 0;
    for (int t = 0; t < nTriangles; ++t) {
        uint16_t const* pCorners = pShadow->m_pTriangles[t].m_nVertices;
        mVec3 ab;
        ab.Sub(s_posed[pCorners[1]], s_posed[pCorners[0]]);
        mVec3 ac;
        ac.Sub(s_posed[pCorners[2]], s_posed[pCorners[0]]);
        mVec3 n;
        n.Cross(ab, ac);
        s_lit[t] = n.Dot(light) < 0.0f;
        if (s_lit[t])
            continue;
        // A pose that turns more triangles away than the arrays hold builds
        // no volume this frame.
        if (nUnlit == kMaxUnlitTriangles)
            return;
        s_unlit[nUnlit++] = t;
    }
    int nSilhouette = 0;
    for (int e = 0; e < pShadow->m_nNumEdges; ++e) {
        int16_t const* pSides = pShadow->m_pEdges[e].m_nTriangles;
        // An open edge (no second triangle) bounds no silhouette.
        if (pSides[0] < 0 || pSides[1] < 0 || pSides[0] >= nTriangles || pSides[1] >= nTriangles ||
            s_lit[pSides[0]] == s_lit[pSides[1]])
            continue;
        if (nSilhouette == kMaxSilhouetteEdges)
            return;
        s_silhouette[nSilhouette++] = e;
    }

    eDynamicVertChunk chunk;
    float const fLength = pTemplate->m_fShadowLength;
    if (!chunk.BeginPositionTriList(2 * (nUnlit + nSilhouette), fLength + GetRadius(), mVec3(0.0f, 0.0f, 0.0f)))
        return;
    mVec3 extrude = light;
    extrude.Scale(fLength);
    for (int i = 0; i < nUnlit; ++i) {
        uint16_t const* pCorners = pShadow->m_pTriangles[s_unlit[i]].m_nVertices;
        mVec3 const& a = s_posed[pCorners[0]];
        mVec3 const& b = s_posed[pCorners[1]];
        mVec3 const& c = s_posed[pCorners[2]];
        AddPoint(chunk, c);
        AddPoint(chunk, b);
        AddPoint(chunk, a);
        AddExtruded(chunk, a, extrude);
        AddExtruded(chunk, b, extrude);
        AddExtruded(chunk, c, extrude);
    }
    for (int i = 0; i < nSilhouette; ++i) {
        eDynamicMeshShadowEdge const& edge = pShadow->m_pEdges[s_silhouette[i]];
        // Wound so that the side faces out of the volume: the edge runs as
        // its first triangle has it when that one is unlit.
        bool const bFirstUnlit = !s_lit[edge.m_nTriangles[0]];
        mVec3 const& a = s_posed[edge.m_nVertices[bFirstUnlit ? 0 : 1]];
        mVec3 const& b = s_posed[edge.m_nVertices[bFirstUnlit ? 1 : 0]];
        AddPoint(chunk, a);
        AddPoint(chunk, b);
        AddExtruded(chunk, b, extrude);
        AddPoint(chunk, a);
        AddExtruded(chunk, b, extrude);
        AddExtruded(chunk, a, extrude);
    }
    chunk.End(&const_cast<eDynamicModel*>(this)->m_shadowChunk);
}
