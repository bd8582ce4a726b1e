/*
 * Loads, checks, writes, shares and frees a model mesh made of nodes, bones, look-ats, collision
 * shapes, an optional extruded shadow and drawing data in video memory. Read fills the hierarchy
 * first, because shapes, shadow and drawing data hold indices into the nodes and bones, and these
 * are tested before the mesh is accepted. A bad hierarchy, shape or shadow empties the mesh, while
 * drawing data that only fails its own checks is dropped and the mesh stays. Copies join the
 * source's shadow and drawing data through shares, and the data is destroyed when Free or
 * PlatformFree gives up the last one.
 */
#include "models/eDynamicMesh.h"

#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eNormalTable.h"
#include "physics/collision/eShape.h"
#include "platform/eVideoPlatform.h"
#include "sdk/os.h"
#include "world/eWorldBlocks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace {

constexpr unsigned int kDynamicMeshVersion = 8;
constexpr unsigned int kOldestDynamicMeshVersion = 6;
// The version whose retired collision list the shapes replaced.
constexpr unsigned int kRetiredCollisionVersion = 6;
constexpr unsigned int kShadowVersion = 8;
constexpr unsigned int kPlatformVersion = 1;

// The fewest stored bytes of the records, for the count checks.
constexpr unsigned int kStoredFrame = 48;
constexpr unsigned int kStoredName = 28;
// 80 bytes: 4 for the parent index, 48 for the frame and 28 for the name.
constexpr unsigned int kStoredNode = 4 + kStoredFrame + kStoredName;
// 116 bytes: name 28, node index 4, frame 48 and three 12-byte vectors of the rest basis.
constexpr unsigned int kStoredLookAt = kStoredName + 4 + kStoredFrame + 36;
// 68 bytes: an int, fifteen floats and two shorts, just as the old-version branch of ReadShapes
// consumes them.
constexpr unsigned int kStoredRetiredEntry = 4 + 60 + 4;
constexpr unsigned int kStoredRetiredPoint = 12 + 4;
constexpr uint32_t kStoredShadowVertex = 16;
constexpr uint32_t kStoredShadowEdge = 8;
constexpr uint32_t kStoredShadowTriangle = 6;
// The retired entry kind followed by a nested block.
constexpr short kRetiredNestedKind = 3;
constexpr int kShadowVertexAlignment = 16;
// CheckVisData refuses a count that reaches this value, so a slot holds at most 31 targets.
constexpr int kMaxMorphTargets = 32;
// Compared with a plain greater-than, so a chunk of exactly 2999 vertices still passes.
constexpr uint32_t kMaxMorphingVertices = 2999;

// Returns raw, unconstructed memory. Null comes back for a count of zero as well as for a failed
// allocation, so a caller has to look at its count to tell the two apart, as ReadShadow does.
template <class T>
T* AllocIn(cMemPool* pPool, uint64_t nCount, int nAlignment)
{
    // Without a reading pool the fallback pool holds it.
    cMemAllocator* pAllocator = (pPool ? pPool : cMemPool::GetFallbackPool())->GetAllocator();
    uint64_t const nBytes = nCount * sizeof(T);
    // The allocator takes a 32-bit size; a larger product would be cut short by the cast and give
    // too small a block.
    if (!pAllocator || nBytes == 0 || nBytes > UINT32_MAX)
        return nullptr;
    void* pBlock = pAllocator->Malloc(static_cast<unsigned int>(nBytes), nAlignment, __FILE__, __LINE__);
    return static_cast<T*>(pBlock);
}

void ReadBasis(cReadBlock& block, mBasis& basis)
{
    eReadVec3(block, basis.right);
    eReadVec3(block, basis.forward);
    eReadVec3(block, basis.up);
}

void WriteBasis(cWriteBlock& block, mBasis const& basis)
{
    eWriteVec3(block, basis.right);
    eWriteVec3(block, basis.forward);
    eWriteVec3(block, basis.up);
}

// Each run of a group [nFirst, nEnd) starts with its length and stays in the
// group; the index of each run's first vertex is below nLimit.
bool ShadowRunsFit(eDynamicMeshShadowVertex const* pVertices, int nFirst, int nEnd, int nLimit)
{
    // The index moves on by whole runs. In a group [0, 5) a first run of 3 leads to vertex 3,
    // where a length of 1 or 2 is accepted and 3 is refused for leaving the group.
    for (int i = nFirst; i < nEnd;) {
        int const nRun = pVertices[i].GetRunLength();
        // A length of zero has to be refused here, or the loop would never advance.
        if (nRun == 0 || nRun > nEnd - i)
            return false;
        // Each vertex of the run is held against the limit, not just the one that carries the
        // length.
        for (int j = i; j < i + nRun; ++j)
            if (pVertices[j].m_nIndex0 >= nLimit)
                return false;
        i += nRun;
    }
    return true;
}

