#include "world/eBspTree.h"

#include "core/cFile.h"
#include "core/cMemBlockAllocation.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mBox.h"
#include "math/mOCS.h"
#include "physics/collision/eShape.h"
#include "render/eNestedBlock.h"

#include <cfloat>

namespace {
constexpr unsigned int kBspVersion = 1;
constexpr unsigned int kPlatformVersion = 1;
// The half length of the vertical segments of the surface search.
constexpr float kSurfaceReach = 2048.0f;
} // namespace

C_TYPE_DEFINE(eBspTree, cBase, .m_nTypeId = 602);

template <>
void cWriteBlock::Write<mPlane>(mPlane const& plane)
{
    Write(plane.normal.x);
    Write(plane.normal.y);
    Write(plane.normal.z);
    Write(plane.dist);
}

template <>
void cReadBlock::Read<mPlane>(mPlane& plane)
{
    Read(plane.normal.x);
    Read(plane.normal.y);
    Read(plane.normal.z);
    Read(plane.dist);
}

void eBspNode::Write(cWriteBlock& block) const
{
    block.Write(m_nPlane);
    block.Write(m_nBack);
    block.Write(m_nFront);
}

void eBspNode::Read(cReadBlock& block)
{
    block.Read(m_nPlane);
    block.Read(m_nBack);
    block.Read(m_nFront);
}

eBspTree::eBspTree(cBase* pOwner) : cBase(pOwner) {}

eBspTree::~eBspTree() { PlatformFree(); }

void eBspTree::Write(cFile& file) const
{
    eWriteNestedBlock(file, kBspVersion, [&](cWriteBlock& block) {
        m_nodes.Write(block);
        m_planes.Write(block);
        // The reader always opens a platform block after the planes: an
        // empty one keeps a written tree readable.
        eWriteNestedBlock(file, kPlatformVersion, [](cWriteBlock&) {});
    });
}

bool eBspTree::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kBspVersion, [&](cReadBlock& block) {
        if (!ReadArrays(block))
            return false;
        uint32_t const nFailures = file.GetFailureCount();
        PlatformRead(file, pPool);
        if (file.GetFailureCount() != nFailures) {
            Clear();
            return false;
        }
        return true;
    });
}

bool eBspTree::ReadOld(cReadBlock& block) { return ReadArrays(block); }

bool eBspTree::ReadArrays(cReadBlock& block)
{
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    m_nodes.Read(block);
    if (file.GetFailureCount() == nFailures)
        m_planes.Read(block);
    if (file.GetFailureCount() != nFailures || !IsSound()) {
        Clear();
        return false;
    }
    return true;
}

bool eBspTree::IsSound() const
{
    int const nNodes = m_nodes.GetSize();
    int const nPlanes = m_planes.GetSize();
    // Children are bytes, so only nodes 0 to 253 can be reached; the rest
    // are stored but never walked.
    int const nReachable = nNodes < s_nInside ? nNodes : s_nInside;
    for (int i = 0; i < nReachable; ++i) {
        eBspNode const& node = m_nodes[i];
        if (node.m_nPlane >= nPlanes)
            return false;
        if (node.m_nFront != s_nInside && node.m_nFront >= nNodes)
            return false;
        if (node.m_nBack != s_nOutside && node.m_nBack >= nNodes)
            return false;
    }
    if (nNodes == 0)
        return true;
    // A depth-first walk from the root that marks the nodes on its path: a
    // child on the path is a cycle. A finished node is not entered again,
    // so shared subtrees cost nothing more.
    enum : uint8_t { kNew, kOnPath, kDone };
    uint8_t state[s_nInside] = {};
    // Node and the next child to try (0 front, 1 back, 2 done).
    struct Frame {
        uint8_t nNode;
        uint8_t nNext;
    };
    Frame stack[s_nInside];
    int nDepth = 0;
    stack[nDepth++] = {0, 0};
    state[0] = kOnPath;
    while (nDepth > 0) {
        Frame& top = stack[nDepth - 1];
        if (top.nNext == 2) {
            state[top.nNode] = kDone;
            --nDepth;
            continue;
        }
        eBspNode const& node = m_nodes[top.nNode];
        uint8_t const nChild = top.nNext == 0 ? node.m_nFront : node.m_nBack;
        uint8_t const nLeaf = top.nNext == 0 ? s_nInside : s_nOutside;
        ++top.nNext;
        if (nChild == nLeaf || state[nChild] == kDone)
            continue;
        if (state[nChild] == kOnPath)
            return false;
        // Every node on the path is distinct, so the path never holds more
        // than the reachable nodes.
        state[nChild] = kOnPath;
        stack[nDepth++] = {nChild, 0};
    }
    return true;
}

