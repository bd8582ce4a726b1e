#pragma once
// The mesh of animated, skinned models: a hierarchy of named nodes in their
// bind pose, the bones that map skinned vertices onto nodes, named look-at
// points and collision shapes, the console drawing data (skinned and rigid
// display-list chunks per draw slot, skin vertices, morph targets) and the
// optional extruded-shadow data. One mesh is shared by every model whose
// template names it; the per-model state lives in the model.
//
// File block, version 8 written, versions 6 to 8 read:
//   the eMesh block;
//   first bone node and the four reserved values (five s16);
//   nodes: s32 count; per node its parent (s32), frame (position, rows 0 to
//     2, three floats each) and name;
//   bones: s32 count; per bone its frame;
//   look-at points: s32 count; per point its name, node (s32), frame and
//     rest orientation (rows 0 to 2);
//   version 6: a retired collision list, read and dropped: s32 count; per
//     entry an s32, fifteen floats, a kind (s16) and an s16, then for kind
//     3 a nested block; then an s32 count, that many three-float groups and
//     that many s32;
//   versions 7 and 8: the collision shapes as an array of polymorphic
//     members;
//   version 8: a shadow presence byte; when set the six counts (s32) and
//     the shadow vertices (three floats, four bytes), edges (two u16, two
//     s16) and triangles (three u16);
//   the platform block, version 1 (0 skipped): a presence byte; when set
//     the skin vertices, skinned texture coordinates, rigid positions and
//     rigid texture coordinates (u32 count each), then per draw slot (32)
//     its skinned chunks, rigid chunks and morph targets (u8 count each).
//
// Stored data is outside input. The mesh block fails the read, leaving the
// mesh empty, when a parent is not below its node; bones run past the nodes
// or exceed 255; a look-at, rigid-chunk or shape node is out of range; the
// slot count is outside 0 to 32; a shape slot is empty or not a shape; the
// shadow data holds more than 1,999 vertices or 1,020 triangles, or a group,
// run or index out of range. The platform block is dropped (no drawing
// data, the read goes on) when a chunk's range, bone groups or 1-bone runs
// leave the skin vertices, a skin bone is out of range, a slot has 32 morph
// targets or more, a delta leaves its chunk or a morphing chunk has more
// than 2,999 vertices.
//
// Sharing after AssignCopy: the copy refers to the source's drawing and
// shadow data; a share record counts the meshes that refer to each, and the
// mesh dropping the last share releases it, so either may go first.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cName.h"
#include "math/mOCS.h"
#include "models/eDynamicMeshSkinData.h"
#include "models/eMesh.h"
#include "models/eMeshRead.h"

#include <cstdint>

class eShape;

struct eDynamicMeshNode {
    // The node this one's frame is relative to; below this node's index
    // (node 0's is not used).
    int32_t m_nParent = 0;
    mOCS m_frame = mOCS::Identity();
    cName m_name;
};

// The inverse bind frame of the bone's node.
struct eDynamicMeshBone {
    mOCS m_frame = mOCS::Identity();
};

struct eDynamicMeshLookAt {
    eDynamicMeshLookAt() = default;
    eDynamicMeshLookAt(eDynamicMeshLookAt const& source) = default;
    eDynamicMeshLookAt& operator=(eDynamicMeshLookAt const& source) = default;

    cName m_name;
    // The node the look-at turns.
    int32_t m_nNode = 0;
    // That node's frame relative to its parent while it looks.
    mOCS m_frame = mOCS::Identity();
    mBasis m_rest = mOCS::Identity();
};

struct eDynamicMeshSkinnedChunk {
    // Drawing commands, 32-byte aligned, m_nSize bytes.
    void* m_pDisplayList = nullptr;
    uint32_t m_nSize = 0;
    // The skin vertices the list indexes.
    uint16_t m_nFirstVertex = 0;
    uint16_t m_nNumVertices = 0;
    uint32_t m_nTriangles = 0;
    // Read and kept; nothing interprets it.
    uint16_t m_nValue = 0;
    // The range's vertices bound to 1, 2, 3 and 4 bones, in that order.
    uint16_t m_nBoneCounts[4] = {};
};