// The vertices lie in three consecutive groups: placed by a node, by one bone, and by two bones.
// Counts of 4, 6 and 2 give [0, 4) tested against the nodes and [4, 10) and [10, 12) tested
// against the bones. The counts must already be known to be non-negative and backed by arrays,
// which ReadShadow sees to before it calls this.
bool CheckShadow(eDynamicMeshExtrudedShadow const& shadow, int nNodes, int nBones)
{
    int const nVertices = shadow.GetNumVertices();
    int const nNode = shadow.m_nNumNodeVertices;
    int const nSingleEnd = nNode + shadow.m_nNumSingleVertices;
    if (!ShadowRunsFit(shadow.m_pVertices, 0, nNode, nNodes) ||
        !ShadowRunsFit(shadow.m_pVertices, nNode, nSingleEnd, nBones))
        return false;
    for (int i = nSingleEnd; i < nVertices; ++i)
        if (shadow.m_pVertices[i].m_nIndex0 >= nBones || shadow.m_pVertices[i].m_nIndex1 >= nBones)
            return false;
    for (int i = 0; i < shadow.m_nNumEdges; ++i) {
        eDynamicMeshShadowEdge const& edge = shadow.m_pEdges[i];
        // An edge has two vertices and two triangles. A triangle index of -1 is accepted although
        // it names no triangle; anything lower, or at or past the triangle count, is refused.
        for (int k = 0; k < 2; ++k)
            if (edge.m_nVertices[k] >= nVertices || edge.m_nTriangles[k] < -1 ||
                edge.m_nTriangles[k] >= shadow.m_nNumTriangles)
                return false;
    }
    for (int i = 0; i < shadow.m_nNumTriangles; ++i)
        for (uint16_t const nVertex : shadow.m_pTriangles[i].m_nVertices)
            if (nVertex >= nVertices)
                return false;
    return true;
}

// A skinned chunk's range, groups, 1-bone runs and bones against the skin
// vertices.
bool CheckSkinnedChunk(eDynamicMeshSkinnedChunk const& chunk, eDynamicMeshVisData const& data, int nBones)
{
    // The chunk's vertices are sorted by how many bones move them, one to four, with a count for
    // each group. With a first vertex of 100 and counts 10, 4, 2 and 0, the one-bone group is 100
    // to 109, the two-bone group 110 to 113 and the three-bone group 114 to 115.
    uint32_t const nFirst = chunk.m_nFirstVertex;
    uint32_t const nEnd = nFirst + chunk.m_nNumVertices;
    uint32_t nGroups = 0;
    for (uint16_t const nCount : chunk.m_nBoneCounts)
        nGroups += nCount;
    // Must come before the loops below: they index the vertex array by these counts and rely on
    // the groups staying inside the chunk, and the chunk inside the array.
    if (nEnd > data.m_nNumSkinVertices || nGroups > chunk.m_nNumVertices)
        return false;
    eDynamicMeshSkinVertex const* pVertices = data.m_pSkinVertices;
    uint32_t const nOneEnd = nFirst + chunk.m_nBoneCounts[0];
    for (uint32_t i = nFirst; i < nOneEnd;) {
        // In the one-bone group the bone index is tested at the first vertex of each run. The
        // length must be at least 1, so that the loop advances, and must not reach into the
        // two-bone group.
        uint32_t const nRun = pVertices[i].GetRunLength();
        if (nRun == 0 || nRun > nOneEnd - i || pVertices[i].m_nBone0 >= nBones)
            return false;
        i += nRun;
    }
    uint32_t i = nOneEnd;
    // Group n uses n + 1 bones, and i carries on from one group to the next without being reset.
    for (int nGroup = 1; nGroup < 4; ++nGroup) {
        for (uint32_t const nGroupEnd = i + chunk.m_nBoneCounts[nGroup]; i < nGroupEnd; ++i) {
            eDynamicMeshSkinVertex const& v = pVertices[i];
            uint8_t const bones[4] = {v.m_nBone0, v.m_nBone1, v.m_nBone2, v.GetBone3()};
            // Tests only the bones the group uses: for nGroup 2 these are entries 0 to 2. The
            // fourth is looked at in the last group alone, so the other vertices may hold any
            // value there.
            for (int k = 0; k <= nGroup; ++k)
                if (bones[k] >= nBones)
                    return false;
        }
    }
    return true;
}

bool CheckVisData(eDynamicMeshVisData const& data, int nNodes, int nBones)
{
    // A rigid chunk's colours are the rigid positions seen as 2-byte colours
    // when the model has no instance colours.
    uint64_t const nRigidColors = uint64_t{data.m_nNumRigidPositions} * 3;
    // A rigid position is three 2-byte coordinates, so 100 positions allow 300 colour indices.
    // That product is widened to 64 bits before the multiplication, so a large count cannot wrap
    // to a small limit.
    eMeshListIndex const rigidFormat[] = {{2, data.m_nNumRigidPositions},
                                          {1, eNormalTable::s_nNumNormals},
                                          {2, nRigidColors},
                                          {2, data.m_nNumRigidTexCoords}};
    for (int s = 0; s < eDynamicMeshVisData::s_nNumSlots; ++s) {
        // Every skinned chunk of a slot draws from the skinned range of the
        // slot's first chunk (positions and normals), and from the whole
        // skinned texture-coordinate array.
        uint32_t const nSkinned = data.m_nNumSkinned[s] > 0 ? data.m_pSkinned[s][0].m_nNumVertices : 0;
        eMeshListIndex const skinnedFormat[] = {{2, nSkinned}, {2, nSkinned}, {2, data.m_nNumSkinTexCoords}};
        for (int i = 0; i < data.m_nNumSkinned[s]; ++i) {
            eDynamicMeshSkinnedChunk const& chunk = data.m_pSkinned[s][i];
            // The vertex ranges and bones are checked first, then the indices inside the display
            // list. The list is walked against the bytes that were really loaded for it, m_nSize.
            if (!CheckSkinnedChunk(chunk, data, nBones) ||
                !eMeshCheckDisplayList(static_cast<uint8_t const*>(chunk.m_pDisplayList), chunk.m_nSize, skinnedFormat,
                                       3, eVideoPlatform::VERTEX_FORMAT_SKINNED))
                return false;
        }
        for (int i = 0; i < data.m_nNumRigid[s]; ++i) {
            eDynamicMeshRigidChunk const& chunk = data.m_pRigid[s][i];
            if (chunk.m_nNode >= nNodes ||
                !eMeshCheckDisplayList(static_cast<uint8_t const*>(chunk.m_pDisplayList), chunk.m_nSize, rigidFormat, 4,
                                       eVideoPlatform::VERTEX_FORMAT_STATIC))
                return false;
        }
        // What follows concerns morph targets alone, so a slot without any may also be without
        // skinned chunks.
        if (data.m_nNumMorphs[s] == 0)
            continue;
        // The deltas move vertices of the slot's first skinned chunk.
        if (data.m_nNumMorphs[s] >= kMaxMorphTargets || data.m_nNumSkinned[s] == 0)
            return false;
        // Element 0 exists here, because a slot with targets but no skinned chunk has just been
        // refused.
        uint32_t const nChunkVertices = data.m_pSkinned[s][0].m_nNumVertices;
        if (nChunkVertices > kMaxMorphingVertices)
            return false;
        for (int t = 0; t < data.m_nNumMorphs[s]; ++t) {
            eDynamicMeshMorphTarget const& target = data.m_pMorphs[s][t];
            for (uint32_t d = 0; d < target.m_nNumDeltas; ++d)
                if (target.m_pDeltas[d].m_nVertex >= nChunkVertices)
                    return false;
        }
    }
    return true;
}

