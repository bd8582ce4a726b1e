// A static mesh read from its file as a mesh group reads it: the mesh block
// with its levels, its mesh shape read by type id, and its platform block
// into the video pool that the loading pool lists under the video-pool key.
//
// Input: the file. What was read is queried as the static model and the
// collision walks use it: each level's tree walked as the cull walks it
// (at most 32 pending entries, no node more often than there are nodes),
// every node's box, every drawing node's run inside its level and ending at
// a list marked last, and every display list of a level decoded by the host
// kit's pipeline in vertex format 1 with each index inside its array. The
// shape answers its bounds, a ray and a sphere cast and swept and embedded
// contacts over each of its lists. A copy then shares the data; the last
// input byte chooses which of the two goes first, and the survivor reads the
// file again. Everything is deleted: both pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "math/mCollideInfo.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "models/eNormalTable.h"
#include "models/eStaticMesh.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eMeshShape.h"
#include "physics/eCollisionInfo.h"
#include "sdk/gx.h"

#include <memory>
#include <vector>

namespace {

constexpr char const* kInputPath = "Meshes/fuzz.msh";

struct Pools {
    cDynamicMemPool m_loading{"Fuzz mesh load", 256 * 1024, 0};
    cDynamicMemPool m_video{"Fuzz mesh video", 1u << 20, 0};
    Pools() { m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video); }
};

Pools& GetPools()
{
    static Pools s_pools;
    return s_pools;
}

// The cull walk of one level with nothing culled.
void WalkLevel(eStaticMeshVisLOD const& lod, eStaticMeshVisData const* pData)
{
    int const nNodes = lod.m_nodes.GetSize();
    FuzzCheck(lod.m_boxes.GetSize() == nNodes, "a level whose boxes are not one per node");
    int64_t const nEnd = int64_t{lod.m_nFirstDisplayList} + lod.m_nNumDisplayLists;
    FuzzCheck(lod.m_nFirstDisplayList >= 0 && lod.m_nNumDisplayLists >= 0, "a level of a negative range");
    if (pData)
        FuzzCheck(nEnd <= pData->m_nNumDisplayLists, "a level past the display lists");
    if (nNodes == 0)
        return;
    int stack[32];
    int nTop = 0;
    int nVisits = 0;
    stack[nTop++] = 0;
    float fVolume = 0.0f;
    while (nTop > 0) {
        int const nNode = stack[--nTop];
        FuzzCheck(nNode >= 0 && nNode < nNodes, "a child past the nodes");
        FuzzCheck(++nVisits <= nNodes, "a node walked more often than there are nodes");
        eStaticMeshVisNode const& node = lod.m_nodes[nNode];
        mBox const& box = lod.m_boxes[nNode];
        fVolume += box.max.x - box.min.x;
        if (pData && node.m_nFirstDisplayList != eStaticMeshVisNode::s_nNoDisplayList) {
            int64_t k = node.m_nFirstDisplayList;
            FuzzCheck(k >= lod.m_nFirstDisplayList, "a run before its level");
            while (k < nEnd && !(pData->m_pDisplayLists[k].m_nMaterial & eStaticMeshDisplayList::s_nLastFlag))
                ++k;
            FuzzCheck(k < nEnd, "a run past its level");
        }
        for (int i = 0; i < node.GetNumChildren(); ++i) {
            FuzzCheck(nTop < 32, "a tree past the walk's 32 entries");
            stack[nTop++] = node.GetFirstChild() + i;
        }
    }
    (void)fVolume;
}

// Every display list decoded as the pipeline draws it (vertex format 1:
// indices of 16, 8, 16 and 16 bits), without arrays bound.
void DecodeLists(eStaticMeshVisData const& data)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_NRM, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    for (GXAttr attr : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0})
        GXSetArray(attr, nullptr, 0);
    std::vector<GXHostDraw> draws;
    for (uint32_t i = 0; i < data.m_nNumDisplayLists; ++i) {
        eStaticMeshDisplayList const& list = data.m_pDisplayLists[i];
        FuzzCheck(list.m_pData != nullptr, "a display list without data");
        FuzzCheck(reinterpret_cast<uintptr_t>(list.m_pData) % 32 == 0, "a display list off its 32 bytes");
        draws.clear();
        FuzzCheck(GXHostDecodeDisplayList(list.m_pData, list.m_nSize, &draws), "a display list the pipeline stops in");
        for (GXHostDraw const& draw : draws) {
            for (GXHostVertex const& v : draw.vertices) {
                FuzzCheck(v.idx[0] >= 0 && static_cast<uint32_t>(v.idx[0]) < data.m_nNumPositions,
                          "a position index past the positions");
                FuzzCheck(v.idx[1] >= 0 && v.idx[1] < eNormalTable::s_nNumNormals, "a normal index past the table");
                FuzzCheck(v.idx[2] >= 0 && static_cast<uint32_t>(v.idx[2]) < data.m_nNumPositions * 3,
                          "a colour index past the position array");
                FuzzCheck(v.idx[3] >= 0 && static_cast<uint32_t>(v.idx[3]) < data.m_nNumTexCoords,
                          "a coordinate index past the coordinates");
            }
        }
    }
}

