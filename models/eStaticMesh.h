#pragma once
// The drawable data of an unanimated model: its levels of detail, each with
// a small box tree for frustum culling, the console-side drawing data
// (prebuilt display lists over shared quantised vertex arrays) and the
// model's collision shape. The mesh never draws itself: static models walk
// and draw its data.
//
// File block, version 6 written, versions 4 to 6 read:
//   the eMesh block;
//   the levels: a count (s32), then per level its reserved value, display-
//     list count and first display list (s32 each), then
//     version 6: a node count (s32), the nodes (first display list and
//       child word, u16 each), a box count (s32) that must equal the node
//       count, the boxes (minimum then maximum corner, three floats each);
//     versions 4 and 5: one count (s32) for both, then per node its two
//       words and its box, interleaved;
//   version 5 on: the collision shape as a polymorphic member (it must be a
//     mesh shape);
//   the platform block, version 1 (any version from 1 read, 0 skipped):
//     a presence byte; when nonzero the position count (u32) and the
//     positions (three s16 each), the texture-coordinate count (u32) and
//     the coordinates (two s16 each), the display-list count (u32) and per
//     list its material word (u16), triangle count (u32), size (u32) and
//     that many bytes of commands.
// Version 4 ends at the end of the mesh block wherever its platform data
// ends.
//
// Stored data is outside input. The reader checks what the drawing and the
// culling walk would otherwise trust:
//   - counts against the bytes left in their block before anything is
//     allocated;
//   - every index in a display list (position, normal, colour, texture
//     coordinate) against its array, by walking the list's draw commands in
//     vertex format 1; an unknown command or a primitive that does not fit
//     counts as damage;
//   - per level: a range within the display lists, child runs within the
//     nodes, each drawing node's run inside its level's range and ending at
//     a list marked last, and a tree (no node reached twice) that the
//     cull's 32-entry walk holds.
// A damaged platform block, or one whose allocations the video pool cannot
// supply, or a pool that names no video pool, leaves the mesh without
// drawing data (what a zero presence byte does) and the file reads on; a
// damaged level, a shape of another class or a broken block structure fails
// the read and leaves the mesh empty.
//
// Sharing after AssignCopy: the copy refers to the source's drawing data and
// shape, as the source does. The meshes that refer to one of them hold one
// share record that counts them (made by the first copy, in the copy's
// pool); PlatformFree, Free, a new Read and the destructor drop this mesh's
// share, and whichever mesh drops the last share releases the object, so it
// is released exactly once whichever mesh is destroyed first. A copy whose
// share record cannot be had refers to nothing.
#include "core/cArray.h"
#include "math/mBox.h"
#include "models/eMesh.h"
#include "models/eMeshRead.h"

#include <cstdint>

class eMeshShape;

// One node of a level's culling tree.
struct eStaticMeshVisNode {
    // The child word's marks (one bit per child) and the first child's index.
    static constexpr uint16_t s_nChildBits = 0xE000;
    static constexpr uint16_t s_nFirstChildMask = 0x1FFF;
    // A node that draws nothing.
    static constexpr uint16_t s_nNoDisplayList = 0xFFFF;

    // Index of the node's first display list in the vis data, or
    // s_nNoDisplayList; its lists run up to the first one marked last.
    uint16_t m_nFirstDisplayList = s_nNoDisplayList;
    // Bits 15, 14 and 13 each mark a child; bits 0 to 12 hold the first
    // child's index. The children are consecutive from there.
    uint16_t m_nChildren = 0;

    // The number of marked children (0 to 3).
    int GetNumChildren() const;
    int GetFirstChild() const { return m_nChildren & s_nFirstChildMask; }
};

// One level of detail.
class eStaticMeshVisLOD {
public:
    eStaticMeshVisLOD() = default;
    // Copies the three values and both arrays (an array of another size is
    // reallocated in the pool of the target).
    eStaticMeshVisLOD(eStaticMeshVisLOD const& source);
    eStaticMeshVisLOD& operator=(eStaticMeshVisLOD const& source);