// A display list: its size and bytes, 32-byte aligned in the video pool.
bool ReadDisplayList(cReadBlock& block, cMemAllocator* pVideo, void** ppList, uint32_t* pnSize)
{
    if (eMeshBytesLeft(block) < sizeof(uint32_t))
        return false;
    block.Read(*pnSize);
    // The size is held against what is left in the block before memory is asked for, so a damaged
    // size cannot cause a huge allocation or a read past the block.
    if (*pnSize > eMeshBytesLeft(block))
        return false;
    *ppList = eMeshAllocVideo(pVideo, *pnSize > 0 ? *pnSize : 1);
    // An empty list still gets a block of 1 byte, so null here means a failed allocation and
    // nothing else.
    if (!*ppList)
        return false;
    block.Read(static_cast<int>(*pnSize), static_cast<unsigned char*>(*ppList));
    // The graphics hardware fetches lists from main memory and does not see the processor's data
    // cache, so the bytes just read are written back. The NoSync form does not wait for the store
    // to finish.
    DCStoreRangeNoSync(*ppList, *pnSize);
    return true;
}

// Gives every record its initial value before anything is read into it. DestroyVisData walks the
// counts and pointers of a partly read tree, so a record that was never reached must not hold
// stray memory.
template <class T>
T* AllocVideoRecords(cMemAllocator* pVideo, uint64_t nCount)
{
    void* pBlock = eMeshAllocVideo(pVideo, nCount * sizeof(T));
    if (!pBlock)
        return nullptr;
    T* pRecords = static_cast<T*>(pBlock);
    for (uint64_t i = 0; i < nCount; ++i)
        ::new (static_cast<void*>(pRecords + i)) T{};
    return pRecords;
}

// A u32 count and that many records of nStoredBytes, each read by readOne.
template <class T, class F>
bool ReadVideoArray(cReadBlock& block, cMemAllocator* pVideo, uint32_t nStoredBytes, uint32_t* pnCount, T** ppArray,
                    F&& readOne)
{
    // The count stays in a local until the array exists. Cleanup therefore never meets a count
    // without its array.
    uint32_t nCount = 0;
    if (!eMeshReadRecordCount(block, nStoredBytes, &nCount))
        return false;
    // An empty array is a success: the caller's count and pointer keep their initial values.
    if (nCount == 0)
        return true;
    *ppArray = AllocVideoRecords<T>(pVideo, nCount);
    if (!*ppArray)
        return false;
    *pnCount = nCount;
    for (uint32_t i = 0; i < nCount; ++i)
        readOne((*ppArray)[i]);
    return true;
}