struct eDynamicMeshRigidChunk {
    void* m_pDisplayList = nullptr;
    uint32_t m_nSize = 0;
    // Read and kept; nothing interprets them.
    uint16_t m_nValues[2] = {};
    uint32_t m_nTriangles = 0;
    // The node whose transform draws the chunk.
    uint16_t m_nNode = 0;
};

struct eDynamicMeshMorphDelta {
    int16_t m_delta[3];
    // Counted from the first vertex of the slot's first skinned chunk.
    uint16_t m_nVertex;
};

struct eDynamicMeshMorphTarget {
    uint32_t m_nNumDeltas = 0;
    float m_fScale = 0.0f;
    eDynamicMeshMorphDelta* m_pDeltas = nullptr;
};

// 16 bytes as stored: position (three s16), bones 0 and 1, normal (three s8,
// 64 = 1.0), bone 2, then the 1-bone run length (u32, big-endian) or three
// weights in 255ths and bone 3.
struct eDynamicMeshSkinVertex {
    int16_t m_position[3];
    uint8_t m_nBone0;
    uint8_t m_nBone1;
    int8_t m_normal[3];
    uint8_t m_nBone2;
    uint8_t m_tail[4];

    uint32_t GetRunLength() const
    {
        return uint32_t{m_tail[0]} << 24 | uint32_t{m_tail[1]} << 16 | uint32_t{m_tail[2]} << 8 | m_tail[3];
    }
    uint8_t GetBone3() const { return m_tail[3]; }
};
static_assert(sizeof(eDynamicMeshSkinVertex) == 16, "a skin vertex is 16 bytes");

struct eDynamicMeshVisData {
    static constexpr int s_nNumSlots = 32;

    uint8_t m_nNumSkinned[s_nNumSlots] = {};
    uint8_t m_nNumRigid[s_nNumSlots] = {};
    uint8_t m_nNumMorphs[s_nNumSlots] = {};
    eDynamicMeshSkinnedChunk* m_pSkinned[s_nNumSlots] = {};
    eDynamicMeshRigidChunk* m_pRigid[s_nNumSlots] = {};
    eDynamicMeshMorphTarget* m_pMorphs[s_nNumSlots] = {};
    uint32_t m_nNumSkinVertices = 0;
    eDynamicMeshSkinVertex* m_pSkinVertices = nullptr;
    // Two 16-bit coordinates a skin vertex (s then t, each in host order).
    uint32_t m_nNumSkinTexCoords = 0;
    uint32_t* m_pSkinTexCoords = nullptr;
    // In mesh units (times the inverse position scale).
    uint32_t m_nNumRigidPositions = 0;
    eDynamicMeshVisPos* m_pRigidPositions = nullptr;
    uint32_t m_nNumRigidTexCoords = 0;
    uint32_t* m_pRigidTexCoords = nullptr;
};

// Node-bound and single-bone vertices: the node or bone (index), an unused
// byte and the run length (u16, big-endian, valid in a run's first vertex);
// two-bone vertices: two bones and their weights in 255ths.
struct eDynamicMeshShadowVertex {
    mVec3 m_position;
    uint8_t m_nIndex0;
    uint8_t m_nIndex1;
    uint8_t m_nByte2;
    uint8_t m_nByte3;

    uint16_t GetRunLength() const { return static_cast<uint16_t>(m_nByte2 << 8 | m_nByte3); }
};

struct eDynamicMeshShadowEdge {
    uint16_t m_nVertices[2];
    // The two triangles that share the edge; -1 where there is none.
    int16_t m_nTriangles[2];
};

