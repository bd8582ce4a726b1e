#pragma once
// A compact space partition by planes: rooms use one to decide exactly
// which points are inside them, fluid volumes one describing their hull.
// Besides the point walk it classifies a collision shape against its cells
// and finds where a vertical segment first enters an outside cell (the
// water surface above a floating body).
//
// A node is three bytes: its plane's index, the back child (signed distance
// < 0) and the front child (>= 0). A child below 254 is a node; the front
// child 254 is an inside leaf, the back child 255 an outside leaf. Rooms
// read 254 as inside the room; fluid volumes read 255 as in the fluid.
//
// Block, version 1: int node count; each node as 3 bytes (plane, back,
// front); int plane count; each plane as its normal (3 floats) and distance
// (float); then the platform block (a nested block this console skips
// whole). The old inline form of old rooms and fluid volumes is the same
// without a block of its own and without the platform block.
//
// Trees come from data files, so the reader checks every index: a plane
// index below the plane count, a front child 254 or a node, a back child 255
// or a node, and no cycle. Subtrees shared by several parents stay: the
// point walk takes one way down, the shape walk classifies a shared node
// once per query (what a shape reaches below a node does not depend on the
// way there), and the segment walk enters a node only with disjoint pieces
// of its segment. A tree that fails holds nothing.
#include "core/cArray.h"
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "math/mPlane.h"

#include <bitset>
#include <cstdint>

class eShape;
struct mOCS;
struct mVec3;

// One node of a tree, as stored.
struct eBspNode {
    uint8_t m_nPlane = 0;
    uint8_t m_nBack = 0;
    uint8_t m_nFront = 0;

    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
};

// A plane as stored: its normal (3 floats), then its distance.
template <>
void cWriteBlock::Write<mPlane>(mPlane const& plane);
template <>
void cReadBlock::Read<mPlane>(mPlane& plane);

class eBspTree : public cBase {
    // Type id 602, parent cBase.
    C_TYPE(eBspTree)

public:
    // Leaf marks of the node children.
    static constexpr uint8_t s_nInside = 254;
    static constexpr uint8_t s_nOutside = 255;
    // The result of a walk of a tree that has no nodes: neither leaf.
    static constexpr int s_nNoLeaf = -1;
    // Nodes entered by the shape and segment walks since start-up: a
    // statistic the tests read to bound what hostile trees cost.
    static inline uint32_t s_nNodeVisits = 0;

    // No nodes, no planes, no hull data.
    explicit eBspTree(cBase* pOwner);
    // PlatformFree, then the arrays.
    ~eBspTree() override;

    void Write(cFile& file) const override;
    // False, at the block's end, for a version other than 1, damaged counts
    // or indices that the checks above refuse; the tree then holds nothing.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The old inline form, from the owner's block; false as Read.
    bool ReadOld(cReadBlock& block);
    void AssignCopy(cBase const* pSource) override;

    // The leaf a point falls in from node 0 (s_nInside or s_nOutside);
    // s_nNoLeaf for a tree without nodes. A point on a plane goes to the
    // front.
    int GetLeaf(mVec3 const& point) const;
    bool IsInside(mVec3 const& point) const { return GetLeaf(point) == s_nInside; }
    bool IsOutside(mVec3 const& point) const { return GetLeaf(point) == s_nOutside; }

    // Classifies a shape below node nNode (its frame in the tree's space):
    // sets *pbOutside when it reaches an outside leaf, *pbInside when it
    // reaches an inside leaf; never clears either. Each node is classified
    // once, however many parents share it.
    void Contains(int nNode, eShape const* pShape, mOCS const& frame, bool* pbOutside, bool* pbInside) const;
    // 2 when the shape (placed by shapeFrame, the tree by treeFrame) lies
    // only in outside cells, 1 when it reaches both kinds, 0 when only in
    // inside cells; with pSurface, also the outside boundary met by vertical
    // segments through the shape (0 when none is met).
    int Contains(mOCS const& treeFrame, eShape const* pShape, mOCS const& shapeFrame, mPlane* pSurface) const;
    // The point nearest to origin where the segment a-b lies in an outside
    // cell on that cell's boundary, below node nNode: nPlaneA and nPlaneB
    // are the indices of the planes a and b lie on (-1 for none); a nearer
    // hit than *pfBest sets *pbHit, *pfBest and *pPlane.
    void Intersect(int nNode, mVec3 const& origin, mVec3 const& a, mVec3 const& b, int nPlaneA, int nPlaneB,
                   bool* pbHit, float* pfBest, mPlane* pPlane) const;
    // Intersect with at most *pnVisitsLeft node visits left.
    void Intersect(int nNode, mVec3 const& origin, mVec3 const& a, mVec3 const& b, int nPlaneA, int nPlaneB,
                   bool* pbHit, float* pfBest, mPlane* pPlane, int* pnVisitsLeft) const;

    // The platform half: the block after the planes is skipped whole (this
    // console keeps no hull), nothing is freed, an offered hull is dropped,
    // and the hull reported is empty (0 triangles, null arrays, colour 0).
    void PlatformRead(cFile& file, cMemPool* pPool);
    void PlatformFree() {}
    void SetHullData(int nVertices, mVec3 const* pVertices, int nIndices, unsigned short const* pIndices,
                     unsigned int nColor);
    void GetHullData(int* pnTriangles, mVec3** ppVertices, unsigned short** ppIndices, unsigned int* pnColor) const;

    int GetNumNodes() const { return m_nodes.GetSize(); }
    int GetNumPlanes() const { return m_planes.GetSize(); }
    eBspNode const& GetNode(int i) const { return m_nodes[i]; }
    mPlane const& GetPlane(int i) const { return m_planes[i]; }
    // Replaces the content (for the tools that build trees and for tests);
    // false, holding nothing, when the checks refuse it.
    bool Set(int nNodes, eBspNode const* pNodes, int nPlanes, mPlane const* pPlanes);

private:
    // The nodes a shape walk has classified.
    using NodeMarks = std::bitset<s_nInside>;

    void Contains(int nNode, eShape const* pShape, mOCS const& frame, bool* pbOutside, bool* pbInside,
                  NodeMarks& classified) const;
    // Reads both arrays from the block and checks them.
    bool ReadArrays(cReadBlock& block);
    // The index checks above.
    bool IsSound() const;
    void Clear();

    cArray<eBspNode> m_nodes;
    cArray<mPlane> m_planes;
    // The platform data word; stays 0 on this console.
    uintptr_t m_nHullData = 0;
};