// Reads one slot in three parts, skinned chunks, rigid chunks and morph targets, each led by a
// one-byte count. It frees nothing when it fails: what was read so far hangs from pData, and
// PlatformRead hands that to DestroyVisData.
bool ReadSlot(cReadBlock& block, cMemAllocator* pVideo, eDynamicMeshVisData* pData, int s)
{
    // 22 bytes for the fixed fields, the last 4 + 8 being the list size and the bone counts. The
    // bytes of the display list come on top and are checked by ReadDisplayList.
    constexpr uint32_t kStoredSkinned = 2 + 2 + 4 + 2 + 4 + 8;
    constexpr uint32_t kStoredRigid = 4 + 4 + 2 + 4;
    constexpr uint32_t kStoredMorph = 8;
    constexpr uint32_t kStoredDelta = 8;
    unsigned char nCount = 0;
    if (eMeshBytesLeft(block) < 1)
        return false;
    block.Read(nCount);
    if (nCount > 0) {
        // Three chunks need at least 66 bytes, so a count the block cannot hold is refused before
        // anything is allocated.
        if (uint64_t{nCount} * kStoredSkinned > eMeshBytesLeft(block))
            return false;
        pData->m_pSkinned[s] = AllocVideoRecords<eDynamicMeshSkinnedChunk>(pVideo, nCount);
        if (!pData->m_pSkinned[s])
            return false;
        // Set only after the array exists, and before the chunks are read, so that display lists
        // loaded before a later failure are still found and freed.
        pData->m_nNumSkinned[s] = nCount;
        for (int i = 0; i < nCount; ++i) {
            eDynamicMeshSkinnedChunk& chunk = pData->m_pSkinned[s][i];
            block.Read(chunk.m_nFirstVertex);
            block.Read(chunk.m_nNumVertices);
            block.Read(chunk.m_nTriangles);
            block.Read(chunk.m_nValue);
            // The bone counts are stored behind the display list, so their 8 bytes can only be
            // tested once the list has been consumed.
            if (!ReadDisplayList(block, pVideo, &chunk.m_pDisplayList, &chunk.m_nSize) || eMeshBytesLeft(block) < 8)
                return false;
            block.Read(4, chunk.m_nBoneCounts);
        }
    }
    if (eMeshBytesLeft(block) < 1)
        return false;
    block.Read(nCount);
    if (nCount > 0) {
        if (uint64_t{nCount} * kStoredRigid > eMeshBytesLeft(block))
            return false;
        pData->m_pRigid[s] = AllocVideoRecords<eDynamicMeshRigidChunk>(pVideo, nCount);
        if (!pData->m_pRigid[s])
            return false;
        pData->m_nNumRigid[s] = nCount;
        for (int i = 0; i < nCount; ++i) {
            eDynamicMeshRigidChunk& chunk = pData->m_pRigid[s][i];
            block.Read(2, chunk.m_nValues);
            block.Read(chunk.m_nTriangles);
            block.Read(chunk.m_nNode);
            if (!ReadDisplayList(block, pVideo, &chunk.m_pDisplayList, &chunk.m_nSize))
                return false;
        }
    }
    if (eMeshBytesLeft(block) < 1)
        return false;
    block.Read(nCount);
    // The morph targets are the last part, so a slot without them is complete here.
    if (nCount == 0)
        return true;
    if (uint64_t{nCount} * kStoredMorph > eMeshBytesLeft(block))
        return false;
    pData->m_pMorphs[s] = AllocVideoRecords<eDynamicMeshMorphTarget>(pVideo, nCount);
    if (!pData->m_pMorphs[s])
        return false;
    pData->m_nNumMorphs[s] = nCount;
    for (int i = 0; i < nCount; ++i) {
        eDynamicMeshMorphTarget& target = pData->m_pMorphs[s][i];
        uint32_t nDeltas = 0;
        if (!eMeshReadRecordCount(block, kStoredDelta + 4, &nDeltas) && nDeltas != 0)
            return false;
        // The scale comes before the deltas: 5 deltas need 4 + 40 bytes. Testing for the first 4
        // on their own keeps the unsigned subtraction from wrapping.
        if (eMeshBytesLeft(block) < 4 || uint64_t{nDeltas} * kStoredDelta > eMeshBytesLeft(block) - 4)
            return false;
        block.Read(target.m_fScale);
        // A target without deltas keeps its scale and has no array.
        if (nDeltas == 0)
            continue;
        target.m_pDeltas = AllocVideoRecords<eDynamicMeshMorphDelta>(pVideo, nDeltas);
        if (!target.m_pDeltas)
            return false;
        target.m_nNumDeltas = nDeltas;
        for (uint32_t d = 0; d < nDeltas; ++d) {
            block.Read(3, target.m_pDeltas[d].m_delta);
            block.Read(target.m_pDeltas[d].m_nVertex);
        }
    }
    return true;
}