struct eDynamicMeshShadowTriangle {
    uint16_t m_nVertices[3];
};

struct eDynamicMeshExtrudedShadow {
    static constexpr int s_nMaxVertices = 1999;
    static constexpr int s_nMaxTriangles = 1020;

    int32_t m_nNumNodeVertices = 0;
    int32_t m_nNumSingleVertices = 0;
    int32_t m_nNumDoubleVertices = 0;
    int32_t m_nNumEdges = 0;
    int32_t m_nNumTriangles = 0;
    // The draw slot that draws the volume instead of its geometry.
    int32_t m_nSlot = 0;
    // Node-bound, then single-bone, then two-bone; 16-byte aligned.
    eDynamicMeshShadowVertex* m_pVertices = nullptr;
    eDynamicMeshShadowEdge* m_pEdges = nullptr;
    eDynamicMeshShadowTriangle* m_pTriangles = nullptr;

    int GetNumVertices() const { return m_nNumNodeVertices + m_nNumSingleVertices + m_nNumDoubleVertices; }
};

class eDynamicMesh : public eMesh {
    // Type id 28, parent eMesh, created by New.
    C_TYPE(eDynamicMesh)

public:
    static constexpr int s_nMaxBones = 255;

    // Position scale 1024, inverse 1/1024; everything empty.
    explicit eDynamicMesh(cBase* pOwner);
    // Free, the shapes, the look-at points, bones and nodes, then the mesh
    // part.
    ~eDynamicMesh() override;

    // The block above, ending with an empty platform block (presence 0):
    // the drawing data is the authoring tools' to write.
    void Write(cFile& file) const override;
    // The block above; see the top of this file for what fails. Another
    // version or a refused mesh part leaves the mesh as it was.
    bool Read(cFile& file, cMemPool* pPool) override;
    // pSource must be a dynamic mesh: copies the mesh part, the six 16-bit
    // values, nodes, bones, look-at points and shapes, then shares the
    // source's drawing and shadow data.
    void AssignCopy(cBase const* pSource) override;

    // Drops this mesh's share of the shadow data and the drawing data.
    void Free();
    // Reads the platform block into new drawing data (from Read only).
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Drops this mesh's share of the drawing data.
    void PlatformFree();

    // The first shape of that name, or -1 (always for an empty name).
    int GetCollisionShapeIndex(cName const& name) const;
    // Drawing data with at least one skin vertex.
    bool HasSkin() const;

    eDynamicMeshVisData const* GetVisData() const { return m_pVisData; }
    eDynamicMeshExtrudedShadow const* GetExtrudedShadow() const { return m_pShadow; }

    // Bone j follows node m_nFirstBoneNode + j.
    int16_t m_nFirstBoneNode = 0;
    // Stored, read and copied; nothing interprets them.
    int16_t m_nReserved16[4] = {};
    // The largest morph-target count over the draw slots (set by the
    // platform read).
    int16_t m_nLargestMorphCount = 0;
    cArray<eDynamicMeshNode> m_nodes;
    cArray<eDynamicMeshBone> m_bones;
    cArray<eDynamicMeshLookAt> m_lookAts;
    cBaseArrayT<eShape*> m_shapes{this};

private:
    bool ReadHierarchy(cReadBlock& block);
    bool ReadShapes(cReadBlock& block, unsigned int nVersion);
    bool ReadShadow(cReadBlock& block, cMemPool* pPool);
    // The checks of the mesh block against itself.
    bool CheckMesh() const;
    static void DestroyShadow(eDynamicMeshExtrudedShadow* pShadow);
    static void DestroyVisData(eDynamicMeshVisData* pData);

    eDynamicMeshVisData* m_pVisData = nullptr;
    eDynamicMeshExtrudedShadow* m_pShadow = nullptr;
    mutable eMeshShare* m_pVisShare = nullptr;
    mutable eMeshShare* m_pShadowShare = nullptr;
};