void eBspTree::Clear()
{
    m_nodes.RemoveAll();
    m_planes.RemoveAll();
}

bool eBspTree::Set(int nNodes, eBspNode const* pNodes, int nPlanes, mPlane const* pPlanes)
{
    bool bStored = m_nodes.SetSize(nNodes, eBspNode()) && m_planes.SetSize(nPlanes, mPlane());
    if (bStored) {
        for (int i = 0; i < nNodes; ++i)
            m_nodes[i] = pNodes[i];
        for (int i = 0; i < nPlanes; ++i)
            m_planes[i] = pPlanes[i];
    }
    if (!bStored || !IsSound()) {
        Clear();
        return false;
    }
    return true;
}

void eBspTree::AssignCopy(cBase const* pSource)
{
    auto const* pTree = dcast<eBspTree const*>(pSource);
    if (!pTree)
        return;
    m_nodes = pTree->m_nodes;
    m_planes = pTree->m_planes;
    m_nHullData = pTree->m_nHullData;
}

int eBspTree::GetLeaf(mVec3 const& point) const
{
    if (m_nodes.GetSize() == 0)
        return s_nNoLeaf;
    // The read checks make every child a node or its side's leaf and the
    // walk acyclic, so it ends within the node count.
    int nNode = 0;
    for (;;) {
        eBspNode const& node = m_nodes[nNode];
        if (m_planes[node.m_nPlane].Distance(point) >= 0.0f) {
            if (node.m_nFront == s_nInside)
                return s_nInside;
            nNode = node.m_nFront;
        } else {
            if (node.m_nBack == s_nOutside)
                return s_nOutside;
            nNode = node.m_nBack;
        }
    }
}

void eBspTree::Contains(int nNode, eShape const* pShape, mOCS const& frame, bool* pbOutside, bool* pbInside) const
{
    NodeMarks classified;
    Contains(nNode, pShape, frame, pbOutside, pbInside, classified);
}

void eBspTree::Contains(int nNode, eShape const* pShape, mOCS const& frame, bool* pbOutside, bool* pbInside,
                        NodeMarks& classified) const
{
    // The shape is not cut on the way down, so a node entered again adds
    // no flag it did not set the first time: a tree whose nodes share
    // their children costs its node count, not its number of paths.
    if (classified[nNode])
        return;
    classified[nNode] = true;
    ++s_nNodeVisits;
    eBspNode const& node = m_nodes[nNode];
    mPlane const& plane = m_planes[node.m_nPlane];
    float fMin, fMax;
    pShape->GetProjectedMinMax(plane.normal, frame, &fMin, &fMax);
    bool const bFront = fMin >= plane.dist && fMax >= plane.dist;
    bool const bBack = !bFront && fMin <= plane.dist && fMax <= plane.dist;
    if (!bBack) {
        if (node.m_nFront == s_nInside)
            *pbInside = true;
        else
            Contains(node.m_nFront, pShape, frame, pbOutside, pbInside, classified);
    }
    if (!bFront) {
        if (node.m_nBack == s_nOutside)
            *pbOutside = true;
        else
            Contains(node.m_nBack, pShape, frame, pbOutside, pbInside, classified);
    }
}

void eBspTree::Intersect(int nNode, mVec3 const& origin, mVec3 const& a, mVec3 const& b, int nPlaneA, int nPlaneB,
                         bool* pbHit, float* pfBest, mPlane* pPlane) const
{
    // A tree enters each node once at most; a file whose nodes share their
    // children (the read allows it) would cut the segment again on every
    // path to a shared node, as many as 2^(nodes): the walk stops after
    // the square of the node count, which a tree never reaches.
    int nVisitsLeft = m_nodes.GetSize() * m_nodes.GetSize();
    Intersect(nNode, origin, a, b, nPlaneA, nPlaneB, pbHit, pfBest, pPlane, &nVisitsLeft);
}