bool ReadVisData(cReadBlock& block, cMemAllocator* pVideo, eDynamicMeshVisData* pData)
{
    // The bones sit between the other fields, so the reads must keep this order: three position
    // values, two bones, three normal bytes, the third bone and four tail values make up the
    // 16-byte record passed below.
    auto const readSkin = [&](eDynamicMeshSkinVertex& v) {
        block.Read(3, v.m_position);
        block.Read(v.m_nBone0);
        block.Read(v.m_nBone1);
        block.Read(3, reinterpret_cast<char*>(v.m_normal));
        block.Read(v.m_nBone2);
        block.Read(4, v.m_tail);
    };
    // Two s16 coordinates, each a host-order half of the word's storage: the
    // vertex fetch reads them as two components in the CPU's order.
    auto const readTexCoord = [&](uint32_t& n) {
        short st[2];
        block.Read(2, st);
        std::memcpy(&n, st, sizeof n);
    };
    auto const readPos = [&](eDynamicMeshVisPos& p) {
        block.Read(p.x);
        block.Read(p.y);
        block.Read(p.z);
    };
    // The four arrays follow one another in the file, and each call starts where the one before it
    // stopped, so neither the order nor the record sizes 16, 4, 6 and 4 can change without the
    // file format.
    if (!ReadVideoArray(block, pVideo, 16, &pData->m_nNumSkinVertices, &pData->m_pSkinVertices, readSkin) ||
        !ReadVideoArray(block, pVideo, 4, &pData->m_nNumSkinTexCoords, &pData->m_pSkinTexCoords, readTexCoord) ||
        !ReadVideoArray(block, pVideo, 6, &pData->m_nNumRigidPositions, &pData->m_pRigidPositions, readPos) ||
        !ReadVideoArray(block, pVideo, 4, &pData->m_nNumRigidTexCoords, &pData->m_pRigidTexCoords, readTexCoord))
        return false;
    // These three arrays must reach main memory before the graphics hardware fetches from them.
    // The skin vertices get no such store here.
    DCStoreRangeNoSync(pData->m_pSkinTexCoords, pData->m_nNumSkinTexCoords * 4);
    DCStoreRangeNoSync(pData->m_pRigidPositions, pData->m_nNumRigidPositions * 6);
    DCStoreRangeNoSync(pData->m_pRigidTexCoords, pData->m_nNumRigidTexCoords * 4);
    // Every slot is stored, even those beyond the mesh's slot count, so the loop must not stop at
    // m_nSlotCount.
    for (int s = 0; s < eDynamicMeshVisData::s_nNumSlots; ++s)
        if (!ReadSlot(block, pVideo, pData, s))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

C_TYPE_DEFINE(eDynamicMesh, eMesh, .m_nTypeId = 28);

eDynamicMesh::eDynamicMesh(cBase* pOwner) : eMesh(pOwner, 1024.0f, 1.0f / 1024.0f) {}

// The shadow and the drawing data may be shared with other meshes, so they are given up through
// Free rather than destroyed directly.
eDynamicMesh::~eDynamicMesh()
{
    Free();
    m_shapes.RemoveAll();
    m_lookAts.RemoveAll();
    m_bones.RemoveAll();
    m_nodes.RemoveAll();
}

// Writes the current version whatever version was loaded, so a mesh read from version 6 is stored
// with an empty shape list in place of the old collision data. The order of the fields is the
// order in which Read, ReadHierarchy, ReadShapes and ReadShadow take them.
void eDynamicMesh::Write(cFile& file) const
{
    cWriteBlock block(file, kDynamicMeshVersion);
    eMesh::Write(file);
    block.Write(m_nFirstBoneNode);
    block.Write(4, m_nReserved16);
    block.Write(m_nodes.GetSize());
    for (int i = 0; i < m_nodes.GetSize(); ++i) {
        block.Write(static_cast<int>(m_nodes[i].m_nParent));
        eWriteFrame(block, m_nodes[i].m_frame);
        m_nodes[i].m_name.Write(block);
    }
    block.Write(m_bones.GetSize());
    for (int i = 0; i < m_bones.GetSize(); ++i)
        eWriteFrame(block, m_bones[i].m_frame);
    block.Write(m_lookAts.GetSize());
    for (int i = 0; i < m_lookAts.GetSize(); ++i) {
        eDynamicMeshLookAt const& lookAt = m_lookAts[i];
        lookAt.m_name.Write(block);
        block.Write(static_cast<int>(lookAt.m_nNode));
        eWriteFrame(block, lookAt.m_frame);
        WriteBasis(block, lookAt.m_rest);
    }
    m_shapes.Write(block);
    block.Write(m_pShadow != nullptr);
    if (m_pShadow) {
        eDynamicMeshExtrudedShadow const& shadow = *m_pShadow;
        // Must match the order of the counts array in ReadShadow, since the values carry no tags.
        for (int32_t const n : {shadow.m_nNumNodeVertices, shadow.m_nNumSingleVertices, shadow.m_nNumDoubleVertices,
                                shadow.m_nNumEdges, shadow.m_nNumTriangles, shadow.m_nSlot})
            block.Write(static_cast<int>(n));
        for (int i = 0; i < shadow.GetNumVertices(); ++i) {
            eDynamicMeshShadowVertex const& v = shadow.m_pVertices[i];
            eWriteVec3(block, v.m_position);
            // With the 12 bytes of the position these four make up the 16 of kStoredShadowVertex.
            for (uint8_t const n : {v.m_nIndex0, v.m_nIndex1, v.m_nByte2, v.m_nByte3})
                block.Write(static_cast<unsigned char>(n));
        }
        for (int i = 0; i < shadow.m_nNumEdges; ++i) {
            block.Write(2, shadow.m_pEdges[i].m_nVertices);
            block.Write(2, shadow.m_pEdges[i].m_nTriangles);
        }
        for (int i = 0; i < shadow.m_nNumTriangles; ++i)
            block.Write(3, shadow.m_pTriangles[i].m_nVertices);
    }
    // Nothing of m_pVisData is written by this method; this call stands where PlatformRead expects
    // its block.
    eMeshWriteNoPlatform(file);
    block.End();
}

bool eDynamicMesh::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kDynamicMeshVersion, true);
    if (!eMeshAcceptBlock(block, *this, kOldestDynamicMeshVersion, kDynamicMeshVersion, pPool))
        return false;
    unsigned int const nVersion = block.GetVersion();
    // Taken after the mesh part was accepted, so that only failures from here on count against
    // this part.
    uint32_t const nFailures = file.GetFailureCount();
    // ReadShadow and PlatformRead store new pointers, so the old data has to be given up first or
    // it would be lost.
    Free();
    // The order matters. ReadShadow tests its indices against the nodes and bones read before it,
    // and CheckMesh goes through the shapes. Versions 6 and 7 hold no shadow and go straight on.
    bool bRead = ReadHierarchy(block) && ReadShapes(block, nVersion) &&
        (nVersion < kShadowVersion || ReadShadow(block, pPool)) && file.GetFailureCount() == nFailures && CheckMesh();
    if (bRead)
        PlatformRead(file, pPool);
    // PlatformRead returns nothing, so a file error in it shows only in the failure count and
    // empties the whole mesh. Drawing data refused without a file error leaves the count alone,
    // and the mesh loads without it.
    if (!bRead || file.GetFailureCount() != nFailures) {
        Free();
        // The mesh part was accepted, but an empty mesh draws no slots.
        m_nSlotCount = 0;
        m_nodes.RemoveAll();
        m_bones.RemoveAll();
        m_lookAts.RemoveAll();
        m_shapes.RemoveAll();
        block.Skip();
        return false;
    }
    block.Skip();
    return true;
}

