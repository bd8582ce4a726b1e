#pragma once
// What the mesh readers share: counts checked against the block before
// anything is sized, allocations in the video pool that the loading pool
// names, and the share count of drawing data that copies refer to.
#include "core/cReadBlock.h"

#include <cstdint>

class cFile;
class cMemAllocator;
class cMemPool;
class eMesh;

// Accepts a mesh block of versions nOldest to nNewest whose mesh part reads
// into mesh; otherwise skips the block and gives false.
bool eMeshAcceptBlock(cReadBlock& block, eMesh& mesh, unsigned int nOldest, unsigned int nNewest, cMemPool* pPool);
// The platform block a mesh's writer ends with: version 1, presence 0. The
// reader always opens one; the drawing data itself is the authoring tools'
// to write.
void eMeshWriteNoPlatform(cFile& file);

// The bytes left between the file's position and the block's end.
uint32_t eMeshBytesLeft(cReadBlock const& block);
// A 32-byte aligned block of the video pool; null when nBytes does not fit
// 32 bits or the pool has no room.
void* eMeshAllocVideo(cMemAllocator* pVideo, uint64_t nBytes);
// The allocator of the video pool that pPool keeps under the video-pool
// key, or null.
cMemAllocator* eMeshVideoAllocatorOf(cMemPool* pPool);
// A stored u32 count of records of nRecordBytes each: false when the block
// does not hold the count or that many records.
bool eMeshReadRecordCount(cReadBlock& block, uint32_t nRecordBytes, uint32_t* pnCount);

// The count of meshes that refer to the same object.
struct eMeshShare {
    int m_nUsers;
};

// Drops one holder of a shared object: true when it was the last (or the
// only) one, which then releases the object.
bool eMeshDropShare(eMeshShare*& rpShare);
// Makes rpMine a share of the object that rpSource's holder refers to,
// creating the record (two users) in pPool when the source held it alone.
// False when the record cannot be had.
bool eMeshJoinShare(eMeshShare*& rpSource, eMeshShare*& rpMine, cMemPool* pPool);

// One index of a vertex in a display list: its width in bytes (1 or 2,
// big-endian) and the size of the array it indexes.
struct eMeshListIndex {
    int m_nBytes;
    uint64_t m_nLimit;
};

// Walks a display list's commands as the pipeline would under a vertex
// format of nIndices indices (in that order) and checks every index against
// its array. The pipeline's arrays carry no length, so an index past one
// would read beyond it when drawn. The lists are drawn with attribute format
// nFormat (GX_VTXFMT0 + n): a primitive naming another would read its
// elements at other sizes than the arrays' strides, so it counts as damage,
// as do an unknown command and a primitive that does not fit: false.
bool eMeshCheckDisplayList(uint8_t const* pList, uint32_t nBytes, eMeshListIndex const* pIndices, int nIndices,
                           int nFormat);

// A model's per-instance 16-bit vertex colours (RGB565), in the video pool,
// as host-order words: the graphics processor reads its arrays in the CPU's
// word order. The file holds them big-endian.
struct eModelInstanceColors {
    uint32_t m_nNumColors = 0;
    uint16_t* m_pColors = nullptr;
};

// A colour record and room for nCount colours (not yet set) from pVideo;
// null when either cannot be had.
eModelInstanceColors* eMeshNewInstanceColors(cMemAllocator* pVideo, uint32_t nCount);
// Reads a model's platform block (version 1; version 0 and others are
// stepped over): a presence byte and, when set, a u32 count and that many
// colours, into the video pool pPool names, flushed from the data cache.
// Null when the block holds none, pPool has no video pool or room, or the
// count is more than the block holds (the file reads on).
eModelInstanceColors* eMeshReadInstanceColors(cFile& file, cMemPool* pPool);
// Frees the colours and their record; null does nothing.
void eMeshFreeInstanceColors(eModelInstanceColors* pColors);
