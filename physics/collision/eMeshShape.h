#pragma once
// The collision shape of static, non-convex triangle geometry: triangles
// indexed into shared vertex and plane arrays, grouped into short runs (the
// triangle lists) under the leaves of a box tree. The world's collision
// iterators walk the tree and hand single triangle lists to the casts and
// the pair tests; the shape itself never walks the tree. It only collides
// with convex shapes, and has no volume or inertia: it is a static collider.
//
// Its block (version 4; version 3 is read too) is the shape block, then the
// reserved word, the stored bounds and the six arrays, each a count and its
// elements. The block is outside input: every index is checked on read
// (triangle vertices and planes, node and list boxes, child runs, leaf runs
// that must end on a last-flag, a list's first triangle and count), and a
// shape without a node, with a node reached twice (a cycle), whose tree
// would make the iterators' 32-entry walk overflow, or whose root box (the
// source of its bounds and radius) is not finite or so far out that no
// float holds its radius fails the read and is left empty, never half
// built. A cast or pair test given a list index
// that does not exist finds nothing.
//
// Version 3 triangles are rotated into the vertex order that reproduces
// their centroid best. The flag word of a rotated triangle is rotated with
// it, so that every edge and vertex flag stays on the same geometric edge
// or vertex: bit i belongs to the edge from vertex i to vertex i+1 and bit
// 3+i to vertex i, as the sweep and the pair tests read them; bits 6 to 15
// are kept as stored.
#include "core/cArray.h"
#include "math/mBox.h"
#include "math/mPlane.h"
#include "physics/collision/eContactCollector.h"
#include "physics/collision/eShape.h"

#include <cstdint>

struct eMeshShapeTriangle {
    uint16_t vertex[3];
    // Into the planes; the plane's normal is the triangle's front side.
    uint16_t plane;
    // Bit i: edge i (vertex i to vertex i+1) may be collided with; bit 3+i:
    // vertex i. Handed on as the triangle's feature mask.
    uint16_t flags;
};

struct eMeshShapeNode {
    // Bits 13, 14, 15: one child each, the children consecutive from the
    // index in bits 0-12. None set: a leaf, and the code is the index of its
    // first triangle list; the run ends with the first list marked last.
    uint16_t code;
    // Into the boxes: the node's bounds.
    uint16_t box;

    static constexpr uint16_t kChildBits = 0xE000;
    static constexpr uint16_t kIndexMask = 0x1FFF;
    bool IsLeaf() const { return (code & kChildBits) == 0; }
    int GetIndex() const { return IsLeaf() ? code : code & kIndexMask; }
    int GetChildCount() const { return ((code >> 13) & 1) + ((code >> 14) & 1) + ((code >> 15) & 1); }
};

struct eMeshShapeTriList {
    // Bits 0-6: the number of triangles; bit 7: the last list of its leaf.
    uint8_t countAndLast;
    // Turned into a surface by the owning geometry.
    uint8_t surface;
    // The list's triangles are consecutive from this one.
    uint16_t firstTriangle;
    // Into the boxes: the bounds of the list's triangles.
    uint16_t box;

    int GetCount() const { return countAndLast & 0x7F; }
    bool IsLast() const { return (countAndLast & 0x80) != 0; }
};

class eMeshShape : public eShape {
    // Type id 556, parent eShape.
    C_TYPE(eMeshShape)

public:
    // The most pending entries of the iterators' walk of the tree.
    static constexpr int kMaxWalkEntries = 32;

    // All six arrays empty, the reserved word 0.
    explicit eMeshShape(cBase* pOwner) : eShape(pOwner) {}
    ~eMeshShape() override;

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    bool CastRay(mRay const& ray, eCollisionInfo const& info, mVec3* pPoint, mVec3* pNormal,
                 float* pDistance) const override;
    bool CastSphere(mSphere const& sphere, mCollideInfo const& move, eCollisionInfo const& info, mVec3* pPoint,
                    mVec3* pNormal, float* pHit) const override;
    bool GetSweptContacts(int count, mSphere const* pSpheres, mCollideInfo const* pMoves, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    bool GetEmbedContacts(int count, mSphere const* pSpheres, eCollisionInfo const& info,
                          eContactCollector* pCollector) const override;
    // The root node's box placed by the frame.
    void GetAABB(mBox* pBox, mOCS const& frame) const override;
    using eShape::Collide;
    bool Collide(eShape const* pOther, int nPart, int nOtherPart, mOCS const& frame, mOCS const& otherFrame,
                 eCollisionContactInfo* pInfo) const override;
    E_SHAPE_PAIR_TEST_OVERRIDES()
    E_SHAPE_TYPED_OVERRIDE(eCylinderShape)
    void GetInertialTensor(float mass, mVec3* pDiagonal) const override;
    float GetVolume() const override { return 0.0f; }
    void GetProjectedMinMax(mVec3 const& axis, mOCS const& frame, float* pMin, float* pMax) const override;

    // The support feature of one triangle along dir, in the mesh's frame:
    // the whole triangle when dir is parallel to the normal, an edge it is
    // perpendicular to, else the vertex lowest along dir. edgeDirs[i] runs
    // from vertex i+1 to vertex i.
    void GetLocalSupport(mVec3 const* pVerts, mVec3 const* pEdgeDirs, mVec3 const& normal, unsigned int flags,
                         mVec3 const& dir, eCollisionSupport* pSupport) const;

    // The list's triangle i (0 <= i < its count) as the casts see it.
    void GetTriangle(eMeshShapeTriList const& list, int i, mTriangle* pTriangle) const;
    // The list of the index, or null when it does not exist.
    eMeshShapeTriList const* GetTriList(int index) const
    {
        return index >= 0 && index < m_triLists.GetSize() ? &m_triLists[index] : nullptr;
    }
    // The root node's box; a zero box at the origin before a read.
    mBox GetRootBox() const;

    cArray<mVec3> m_vertices;
    cArray<mPlane> m_planes;
    cArray<eMeshShapeTriangle> m_triangles;
    cArray<mBox> m_boxes;
    cArray<eMeshShapeNode> m_nodes;
    cArray<eMeshShapeTriList> m_triLists;
    // Read, copied and written back; nothing interprets it.
    uint16_t m_nReserved = 0;
    // Read, copied and written back; the bounds come from the root node.
    mBox m_storedBounds{};

private:
    void Clear();
    bool ReadFields(cReadBlock& block, unsigned int nVersion);
    // Whether every index is in range and the tree is one the walk keeps
    // within kMaxWalkEntries pending entries.
    bool IsSound() const;
    bool IsTreeSound() const;
    // The largest distance from the origin to a corner of the root box;
    // false when the box is not finite or no float holds that distance.
    bool RootRadius(double* pRadius) const;
    template <class Hit>
    bool AddListContacts(eContactCollector::eContactType kind, int count, eCollisionInfo const& info,
                         eContactCollector* pCollector, Hit hit) const;
    // Version 3: each triangle in the vertex order that reproduces its
    // centroid best, its flags rotated with it.
    void RotateTriangles();
};