bool eDynamicMesh::ReadHierarchy(cReadBlock& block)
{
    block.Read(m_nFirstBoneNode);
    block.Read(4, m_nReserved16);
    int nCount = 0;
    m_nodes.RemoveAll();
    m_bones.RemoveAll();
    m_lookAts.RemoveAll();
    // The count is held against the fewest bytes it needs, 800 for 10 nodes, before the array is
    // sized.
    if (!cArrayReadCount(block, kStoredNode, cArrayBase<eDynamicMeshNode>::s_nMaxSize, &nCount))
        return false;
    if (nCount > 0 && !m_nodes.SetSize(nCount, eDynamicMeshNode())) {
        cArrayFailRead(block);
        return false;
    }
    // A failed read does not stop these loops. They are bounded by the accepted count, and Read
    // compares the failure count afterwards.
    for (int i = 0; i < nCount; ++i) {
        block.Read(m_nodes[i].m_nParent);
        eReadFrame(block, m_nodes[i].m_frame);
        m_nodes[i].m_name.Read(block);
    }
    if (!cArrayReadCount(block, kStoredFrame, cArrayBase<eDynamicMeshBone>::s_nMaxSize, &nCount))
        return false;
    if (nCount > 0 && !m_bones.SetSize(nCount, eDynamicMeshBone())) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nCount; ++i)
        eReadFrame(block, m_bones[i].m_frame);
    if (!cArrayReadCount(block, kStoredLookAt, cArrayBase<eDynamicMeshLookAt>::s_nMaxSize, &nCount))
        return false;
    if (nCount > 0 && !m_lookAts.SetSize(nCount, eDynamicMeshLookAt())) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nCount; ++i) {
        eDynamicMeshLookAt& lookAt = m_lookAts[i];
        lookAt.m_name.Read(block);
        block.Read(lookAt.m_nNode);
        eReadFrame(block, lookAt.m_frame);
        ReadBasis(block, lookAt.m_rest);
    }
    return true;
}

// Leaves one shape in each slot, or none at all for version 6, whose collision list is only read
// past so that the block's position ends up behind it.
bool eDynamicMesh::ReadShapes(cReadBlock& block, unsigned int nVersion)
{
    if (nVersion > kRetiredCollisionVersion) {
        if (!m_shapes.Read(block))
            return false;
        // Every model makes one collider a shape: an empty slot has none.
        for (int i = 0; i < m_shapes.GetSize(); ++i)
            if (!m_shapes[i])
                return false;
        return true;
    }
    m_shapes.RemoveAll();
    int nCount = 0;
    if (!cArrayReadCount(block, kStoredRetiredEntry, cArrayBase<int>::s_nMaxSize, &nCount))
        return false;
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    // Stops at the first failure: after one, the kind is not reliable and could open a nested
    // block at a wrong place.
    for (int i = 0; i < nCount && file.GetFailureCount() == nFailures; ++i) {
        int nValue = 0;
        float fValue = 0.0f;
        block.Read(nValue);
        for (int k = 0; k < 15; ++k)
            block.Read(fValue);
        short nKind = 0;
        short nOther = 0;
        block.Read(nKind);
        block.Read(nOther);
        if (nKind == kRetiredNestedKind) {
            // The nested block is opened for its extent only, then skipped, which steps over
            // contents of any length without knowing their layout.
            cReadBlock nested(block.GetFile(), 0, true);
            nested.Skip();
        }
    }
    if (!cArrayReadCount(block, kStoredRetiredPoint, cArrayBase<int>::s_nMaxSize, &nCount))
        return false;
    // The points and their ints lie in two separate runs, all vectors first, so the loops cannot
    // be merged. One count covers both, 12 + 4 bytes for each point.
    for (int i = 0; i < nCount; ++i) {
        mVec3 point;
        eReadVec3(block, point);
    }
    for (int i = 0; i < nCount; ++i) {
        int nValue = 0;
        block.Read(nValue);
    }
    return file.GetFailureCount() == nFailures;
}

