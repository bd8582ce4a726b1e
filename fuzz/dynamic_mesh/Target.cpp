// A skinned mesh read from its file as a mesh group reads it: the mesh block
// with its hierarchy, shapes read by type id and shadow data, and its
// platform block into the video pool that the loading pool lists under the
// video-pool key.
//
// Input: the file. What was read is walked as the models use it: node
// transforms composed in index order, each bone's node, each look-at and
// shape node, every shadow vertex's node or bones by its group and runs,
// every edge and triangle, and every skinned chunk's vertices by their
// bone groups and 1-bone runs, its morph deltas and every rigid chunk's
// node. A copy then shares the data; the last input byte chooses which of
// the two goes first, and the survivor reads the file again. Everything is
// deleted: both pools must be as they were.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "models/eDynamicMesh.h"
#include "physics/collision/eShape.h"

#include <vector>

namespace {

constexpr char const* kInputPath = "Meshes/fuzz.msh";

// The loading pool lists the video pool under the key by address, so both live together in one
// object for as long as either is used.
struct Pools {
    cDynamicMemPool m_loading{"Fuzz skinned mesh load", 1u << 20, 0};
    cDynamicMemPool m_video{"Fuzz skinned mesh video", 1u << 20, 0};
    Pools() { m_loading.SetValue(cMemPool::s_videoPoolKey, &m_video); }
};

Pools& GetPools()
{
    // Built on the first input and kept for later ones, so an allocation left behind by one input
    // would still be in the pools for the next.
    static Pools s_pools;
    return s_pools;
}

// The node transforms of a model at the origin, as the playback composes
// them.
void ComposeNodes(eDynamicMesh const& mesh)
{
    int const nNodes = mesh.m_nodes.GetSize();
    // The extra element keeps the vector from being empty when the mesh has no nodes. Element 0
    // stays the identity because the loop starts at 1, which puts the model at the origin.
    std::vector<mOCS> transforms(static_cast<size_t>(nNodes) + 1, mOCS::Identity());
    for (int i = 1; i < nNodes; ++i) {
        int const nParent = mesh.m_nodes[i].m_nParent;
        // A single pass in index order works only if the parent's transform is already composed.
        // Node 3 may hang from 0, 1 or 2, but not from itself or from 4.
        FuzzCheck(nParent >= 0 && nParent < i, "a parent not below its node");
        transforms[static_cast<size_t>(i)].Xform(mesh.m_nodes[i].m_frame, transforms[static_cast<size_t>(nParent)]);
    }
    FuzzCheck(nNodes > 0 || mesh.m_bones.GetSize() == 0, "bones without nodes");
    FuzzCheck(mesh.m_bones.GetSize() <= eDynamicMesh::s_nMaxBones, "more than 255 bones");
    for (int j = 0; j < mesh.m_bones.GetSize(); ++j) {
        // Bones have no node index of their own: they occupy consecutive nodes from
        // m_nFirstBoneNode. With a first node of 2, bone 3 sits on node 5, so the mesh needs at
        // least 6 nodes.
        int const nNode = mesh.m_nFirstBoneNode + j;
        FuzzCheck(nNode >= 0 && nNode < nNodes, "a bone past the nodes");
        mOCS skin;
        skin.Xform(mesh.m_bones[j].m_frame, transforms[static_cast<size_t>(nNode)]);
    }
    for (int i = 0; i < mesh.m_lookAts.GetSize(); ++i)
        FuzzCheck(mesh.m_lookAts[i].m_nNode >= 0 && mesh.m_lookAts[i].m_nNode < nNodes, "a look-at past the nodes");
    for (int i = 0; i < mesh.m_shapes.GetSize(); ++i) {
        eShape const* pShape = mesh.m_shapes[i];
        FuzzCheck(pShape != nullptr, "an empty shape slot");
        FuzzCheck(pShape->m_nNodeIndex >= 0 && pShape->m_nNodeIndex < nNodes, "a shape past the nodes");
        // The lookup goes by name, and two shapes may share one. An earlier shape of the same name
        // is therefore accepted, and a later one is not.
        FuzzCheck(mesh.GetCollisionShapeIndex(pShape->GetName()) <= i, "a shape found after its own index");
    }
}

void WalkShadow(eDynamicMesh const& mesh)
{
    eDynamicMeshExtrudedShadow const* pShadow = mesh.GetExtrudedShadow();
    if (!pShadow)
        return;
    int const nVertices = pShadow->GetNumVertices();
    FuzzCheck(nVertices <= eDynamicMeshExtrudedShadow::s_nMaxVertices, "more than 1,999 shadow vertices");
    FuzzCheck(pShadow->m_nNumTriangles <= eDynamicMeshExtrudedShadow::s_nMaxTriangles,
              "more than 1,020 shadow triangles");
    // The vertices lie in three consecutive groups: on nodes, on one bone, on two bones. With 4
    // node and 6 single vertices out of 12, the groups are 0 to 3, 4 to 9, and 10 to 11.
    int const nNodeEnd = pShadow->m_nNumNodeVertices;
    int const nSingleEnd = nNodeEnd + pShadow->m_nNumSingleVertices;
    // The step is the run length stored in the run's first vertex, so the loop header has no
    // increment.
    for (int i = 0; i < nSingleEnd;) {
        eDynamicMeshShadowVertex const& v = pShadow->m_pVertices[i];
        int const nEnd = i < nNodeEnd ? nNodeEnd : nSingleEnd;
        int const nLimit = i < nNodeEnd ? mesh.m_nodes.GetSize() : mesh.m_bones.GetSize();
        // A length of 0 would leave i where it is and the loop would not end. A run may not cross
        // into the next group either, since the index changes meaning there from node to bone: at
        // vertex 3 of 4 node vertices, a length of 2 fails.
        FuzzCheck(v.GetRunLength() > 0 && v.GetRunLength() <= nEnd - i, "a shadow run past its group");
        for (int k = i; k < i + v.GetRunLength(); ++k)
            FuzzCheck(pShadow->m_pVertices[k].m_nIndex0 < nLimit, "a shadow vertex past its nodes or bones");
        i += v.GetRunLength();
    }
    // Two-bone vertices are not gathered in runs, so each is checked alone, with both of its
    // bones.
    for (int i = nSingleEnd; i < nVertices; ++i)
        FuzzCheck(pShadow->m_pVertices[i].m_nIndex0 < mesh.m_bones.GetSize() &&
                      pShadow->m_pVertices[i].m_nIndex1 < mesh.m_bones.GetSize(),
                  "a two-bone shadow vertex past the bones");
    for (int i = 0; i < pShadow->m_nNumEdges; ++i)
        for (int k = 0; k < 2; ++k) {
            FuzzCheck(pShadow->m_pEdges[i].m_nVertices[k] < nVertices, "an edge past the shadow vertices");
            // Both triangle entries must name a real triangle; no value is let through as a marker
            // for an open edge.
            FuzzCheck(pShadow->m_pEdges[i].m_nTriangles[k] < pShadow->m_nNumTriangles, "an edge past the triangles");
        }
    for (int i = 0; i < pShadow->m_nNumTriangles; ++i)
        for (uint16_t const n : pShadow->m_pTriangles[i].m_nVertices)
            FuzzCheck(n < nVertices, "a triangle past the shadow vertices");
}

void WalkVisData(eDynamicMesh const& mesh, Pools& pools)
{
    eDynamicMeshVisData const* pData = mesh.GetVisData();
    if (!pData)
        return;
    FuzzCheck(cMemPool::GetPoolFromPtr(pData) == &pools.m_video, "drawing data outside the video pool");
    int const nBones = mesh.m_bones.GetSize();
    int nLargest = 0;
    for (int s = 0; s < eDynamicMeshVisData::s_nNumSlots; ++s) {
        for (int c = 0; c < pData->m_nNumSkinned[s]; ++c) {
            eDynamicMeshSkinnedChunk const& chunk = pData->m_pSkinned[s][c];
            uint32_t i = chunk.m_nFirstVertex;
            FuzzCheck(i + chunk.m_nNumVertices <= pData->m_nNumSkinVertices, "a chunk past the skin vertices");
            // Count 0 is the 1-bone group, and counts 1 to 3 are the groups of 2 to 4 bones, laid
            // out one after another. A first vertex of 10 with counts 5, 2, 1, 1 gives 10 to 14,
            // 15 to 16, 17 and 18.
            uint32_t const nOneEnd = i + chunk.m_nBoneCounts[0];
            while (i < nOneEnd) {
                eDynamicMeshSkinVertex const& v = pData->m_pSkinVertices[i];
                FuzzCheck(v.GetRunLength() > 0 && v.GetRunLength() <= nOneEnd - i, "a 1-bone run past its group");
                FuzzCheck(v.m_nBone0 < nBones, "a 1-bone vertex past the bones");
                i += v.GetRunLength();
            }
            for (int g = 1; g < 4; ++g)
                for (uint32_t const nEnd = i + chunk.m_nBoneCounts[g]; i < nEnd; ++i) {
                    FuzzCheck(i < chunk.m_nFirstVertex + chunk.m_nNumVertices, "bone groups past the chunk");
                    eDynamicMeshSkinVertex const& v = pData->m_pSkinVertices[i];
                    uint8_t const bones[4] = {v.m_nBone0, v.m_nBone1, v.m_nBone2, v.GetBone3()};
                    // Group g uses g + 1 bones, so the entries beyond them are not checked.
                    for (int k = 0; k <= g; ++k)
                        FuzzCheck(bones[k] < nBones, "a skin vertex past the bones");
                }
        }
        for (int c = 0; c < pData->m_nNumRigid[s]; ++c)
            FuzzCheck(pData->m_pRigid[s][c].m_nNode < mesh.m_nodes.GetSize(), "a rigid chunk past the nodes");
        int const nMorphs = pData->m_nNumMorphs[s];
        nLargest = nMorphs > nLargest ? nMorphs : nLargest;
        if (nMorphs == 0)
            continue;
        FuzzCheck(nMorphs < 32 && pData->m_nNumSkinned[s] > 0, "morph targets without their chunk");
        // Morph targets act on the slot's first skinned chunk, which is why the check above
        // demands one before this element is taken.
        eDynamicMeshSkinnedChunk const& first = pData->m_pSkinned[s][0];
        FuzzCheck(first.m_nNumVertices <= 2999, "a morphing chunk of more than 2,999 vertices");
        for (int t = 0; t < nMorphs; ++t) {
            eDynamicMeshMorphTarget const& target = pData->m_pMorphs[s][t];
            // The morph applies each delta to a vertex of the chunk.
            int64_t nSum = 0;
            for (uint32_t d = 0; d < target.m_nNumDeltas; ++d) {
                uint16_t const nVertex = target.m_pDeltas[d].m_nVertex;
                FuzzCheck(nVertex < first.m_nNumVertices, "a delta past its chunk");
                // Delta indices count from the chunk's first vertex, not from the start of the
                // shared vertex array, hence the offset.
                nSum += pData->m_pSkinVertices[first.m_nFirstVertex + nVertex].m_position[0];
            }
            // The bound is the lowest sum that signed 16-bit coordinates can give, for example
            // -98,304 for 3 deltas. The 64-bit factor keeps the product signed.
            FuzzCheck(nSum >= -int64_t{0x8000} * target.m_nNumDeltas, "a position sum out of range");
        }
    }
    // Slots without morph targets leave nLargest alone, so a mesh with drawing data but no morphs
    // must store 0.
    FuzzCheck(mesh.m_nLargestMorphCount == nLargest, "a largest morph count that is not the largest");
}

// With bFailed set, the mesh must first prove empty; the walks then run all the same and must cope
// with having no nodes, shadow or drawing data.
void Exercise(eDynamicMesh const& mesh, bool bFailed, Pools& pools)
{
    if (bFailed)
        FuzzCheck(mesh.GetVisData() == nullptr && mesh.GetExtrudedShadow() == nullptr && mesh.m_nodes.GetSize() == 0 &&
                      mesh.m_shapes.GetSize() == 0,
                  "a failed read that kept data");
    FuzzCheck(mesh.m_nSlotCount >= 0 && mesh.m_nSlotCount <= 32, "a slot count outside 0 to 32");
    ComposeNodes(mesh);
    WalkShadow(mesh);
    WalkVisData(mesh, pools);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Pools& pools = GetPools();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        // Both checks are declared before the meshes are made and end with this block, after the
        // last delete, so they span every allocation of the input.
        FuzzPoolCheck loadingCheck(pools.m_loading);
        FuzzPoolCheck videoCheck(pools.m_video);
        eDynamicMesh* pMesh = new (&pools.m_loading) eDynamicMesh(nullptr);
        eDynamicMesh* pCopy = new (&pools.m_loading) eDynamicMesh(nullptr);
        FuzzCheck(pMesh && pCopy, "the meshes cannot be made");
        // The read is an argument, so it has finished before the body of Exercise looks at the
        // mesh.
        Exercise(*pMesh, !FuzzDisc::Read(kInputPath, *pMesh, &pools.m_loading), pools);
        pCopy->AssignCopy(pMesh);
        // This holds after a failed read too: both sides then have null pointers and no nodes.
        FuzzCheck(pCopy->GetVisData() == pMesh->GetVisData() &&
                      pCopy->GetExtrudedShadow() == pMesh->GetExtrudedShadow() &&
                      pCopy->m_nodes.GetSize() == pMesh->m_nodes.GetSize(),
                  "a copy that does not share the drawing data");
        // An odd last byte deletes the source first; an even one, or an empty input, deletes the
        // copy.
        bool const bSourceFirst = nSize > 0 && (pData[nSize - 1] & 1) != 0;
        delete (bSourceFirst ? pMesh : pCopy);
        eDynamicMesh* pSurvivor = bSourceFirst ? pCopy : pMesh;
        // The shared data must outlive the mesh that was just deleted, so the survivor is walked
        // before the next read replaces anything.
        Exercise(*pSurvivor, false, pools);
        // This read goes into a mesh that already holds data, unlike the first, so the old
        // contents have to be released or replaced for the pools to balance.
        FuzzDisc::Read(kInputPath, *pSurvivor, &pools.m_loading);
        Exercise(*pSurvivor, false, pools);
        delete pSurvivor;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