    // Stored and copied; nothing reads it.
    int32_t m_nReserved = 0;
    // The level's display lists: m_nNumDisplayLists consecutive ones from
    // m_nFirstDisplayList.
    int32_t m_nNumDisplayLists = 0;
    int32_t m_nFirstDisplayList = 0;
    // The culling tree (node 0 is the root) and one box per node in the
    // mesh's local frame, same index.
    cArray<eStaticMeshVisNode> m_nodes;
    cArray<mBox> m_boxes;
};

// One display list of the drawing data.
struct eStaticMeshDisplayList {
    // Bit 15 of the material word marks the last list of a node; bits 0 to
    // 14 index the model's material set.
    static constexpr uint16_t s_nLastFlag = 0x8000;
    static constexpr uint16_t s_nMaterialMask = 0x7FFF;

    // Commands for the graphics processor, 32-byte aligned, m_nSize bytes.
    void* m_pData = nullptr;
    uint32_t m_nSize = 0;
    // Only added to the rendering statistics.
    uint32_t m_nTriangles = 0;
    uint16_t m_nMaterial = 0;
};

// The platform drawing data, from the video pool.
struct eStaticMeshVisData {
    uint32_t m_nNumDisplayLists = 0;
    eStaticMeshDisplayList* m_pDisplayLists = nullptr;
    // Three s16 per position, in 1/128 of a local unit.
    uint32_t m_nNumPositions = 0;
    int16_t* m_pPositions = nullptr;
    // Two s16 per coordinate pair, 10 fraction bits.
    uint32_t m_nNumTexCoords = 0;
    int16_t* m_pTexCoords = nullptr;
};

class eStaticMesh : public eMesh {
    // Type id 20, parent eMesh, created by New, flags and folder inherited.
    C_TYPE(eStaticMesh)

public:
    // Position scale 128, inverse 1/128; no levels, data or shape.
    explicit eStaticMesh(cBase* pOwner);
    // Free, then the levels, then the object part.
    ~eStaticMesh() override;

    // The block above, ending with an empty platform block (presence 0):
    // the drawing data is the authoring tools' to write.
    void Write(cFile& file) const override;
    // Free, then the block above; true when it was accepted (also with no
    // drawing data). See the top of this file for what fails.
    bool Read(cFile& file, cMemPool* pPool) override;
    // pSource must be a static mesh: copies the mesh part and the levels,
    // then shares the source's drawing data and shape (see above).
    void AssignCopy(cBase const* pSource) override;

    // Reads the platform block into new drawing data (from Read only).
    void PlatformRead(cFile& file, cMemPool* pPool);
    // Drops this mesh's share of the drawing data and the shape, releasing
    // them when no other mesh shares them; both are then empty.
    void Free();
    // Drops the drawing data alone, the same way.
    void PlatformFree();

    cArray<eStaticMeshVisLOD> const& GetLODs() const { return m_lods; }
    eStaticMeshVisData const* GetVisData() const { return m_pVisData; }
    // The collision shape; null when there is none.
    eMeshShape* GetCollisionShape() const;

    // The levels of detail, finest first.
    cArray<eStaticMeshVisLOD> m_lods;

private:
    // Releases vis data built by this mesh alone (never shared yet).
    static void DestroyVisData(eStaticMeshVisData* pData);
    // Reads the levels of a version-4, 5 or 6 block; false when they fail.
    bool ReadLODs(cReadBlock& block, unsigned int nVersion);
    // The checks of the levels against each other and the drawing data.
    bool CheckLODs() const;

    eStaticMeshVisData* m_pVisData = nullptr;
    // In practice an eMeshShape; the reader accepts nothing else.
    cBase* m_pCollisionShape = nullptr;
    // Null while this mesh is the only holder of the object; a copy made
    // from a const source sets the source's, hence mutable.
    mutable eMeshShare* m_pVisShare = nullptr;
    mutable eMeshShare* m_pShapeShare = nullptr;
};