// Returns true with no shadow when the flag is unset. On failure it leaves the partly read record
// in m_pShadow and relies on Read to call Free.
bool eDynamicMesh::ReadShadow(cReadBlock& block, cMemPool* pPool)
{
    bool bPresent = false;
    block.Read(bPresent);
    if (!bPresent)
        return true;
    auto* pShadow = AllocIn<eDynamicMeshExtrudedShadow>(pPool, 1, alignof(eDynamicMeshExtrudedShadow));
    if (!pShadow) {
        cArrayFailRead(block);
        return false;
    }
    ::new (static_cast<void*>(pShadow)) eDynamicMeshExtrudedShadow{};
    m_pShadow = pShadow;
    // m_pShadow already points at this record, before its arrays exist, so each return below
    // leaves everything allocated so far within reach of Free.
    eDynamicMeshExtrudedShadow& shadow = *pShadow;
    int32_t* counts[] = {&shadow.m_nNumNodeVertices, &shadow.m_nNumSingleVertices, &shadow.m_nNumDoubleVertices,
                         &shadow.m_nNumEdges,        &shadow.m_nNumTriangles,      &shadow.m_nSlot};
    for (int32_t* pCount : counts)
        block.Read(*pCount);
    // Summed in 64 bits: three counts of 2,000,000,000 give 6,000,000,000, which would wrap in 32
    // bits and could slip under the limit.
    int64_t const nVertices =
        int64_t{shadow.m_nNumNodeVertices} + shadow.m_nNumSingleVertices + shadow.m_nNumDoubleVertices;
    if (shadow.m_nNumNodeVertices < 0 || shadow.m_nNumSingleVertices < 0 || shadow.m_nNumDoubleVertices < 0 ||
        shadow.m_nNumEdges < 0 || shadow.m_nNumTriangles < 0 ||
        nVertices > eDynamicMeshExtrudedShadow::s_nMaxVertices ||
        shadow.m_nNumTriangles > eDynamicMeshExtrudedShadow::s_nMaxTriangles)
        return false;
    // Needs the counts to be non-negative, as just tested, because a negative one would turn into
    // a huge unsigned value. For 10 vertices, 12 edges and 8 triangles this is 160 + 96 + 48 = 304
    // bytes.
    uint64_t const nStored = nVertices * kStoredShadowVertex + uint64_t(shadow.m_nNumEdges) * kStoredShadowEdge +
        uint64_t(shadow.m_nNumTriangles) * kStoredShadowTriangle;
    if (nStored > eMeshBytesLeft(block))
        return false;
    // Counts the record cannot back yet stay zero until their arrays exist.
    int32_t const nEdges = shadow.m_nNumEdges;
    int32_t const nTriangles = shadow.m_nNumTriangles;
    shadow.m_pVertices = AllocIn<eDynamicMeshShadowVertex>(pPool, nVertices, kShadowVertexAlignment);
    shadow.m_pEdges = AllocIn<eDynamicMeshShadowEdge>(pPool, nEdges, alignof(eDynamicMeshShadowEdge));
    shadow.m_pTriangles = AllocIn<eDynamicMeshShadowTriangle>(pPool, nTriangles, alignof(eDynamicMeshShadowTriangle));
    // AllocIn returns null for a count of zero too, so null is a failure only where there is
    // something to hold.
    if ((nVertices > 0 && !shadow.m_pVertices) || (nEdges > 0 && !shadow.m_pEdges) ||
        (nTriangles > 0 && !shadow.m_pTriangles)) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nVertices; ++i) {
        eDynamicMeshShadowVertex& v = shadow.m_pVertices[i];
        eReadVec3(block, v.m_position);
        block.Read(v.m_nIndex0);
        block.Read(v.m_nIndex1);
        block.Read(v.m_nByte2);
        block.Read(v.m_nByte3);
    }
    for (int i = 0; i < nEdges; ++i) {
        block.Read(2, shadow.m_pEdges[i].m_nVertices);
        block.Read(2, shadow.m_pEdges[i].m_nTriangles);
    }
    for (int i = 0; i < nTriangles; ++i)
        block.Read(3, shadow.m_pTriangles[i].m_nVertices);
    return CheckShadow(shadow, m_nodes.GetSize(), m_bones.GetSize());
}

// Tests the parts that do not depend on the drawing data. Read calls it before PlatformRead, which
// uses the node and bone counts as limits.
bool eDynamicMesh::CheckMesh() const
{
    int const nNodes = m_nodes.GetSize();
    if (m_nSlotCount < 0 || m_nSlotCount > eDynamicMeshVisData::s_nNumSlots)
        return false;
    // A parent must come before its child: node 5 may name 0 to 4. This rules out cycles and lets
    // a single pass in index order meet each parent first. Node 0 is the root, and its parent
    // value is not looked at.
    for (int i = 1; i < nNodes; ++i)
        if (m_nodes[i].m_nParent < 0 || m_nodes[i].m_nParent >= i)
            return false;
    int const nBones = m_bones.GetSize();
    // The bones take up consecutive nodes from m_nFirstBoneNode on: 20 bones from node 3 need at
    // least 23 nodes. Without bones the first node is not tested.
    if (nBones > s_nMaxBones || (nBones > 0 && (m_nFirstBoneNode < 0 || m_nFirstBoneNode + nBones > nNodes)))
        return false;
    for (int i = 0; i < m_lookAts.GetSize(); ++i)
        if (m_lookAts[i].m_nNode < 0 || m_lookAts[i].m_nNode >= nNodes)
            return false;
    for (int i = 0; i < m_shapes.GetSize(); ++i) {
        // Used without a null test, because ReadShapes refuses a list with an empty slot.
        int const nNode = m_shapes[i]->m_nNodeIndex;
        if (nNode < 0 || nNode >= nNodes)
            return false;
    }
    return true;
}

// Builds the drawing data apart from the mesh and attaches it only when it has been read and
// checked in full. Each early return leaves m_pVisData null and the largest morph count zero.
void eDynamicMesh::PlatformRead(cFile& file, cMemPool* pPool)
{
    PlatformFree();
    m_nLargestMorphCount = 0;
    // The drawing data is no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPlatformVersion, true);
    if (block.GetVersion() < kPlatformVersion) {
        block.Skip();
        return;
    }
    bool bPresent = false;
    block.Read(bPresent);
    cMemAllocator* pVideo = bPresent ? eMeshVideoAllocatorOf(pPool) : nullptr;
    auto* pData = AllocVideoRecords<eDynamicMeshVisData>(pVideo, 1);
    // Ending here is not an error in itself: the mesh simply has no drawing data, and Read goes by
    // the failure count.
    if (!pData) {
        block.Skip();
        return;
    }
    uint32_t const nFailures = file.GetFailureCount();
    // CheckVisData follows the counts and pointers of the whole tree, so it runs only after a
    // complete read without failures.
    bool const bRead = ReadVisData(block, pVideo, pData) && file.GetFailureCount() == nFailures &&
        CheckVisData(*pData, m_nodes.GetSize(), m_bones.GetSize());
    // Done before the result is looked at, so the file stands at the block's end on both paths.
    block.Skip();
    if (!bRead) {
        DestroyVisData(pData);
        return;
    }
    DCStoreRangeNoSync(pData, sizeof *pData);
    m_pVisData = pData;
    // Morph counts of 2, 0 and 5 in the slots give 5.
    m_nLargestMorphCount =
        *std::max_element(pData->m_nNumMorphs, pData->m_nNumMorphs + eDynamicMeshVisData::s_nNumSlots);
}