void eBspTree::Intersect(int nNode, mVec3 const& origin, mVec3 const& a, mVec3 const& b, int nPlaneA, int nPlaneB,
                         bool* pbHit, float* pfBest, mPlane* pPlane, int* pnVisitsLeft) const
{
    if (*pnVisitsLeft <= 0)
        return;
    --*pnVisitsLeft;
    ++s_nNodeVisits;
    eBspNode const& node = m_nodes[nNode];
    mPlane const& plane = m_planes[node.m_nPlane];
    float const da = plane.Distance(a);
    float const db = plane.Distance(b);
    auto consider = [&](mVec3 const& p, int nPlane) {
        mVec3 d;
        d.Sub(p, origin);
        float const fDist = d.Dot(d);
        if (fDist < *pfBest) {
            *pfBest = fDist;
            *pPlane = m_planes[nPlane];
            *pbHit = true;
        }
    };
    if (da >= 0.0f && db >= 0.0f) {
        if (node.m_nFront != s_nInside)
            Intersect(node.m_nFront, origin, a, b, nPlaneA, nPlaneB, pbHit, pfBest, pPlane, pnVisitsLeft);
        return;
    }
    if (da <= 0.0f && db <= 0.0f) {
        if (node.m_nBack != s_nOutside) {
            Intersect(node.m_nBack, origin, a, b, nPlaneA, nPlaneB, pbHit, pfBest, pPlane, pnVisitsLeft);
            return;
        }
        if (nPlaneA != -1)
            consider(a, nPlaneA);
        if (nPlaneB != -1)
            consider(b, nPlaneB);
        return;
    }
    mVec3 ab;
    ab.Sub(a, b);
    mVec3 m;
    m.AddScaled(a, ab, da / -plane.normal.Dot(ab));
    int const nThis = node.m_nPlane;
    if (node.m_nFront != s_nInside) {
        if (da > 0.0f)
            Intersect(node.m_nFront, origin, a, m, nPlaneA, nThis, pbHit, pfBest, pPlane, pnVisitsLeft);
        else
            Intersect(node.m_nFront, origin, m, b, nThis, nPlaneB, pbHit, pfBest, pPlane, pnVisitsLeft);
    }
    if (node.m_nBack != s_nOutside) {
        if (da > 0.0f)
            Intersect(node.m_nBack, origin, m, b, nThis, nPlaneB, pbHit, pfBest, pPlane, pnVisitsLeft);
        else
            Intersect(node.m_nBack, origin, a, m, nPlaneA, nThis, pbHit, pfBest, pPlane, pnVisitsLeft);
        return;
    }
    consider(m, nThis);
}

int eBspTree::Contains(mOCS const& treeFrame, eShape const* pShape, mOCS const& shapeFrame, mPlane* pSurface) const
{
    if (m_nodes.GetSize() == 0)
        return 2;
    mOCS worldToTree;
    worldToTree.AffineInverse(treeFrame);
    mOCS inTree;
    inTree.Xform(shapeFrame, worldToTree);
    bool bOutside = false;
    bool bInside = false;
    Contains(0, pShape, inTree, &bOutside, &bInside);
    int const nResult = bOutside && bInside ? 1 : (bInside ? 0 : 2);
    if (!pSurface || nResult == 0)
        return nResult;

    mBox local;
    pShape->GetAABB(&local, mOCS::Identity());
    mVec3 extent;
    extent.Sub(local.max, local.min);
    mVec3 const worldDown{0.0f, 0.0f, -1.0f};
    mVec3 down;
    down.XformVec(worldDown, worldToTree);
    static constexpr float kOffsets[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto const& offset : kOffsets) {
        mVec3 const local3{offset[0] * extent.x, offset[1] * extent.y, 0.0f * extent.z};
        mVec3 world;
        world.Xform(local3, shapeFrame);
        mVec3 point;
        point.Xform(world, worldToTree);
        mVec3 start, end;
        start.AddScaled(point, down, -kSurfaceReach);
        end.AddScaled(point, down, kSurfaceReach);
        bool bHit = false;
        float fBest = FLT_MAX;
        mPlane found;
        Intersect(0, start, start, end, -1, -1, &bHit, &fBest, &found);
        if (!bHit)
            continue;
        mVec3 normal;
        normal.XformVec(found.normal, treeFrame);
        pSurface->normal = normal;
        pSurface->dist = found.dist + normal.Dot(treeFrame.position);
        return nResult;
    }
    return 0;
}

void eBspTree::PlatformRead(cFile& file, cMemPool* pPool)
{
    cMemBlockSuspend suspend(pPool);
    cReadBlock block(file, kPlatformVersion, true);
    // Version 0 carries content to step over; later versions carry none on
    // this console, but a block made for another platform may: skipping to
    // the end offset serves both, and the end marker is where it belongs.
    block.Skip();
}

void eBspTree::SetHullData(int, mVec3 const*, int, unsigned short const*, unsigned int) {}

void eBspTree::GetHullData(int* pnTriangles, mVec3** ppVertices, unsigned short** ppIndices,
                           unsigned int* pnColor) const
{
    *pnTriangles = 0;
    *ppVertices = nullptr;
    *ppIndices = nullptr;
    *pnColor = 0;
}
