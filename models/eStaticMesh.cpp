#include "models/eStaticMesh.h"

#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cMemPool.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "models/eMeshRead.h"
#include "models/eNormalTable.h"
#include "physics/collision/eMeshShape.h"
#include "platform/eVideoPlatform.h"
#include "sdk/os.h"

#include <new>
#include <optional>

namespace {

constexpr unsigned int kStaticMeshVersion = 6;
constexpr unsigned int kOldestStaticMeshVersion = 4;
// Versions before this one interleave nodes and boxes under one count.
constexpr unsigned int kSeparateArraysVersion = 6;
// The version that adds the collision shape.
constexpr unsigned int kShapeVersion = 5;
constexpr unsigned int kPlatformVersion = 1;

// The stored sizes of the records, for the count checks.
constexpr unsigned int kStoredLODHead = 12;
constexpr unsigned int kStoredNode = 4;
constexpr unsigned int kStoredBox = 24;
constexpr uint32_t kStoredPosition = 6;
constexpr uint32_t kStoredTexCoord = 4;
// Material word, triangle count and size.
constexpr uint32_t kStoredDisplayListHead = 10;

// The culling walk's stack.
constexpr int kMaxWalkEntries = 32;

// A vertex array of s16 components, nComponents per record: the count, then
// the records read element by element. False when the block does not hold
// them or the video pool has no room.
bool ReadVertexArray(cReadBlock& block, cMemAllocator* pVideo, int nComponents, uint32_t* pnCount, int16_t** ppArray)
{
    uint32_t const nRecordBytes = static_cast<uint32_t>(nComponents) * sizeof(int16_t);
    if (!eMeshReadRecordCount(block, nRecordBytes, pnCount))
        return false;
    if (*pnCount == 0)
        return true;
    *ppArray = static_cast<int16_t*>(eMeshAllocVideo(pVideo, uint64_t{*pnCount} * nRecordBytes));
    if (!*ppArray)
        return false;
    // The count fits the block, so the component count fits an int.
    block.Read(static_cast<int>(*pnCount * static_cast<uint32_t>(nComponents)), *ppArray);
    return true;
}

// Every index of a display list under vertex format 1 inside its array.
// Colours are checked against the position array seen as 2-byte colours,
// which is what a model without instance colours binds.
bool CheckDisplayList(uint8_t const* pList, uint32_t nBytes, eStaticMeshVisData const& data)
{
    uint64_t const nColors = uint64_t{data.m_nNumPositions} * (kStoredPosition / 2);
    eMeshListIndex const format[] = {
        {2, data.m_nNumPositions}, {1, eNormalTable::s_nNumNormals}, {2, nColors}, {2, data.m_nNumTexCoords}};
    return eMeshCheckDisplayList(pList, nBytes, format, 4, eVideoPlatform::VERTEX_FORMAT_STATIC);
}

// The display lists: the count, then each list's head and commands. False
// when the block does not hold them, an index is out of range or the video
// pool has no room; what was taken stays in pData for its release.
bool ReadDisplayLists(cReadBlock& block, cMemAllocator* pVideo, eStaticMeshVisData* pData)
{
    uint32_t nLists = 0;
    if (!eMeshReadRecordCount(block, kStoredDisplayListHead, &nLists))
        return false;
    if (nLists == 0)
        return true;
    void* pRecords = eMeshAllocVideo(pVideo, uint64_t{nLists} * sizeof(eStaticMeshDisplayList));
    if (!pRecords)
        return false;
    pData->m_pDisplayLists = static_cast<eStaticMeshDisplayList*>(pRecords);
    for (uint32_t i = 0; i < nLists; ++i)
        ::new (static_cast<void*>(pData->m_pDisplayLists + i)) eStaticMeshDisplayList{};
    pData->m_nNumDisplayLists = nLists;
    for (uint32_t i = 0; i < nLists; ++i) {
        eStaticMeshDisplayList& list = pData->m_pDisplayLists[i];
        if (eMeshBytesLeft(block) < kStoredDisplayListHead)
            return false;
        block.Read(list.m_nMaterial);
        block.Read(list.m_nTriangles);
        block.Read(list.m_nSize);
        if (list.m_nSize > eMeshBytesLeft(block))
            return false;
        // A list of size 0 still gets a (minimal) block of its own.
        list.m_pData = eMeshAllocVideo(pVideo, list.m_nSize > 0 ? list.m_nSize : 1);
        if (!list.m_pData)
            return false;
        auto* pBytes = static_cast<unsigned char*>(list.m_pData);
        block.Read(static_cast<int>(list.m_nSize), pBytes);
        if (!CheckDisplayList(pBytes, list.m_nSize, *pData))
            return false;
        DCStoreRangeNoSync(list.m_pData, list.m_nSize);
    }
    return true;
}

void WriteBox(cWriteBlock& block, mBox const& box)
{
    for (mVec3 const* pCorner : {&box.min, &box.max}) {
        block.Write(pCorner->x);
        block.Write(pCorner->y);
        block.Write(pCorner->z);
    }
}

void ReadBox(cReadBlock& block, mBox* pBox)
{
    for (mVec3* pCorner : {&pBox->min, &pBox->max}) {
        block.Read(pCorner->x);
        block.Read(pCorner->y);
        block.Read(pCorner->z);
    }
}

void ReadNode(cReadBlock& block, eStaticMeshVisNode* pNode)
{
    block.Read(pNode->m_nFirstDisplayList);
    block.Read(pNode->m_nChildren);
}

// The level's tree as the cull walks it with nothing culled: children
// pushed first to last, the last pushed visited first. False when the
// walk's stack would overflow, or a node is reached more often than there
// are nodes (a cycle).
bool WalkFits(cArray<eStaticMeshVisNode> const& nodes)
{
    int const nNodes = nodes.GetSize();
    if (nNodes == 0)
        return true;
    int stack[kMaxWalkEntries];
    int nTop = 0;
    stack[nTop++] = 0;
    int nVisits = 0;
    while (nTop > 0) {
        eStaticMeshVisNode const& node = nodes[stack[--nTop]];
        if (++nVisits > nNodes)
            return false;
        int const nFirst = node.GetFirstChild();
        for (int i = 0; i < node.GetNumChildren(); ++i) {
            if (nTop == kMaxWalkEntries)
                return false;
            stack[nTop++] = nFirst + i;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

int eStaticMeshVisNode::GetNumChildren() const
{
    return ((m_nChildren >> 15) & 1) + ((m_nChildren >> 14) & 1) + ((m_nChildren >> 13) & 1);
}

eStaticMeshVisLOD::eStaticMeshVisLOD(eStaticMeshVisLOD const& source) = default;

eStaticMeshVisLOD& eStaticMeshVisLOD::operator=(eStaticMeshVisLOD const& source) = default;

// ---------------------------------------------------------------------------

C_TYPE_DEFINE(eStaticMesh, eMesh, .m_nTypeId = 20);

eStaticMesh::eStaticMesh(cBase* pOwner) : eMesh(pOwner, 128.0f, 1.0f / 128.0f) {}

eStaticMesh::~eStaticMesh() { Free(); }

void eStaticMesh::Write(cFile& file) const
{
    cWriteBlock block(file, kStaticMeshVersion);
    eMesh::Write(file);
    block.Write(m_lods.GetSize());
    for (int i = 0; i < m_lods.GetSize(); ++i) {
        eStaticMeshVisLOD const& lod = m_lods[i];
        block.Write(static_cast<int>(lod.m_nReserved));
        block.Write(static_cast<int>(lod.m_nNumDisplayLists));
        block.Write(static_cast<int>(lod.m_nFirstDisplayList));
        block.Write(lod.m_nodes.GetSize());
        for (int j = 0; j < lod.m_nodes.GetSize(); ++j) {
            block.Write(lod.m_nodes[j].m_nFirstDisplayList);
            block.Write(lod.m_nodes[j].m_nChildren);
        }
        block.Write(lod.m_boxes.GetSize());
        for (int j = 0; j < lod.m_boxes.GetSize(); ++j)
            WriteBox(block, lod.m_boxes[j]);
    }
    block.WriteBase(m_pCollisionShape);
    eMeshWriteNoPlatform(file);
    block.End();
}

bool eStaticMesh::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kStaticMeshVersion, true);
    if (!eMeshAcceptBlock(block, *this, kOldestStaticMeshVersion, kStaticMeshVersion, pPool))
        return false;
    unsigned int const nVersion = block.GetVersion();
    uint32_t const nFailures = file.GetFailureCount();
    Free();
    bool bRead = ReadLODs(block, nVersion);
    if (bRead && nVersion >= kShapeVersion)
        bRead = block.ReadBase(pPool, this, m_pCollisionShape, eMeshShape::Type());
    if (bRead)
        PlatformRead(file, pPool);
    if (!bRead || file.GetFailureCount() != nFailures || !CheckLODs()) {
        Free();
        m_lods.RemoveAll();
        block.Skip();
        return false;
    }
    // Version 4 ends where its block ends, whatever its platform data held.
    if (nVersion < kShapeVersion)
        block.Skip();
    return true;
}

bool eStaticMesh::ReadLODs(cReadBlock& block, unsigned int nVersion)
{
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    bool const bInterleaved = nVersion < kSeparateArraysVersion;
    unsigned int const nMinLOD = kStoredLODHead + (bInterleaved ? 4 : 8);
    int nLODs = 0;
    m_lods.RemoveAll();
    if (!cArrayReadCount(block, nMinLOD, cArrayBase<eStaticMeshVisLOD>::s_nMaxSize, &nLODs))
        return false;
    if (!m_lods.SetSize(nLODs, eStaticMeshVisLOD())) {
        cArrayFailRead(block);
        return false;
    }
    for (int i = 0; i < nLODs && file.GetFailureCount() == nFailures; ++i) {
        eStaticMeshVisLOD& lod = m_lods[i];
        block.Read(lod.m_nReserved);
        block.Read(lod.m_nNumDisplayLists);
        block.Read(lod.m_nFirstDisplayList);
        int nNodes = 0;
        int const nMaxNodes = cArrayBase<eStaticMeshVisNode>::s_nMaxSize;
        if (!cArrayReadCount(block, bInterleaved ? kStoredNode + kStoredBox : kStoredNode, nMaxNodes, &nNodes))
            return false;
        if (!lod.m_nodes.SetSize(nNodes, eStaticMeshVisNode()) || !lod.m_boxes.SetSize(nNodes, mBox())) {
            cArrayFailRead(block);
            return false;
        }
        if (bInterleaved) {
            for (int j = 0; j < nNodes; ++j) {
                ReadNode(block, &lod.m_nodes[j]);
                ReadBox(block, &lod.m_boxes[j]);
            }
            continue;
        }
        for (int j = 0; j < nNodes; ++j)
            ReadNode(block, &lod.m_nodes[j]);
        int nBoxes = 0;
        if (!cArrayReadCount(block, kStoredBox, nMaxNodes, &nBoxes))
            return false;
        // One box per node: the cull reads box i for node i.
        if (nBoxes != nNodes)
            return false;
        for (int j = 0; j < nBoxes; ++j)
            ReadBox(block, &lod.m_boxes[j]);
    }
    return file.GetFailureCount() == nFailures;
}

bool eStaticMesh::CheckLODs() const
{
    eStaticMeshVisData const* pData = m_pVisData;
    for (int i = 0; i < m_lods.GetSize(); ++i) {
        eStaticMeshVisLOD const& lod = m_lods[i];
        int64_t const nFirst = lod.m_nFirstDisplayList;
        int64_t const nEnd = nFirst + lod.m_nNumDisplayLists;
        if (nFirst < 0 || lod.m_nNumDisplayLists < 0 || (pData && nEnd > pData->m_nNumDisplayLists))
            return false;
        int const nNodes = lod.m_nodes.GetSize();
        for (int j = 0; j < nNodes; ++j) {
            eStaticMeshVisNode const& node = lod.m_nodes[j];
            if (node.GetNumChildren() > 0 && node.GetFirstChild() + node.GetNumChildren() > nNodes)
                return false;
            if (node.m_nFirstDisplayList == eStaticMeshVisNode::s_nNoDisplayList)
                continue;
            if (node.m_nFirstDisplayList < nFirst || node.m_nFirstDisplayList >= nEnd)
                return false;
            if (!pData)
                continue;
            // The node's run ends at the first list marked last, inside the
            // level's range.
            int64_t k = node.m_nFirstDisplayList;
            while (k < nEnd && !(pData->m_pDisplayLists[k].m_nMaterial & eStaticMeshDisplayList::s_nLastFlag))
                ++k;
            if (k == nEnd)
                return false;
        }
        if (!WalkFits(lod.m_nodes))
            return false;
    }
    return true;
}

void eStaticMesh::PlatformRead(cFile& file, cMemPool* pPool)
{
    // The drawing data is no part of the pool's block bookkeeping.
    std::optional<cMemBlockSuspend> suspend;
    if (pPool && pPool->GetAllocator())
        suspend.emplace(pPool);
    cReadBlock block(file, kPlatformVersion, true);
    if (block.GetVersion() < kPlatformVersion) {
        block.Skip();
        return;
    }
    unsigned char nPresent = 0;
    block.Read(nPresent);
    cMemAllocator* pVideo = nPresent != 0 ? eMeshVideoAllocatorOf(pPool) : nullptr;
    if (!pVideo) {
        block.Skip();
        return;
    }
    void* pRecord = eMeshAllocVideo(pVideo, sizeof(eStaticMeshVisData));
    if (!pRecord) {
        block.Skip();
        return;
    }
    auto* pData = ::new (pRecord) eStaticMeshVisData{};
    uint32_t const nFailures = file.GetFailureCount();
    bool const bRead = ReadVertexArray(block, pVideo, 3, &pData->m_nNumPositions, &pData->m_pPositions) &&
        ReadVertexArray(block, pVideo, 2, &pData->m_nNumTexCoords, &pData->m_pTexCoords) &&
        ReadDisplayLists(block, pVideo, pData) && file.GetFailureCount() == nFailures;
    block.Skip();
    if (!bRead) {
        DestroyVisData(pData);
        return;
    }
    DCStoreRangeNoSync(pData->m_pPositions, pData->m_nNumPositions * kStoredPosition);
    DCStoreRangeNoSync(pData->m_pTexCoords, pData->m_nNumTexCoords * kStoredTexCoord);
    DCStoreRangeNoSync(pData->m_pDisplayLists, pData->m_nNumDisplayLists * sizeof(eStaticMeshDisplayList));
    DCStoreRangeNoSync(pData, sizeof *pData);
    PlatformFree();
    m_pVisData = pData;
}

void eStaticMesh::DestroyVisData(eStaticMeshVisData* pData)
{
    if (!pData)
        return;
    for (uint32_t i = 0; i < pData->m_nNumDisplayLists; ++i)
        cMemPool::FreeToOwner(pData->m_pDisplayLists[i].m_pData);
    cMemPool::FreeToOwner(pData->m_pDisplayLists);
    cMemPool::FreeToOwner(pData->m_pTexCoords);
    cMemPool::FreeToOwner(pData->m_pPositions);
    cMemPool::FreeToOwner(pData);
}

void eStaticMesh::PlatformFree()
{
    if (eMeshDropShare(m_pVisShare))
        DestroyVisData(m_pVisData);
    m_pVisData = nullptr;
}

void eStaticMesh::Free()
{
    PlatformFree();
    if (eMeshDropShare(m_pShapeShare))
        delete m_pCollisionShape;
    m_pCollisionShape = nullptr;
}

eMeshShape* eStaticMesh::GetCollisionShape() const
{
    // The reader keeps no shape of another class.
    return static_cast<eMeshShape*>(m_pCollisionShape);
}

void eStaticMesh::AssignCopy(cBase const* pSource)
{
    auto const* pMesh = dcast<eStaticMesh const*>(pSource);
    if (!pMesh || pMesh == this)
        return;
    eMesh::operator=(*pMesh);
    m_lods = pMesh->m_lods;
    Free();
    cMemPool* pPool = cMemPool::GetPoolFromPtrOrFallback(this);
    if (pMesh->m_pVisData && eMeshJoinShare(pMesh->m_pVisShare, m_pVisShare, pPool))
        m_pVisData = pMesh->m_pVisData;
    if (pMesh->m_pCollisionShape && eMeshJoinShare(pMesh->m_pShapeShare, m_pShapeShare, pPool))
        m_pCollisionShape = pMesh->m_pCollisionShape;
}