// Also takes a partly read tree: a count is above zero only when its array exists. The blocks go
// back through FreeToOwner, which needs no pool from the caller, so the mesh that lets go last can
// free data loaded by another.
void eDynamicMesh::DestroyVisData(eDynamicMeshVisData* pData)
{
    if (!pData)
        return;
    for (int s = 0; s < eDynamicMeshVisData::s_nNumSlots; ++s) {
        // The lists and deltas go before the arrays that hold their pointers, which could not be
        // read afterwards.
        for (int i = 0; i < pData->m_nNumSkinned[s]; ++i)
            cMemPool::FreeToOwner(pData->m_pSkinned[s][i].m_pDisplayList);
        for (int i = 0; i < pData->m_nNumRigid[s]; ++i)
            cMemPool::FreeToOwner(pData->m_pRigid[s][i].m_pDisplayList);
        for (int i = 0; i < pData->m_nNumMorphs[s]; ++i)
            cMemPool::FreeToOwner(pData->m_pMorphs[s][i].m_pDeltas);
        cMemPool::FreeToOwner(pData->m_pSkinned[s]);
        cMemPool::FreeToOwner(pData->m_pRigid[s]);
        cMemPool::FreeToOwner(pData->m_pMorphs[s]);
    }
    cMemPool::FreeToOwner(pData->m_pSkinVertices);
    cMemPool::FreeToOwner(pData->m_pSkinTexCoords);
    cMemPool::FreeToOwner(pData->m_pRigidPositions);
    cMemPool::FreeToOwner(pData->m_pRigidTexCoords);
    cMemPool::FreeToOwner(pData);
}

// Needs no counts, only the pointers, so it also suits a record that ReadShadow gave up on
// halfway.
void eDynamicMesh::DestroyShadow(eDynamicMeshExtrudedShadow* pShadow)
{
    if (!pShadow)
        return;
    cMemPool::FreeToOwner(pShadow->m_pVertices);
    cMemPool::FreeToOwner(pShadow->m_pEdges);
    cMemPool::FreeToOwner(pShadow->m_pTriangles);
    cMemPool::FreeToOwner(pShadow);
}

void eDynamicMesh::PlatformFree()
{
    // The data is destroyed only when the share says so, but the pointer is cleared in both cases,
    // since this mesh no longer has a claim to it. A second call then finds nothing to destroy.
    if (eMeshDropShare(m_pVisShare))
        DestroyVisData(m_pVisData);
    m_pVisData = nullptr;
    m_nLargestMorphCount = 0;
}

void eDynamicMesh::Free()
{
    if (eMeshDropShare(m_pShadowShare))
        DestroyShadow(m_pShadow);
    m_pShadow = nullptr;
    PlatformFree();
}

// An empty name finds nothing, even if a shape has an empty name itself. Of several shapes with
// the same name the first is returned.
int eDynamicMesh::GetCollisionShapeIndex(cName const& name) const
{
    if (name.IsEmpty())
        return -1;
    for (int i = 0; i < m_shapes.GetSize(); ++i)
        if (m_shapes[i] && m_shapes[i]->GetName() == name)
            return i;
    return -1;
}

// False as well while no drawing data is loaded, whatever bones the mesh has.
bool eDynamicMesh::HasSkin() const { return m_pVisData && m_pVisData->m_nNumSkinVertices > 0; }

void eDynamicMesh::AssignCopy(cBase const* pSource)
{
    auto const* pMesh = dcast<eDynamicMesh const*>(pSource);
    // A source of another type, or the mesh itself, leaves everything unchanged. The test for
    // itself matters because Free below would give up the very data to be copied.
    if (!pMesh || pMesh == this)
        return;
    eMesh::operator=(*pMesh);
    m_nFirstBoneNode = pMesh->m_nFirstBoneNode;
    std::copy(pMesh->m_nReserved16, pMesh->m_nReserved16 + 4, m_nReserved16);
    m_nodes = pMesh->m_nodes;
    m_bones = pMesh->m_bones;
    m_lookAts = pMesh->m_lookAts;
    m_shapes = pMesh->m_shapes;
    // The old shares are given up before the joins below overwrite them. It also sets the largest
    // morph count to zero, which is the right value if the join fails.
    Free();
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    // The pointer is taken only after the share has been joined; otherwise two meshes would use
    // the data with one claim between them. A failed join leaves the copy without drawing data and
    // reports nothing.
    if (pMesh->m_pVisData && eMeshJoinShare(pMesh->m_pVisShare, m_pVisShare, pPool)) {
        m_pVisData = pMesh->m_pVisData;
        m_nLargestMorphCount = pMesh->m_nLargestMorphCount;
    }
    // Shared separately from the drawing data, so a copy may end up with one and not the other.
    if (pMesh->m_pShadow && eMeshJoinShare(pMesh->m_pShadowShare, m_pShadowShare, pPool))
        m_pShadow = pMesh->m_pShadow;
}