void QueryShape(eMeshShape const& shape)
{
    mBox box;
    shape.GetAABB(&box, mOCS::Identity());
    mVec3 const centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.max.z + 1.0f};
    auto pCollector = std::make_unique<eContactCollector>();
    for (int i = 0; i < shape.m_triLists.GetSize(); ++i) {
        eCollisionInfo info;
        info.m_pShape = &shape;
        info.m_nElement = static_cast<uint16_t>(i);
        mVec3 point, normal;
        float t = 0.0f;
        shape.CastRay(mRay{centre, {0, 0, -1}, 100.0f}, info, &point, &normal, &t);
        mSphere const sphere(centre, 0.5f);
        mCollideInfo const move{centre, {centre.x, centre.y, centre.z - 100.0f}, {0, 0, -1}, 100.0f};
        shape.CastSphere(sphere, move, info, &point, &normal, &t);
        pCollector->Clear();
        pCollector->dir = move.dir;
        pCollector->length = move.length;
        pCollector->toWorld = mOCS::Identity();
        shape.GetSweptContacts(1, &sphere, &move, info, pCollector.get());
        shape.GetEmbedContacts(1, &sphere, info, pCollector.get());
        for (int k = 0; k < eContactCollector::kNumKinds; ++k)
            FuzzCheck(pCollector->count[k] >= 0 && pCollector->count[k] <= eContactCollector::kMaxContacts,
                      "a contact kind past its 32");
    }
}

// bFailed: a read of an empty mesh failed (a refused version keeps what a
// mesh held, so only an empty one must stay empty).
void Exercise(eStaticMesh const& mesh, bool bFailed, Pools& pools)
{
    eStaticMeshVisData const* pData = mesh.GetVisData();
    if (bFailed)
        FuzzCheck(pData == nullptr && mesh.GetCollisionShape() == nullptr && mesh.GetLODs().GetSize() == 0,
                  "a failed read that kept data");
    for (int i = 0; i < mesh.GetLODs().GetSize(); ++i)
        WalkLevel(mesh.GetLODs()[i], pData);
    if (pData) {
        FuzzCheck(cMemPool::GetPoolFromPtr(pData) == &pools.m_video, "drawing data outside the video pool");
        DecodeLists(*pData);
    }
    if (eMeshShape const* pShape = mesh.GetCollisionShape())
        QueryShape(*pShape);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck loadingCheck(pools.m_loading);
        FuzzPoolCheck videoCheck(pools.m_video);
        eStaticMesh* pMesh = new (&pools.m_loading) eStaticMesh(nullptr);
        eStaticMesh* pCopy = new (&pools.m_loading) eStaticMesh(nullptr);
        FuzzCheck(pMesh && pCopy, "the meshes cannot be made");
        Exercise(*pMesh, !FuzzDisc::Read(kInputPath, *pMesh, &pools.m_loading), pools);
        pCopy->AssignCopy(pMesh);
        FuzzCheck(pCopy->GetVisData() == pMesh->GetVisData() &&
                      pCopy->GetLODs().GetSize() == pMesh->GetLODs().GetSize(),
                  "a copy that does not share the drawing data");
        bool const bSourceFirst = nSize > 0 && (pData[nSize - 1] & 1) != 0;
        delete (bSourceFirst ? pMesh : pCopy);
        eStaticMesh* pSurvivor = bSourceFirst ? pCopy : pMesh;
        Exercise(*pSurvivor, false, pools);
        FuzzDisc::Read(kInputPath, *pSurvivor, &pools.m_loading);
        Exercise(*pSurvivor, false, pools);
        delete pSurvivor;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
