#pragma once
// The walk of every world collision query. A query volume (a kind: the
// sphere and box culls, the ray and the swept sphere) derives from
// eCollisionIterator<Kind, bCast> and supplies its tests as plain member
// functions, which the walk calls without virtual dispatch:
//
//   mVec3 GetReferencePoint() const          start room, portal facing
//   ContainsWorldBox(mBox const&)             room-tree nodes, rooms
//   ContainsWorldSphere(mSphere const&)       a geometry's bounding sphere
//   SetLocalToWorld(mOCS const&)              enter a geometry's frame
//   ContainsLocalBox(mBox const&)             boxes in that frame
//   ContainsPortal(ePortal const&, bool)      reaches through the opening
//   PreTraverse()                             before TraverseWorld
//   ProcessCollisionInfo(geom, shape, surface, element, sub-object, static)
//
// The containment tests answer mVolume values; 2 (wholly inside) lets the
// walk skip the tests below a node. The walk starts in the room holding the
// reference point and follows the portals the volume reaches through (or,
// with the point in no room, visits the room sets' rooms the volume meets
// without following portals), then visits the world's own geometry ring.
// Each collidable geometry whose bounding sphere the volume meets is
// visited by its exact type: static models and animated models (their
// mesh-shape box trees tri-list by tri-list, other colliders whole) and
// heightmaps (their tile quadtree tile by tile).
//
// Rooms and geometry keep the id of the last walk that visited them, so a
// geometry listed in several rooms is visited once per walk; the world is
// locked while the walk runs. Walks therefore never nest and run on the main
// thread only. Everything the walk keeps is on its own stack: fixed stacks
// of 32 room-tree nodes, 32 mesh nodes and 64 heightmap quadrants. A push
// onto a full stack is refused and the subtree behind it is dropped from
// the walk (not reported): the readers refuse mesh trees the walk could
// overflow, room trees deeper than 31 levels are not met in practice, and
// no heightmap whose tile array can be stored needs 64.
//
// Heightmaps whose tiles per side n is not a power of two: the quadtree
// runs over the square of the next power of two, leaves out quadrants and
// tiles outside the n x n grid, and clips each quadrant's box to the
// terrain's edge, so that every tile 4 s (x - n/2) .. 4 s (x - n/2 + 1) is
// reached (the halving of n itself would miss some, and for odd n the last
// column would lie outside the root). For powers of two this is the plain
// quadtree split at box centres.
#include "core/cHandle.h"
#include "core/cStack.h"
#include "math/mBox.h"
#include "math/mOCS.h"
#include "math/mSphere.h"
#include "math/mVolume.h"
#include "models/eDynamicMesh.h"
#include "models/eDynamicModel.h"
#include "models/eHeightmap.h"
#include "models/eHeightmapTemplate.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/dynamics/eCollisionIgnore.h"
#include "world/eGeom.h"
#include "world/ePortal.h"
#include "world/eRoom.h"
#include "world/eRoomLink.h"
#include "world/eRoomSet.h"
#include "world/eWorld.h"

#include <cstdint>

class eSurface;

// The visit marks that rooms and geometry keep for the walks.
class eWorldIterator {
public:
    unsigned int GetLastCullId(eGeom const* pGeom) const { return pGeom->m_nCullMark; }
    void SetLastCullId(eGeom const* pGeom, unsigned int nCullId) const { pGeom->m_nCullMark = nCullId; }
    unsigned int GetLastCullId(eRoom const* pRoom) const { return pRoom->m_nVisitId; }
    void SetLastCullId(eRoom const* pRoom, unsigned int nCullId) const { pRoom->m_nVisitId = nCullId; }
    // The first link of the room's geometry ring; null for an empty room.
    eRoomLink* GetFirstRoomGeomLink(eRoom const* pRoom) const { return pRoom->GetGeomLinks(); }
};

// One pending mesh-tree node with the containment inherited from its parent.
struct eMeshShapeCullStackElem {
    int m_nNode;
    mVolume::mContainment m_containment;
};

// One pending heightmap quadrant: its local box, first tile and size in
// tiles, and the containment inherited from its parent.
struct eHeightmapShapeCullStackElem {
    mBox m_box;
    int m_nX;
    int m_nY;
    int m_nSize;
    mVolume::mContainment m_containment;
};

// Helpers shared by every kind's walk (physics/dynamics/eCollisionIterator.cpp).
namespace eCollisionWalk {
// Whether a surface takes part in a query of the mask and flags: it exists,
// its collision mask shares a bit with the mask and, with the
// skip-marked-surfaces flag (0x04), bit 0 of its flags is clear.
bool IsSurfaceEligible(eSurface const* pSurface, uint32_t nMask, uint32_t nFlags);
// The smallest power of two at or above n (n >= 1).
int GetQuadtreeSize(int n);
// Whether the template's tile array holds its n x n tiles (n >= 1); a
// template of another shape is not walked.
bool HasAllTiles(eHeightmapTemplate const* pTemplate);
} // namespace eCollisionWalk

template <class T, bool bCast>
class eCollisionIterator : public eWorldIterator {
public:
    enum : uint32_t {
        // Do not visit static models, heightmaps or rooms' own static models.
        FLAG_SKIP_STATIC = 0x01,
        // Do not visit animated models.
        FLAG_SKIP_DYNAMIC = 0x02,
        // Reject surfaces whose flags have bit 0.
        FLAG_SKIP_MARKED_SURFACES = 0x04,
        // The walk may end once a hit is recorded.
        FLAG_STOP_AT_FIRST_HIT = 0x08,
        // Set by a cast kind recording a hit while 0x08 is set.
        FLAG_HIT_RECORDED = 0x10,
    };
    static constexpr int kRoomStackSize = 32;
    static constexpr int kMeshStackSize = 32;
    static constexpr int kHeightmapStackSize = 64;

    // pWorld is never null; the start room is a hint and may be null.
    eCollisionIterator(eWorld const* pWorld, eRoom const* pStartRoom, uint32_t nCollisionMask, uint32_t nFlags)
        : m_pWorld(pWorld), m_pStartRoom(pStartRoom), m_nCollisionMask(nCollisionMask), m_nFlags(nFlags)
    {
    }

    // The whole walk: the query's only entry point. Leaves the world
    // unlocked and every room's traversing mark clear.
    void TraverseWorld();
    // The geometry of one room (once per cull id), then its own static model.
    void TraverseRoom(eRoom const* pRoom, unsigned int nCullId);
    // A room and, recursively, the rooms behind the portals the volume
    // reaches through from the point's side.
    void TraversePortals(eRoom const* pRoom, unsigned int nCullId, mVec3 const& point, cHandleT<eRoom> parent);
    // The early stop: stop-at-first-hit and hit-recorded both set.
    bool IsLOSHit() const
    {
        return (m_nFlags & (FLAG_STOP_AT_FIRST_HIT | FLAG_HIT_RECORDED)) ==
            (FLAG_STOP_AT_FIRST_HIT | FLAG_HIT_RECORDED);
    }

    // The visits of one geometry given the containment of its bounding
    // sphere: each returns at once for its skip flag or a geometry visited
    // in this walk already, and marks it visited otherwise.
    void TraverseStaticModel(eGeom const* pGeom, unsigned int nCullId, mVolume::mContainment containment);
    void TraverseDynamicModel(eGeom const* pGeom, unsigned int nCullId, mVolume::mContainment containment);
    void TraverseHeightmap(eGeom const* pGeom, unsigned int nCullId, mVolume::mContainment containment);
    // The tile walk of a heightmap in the frame.
    void TraverseHeightmapShape(eGeom const* pGeom, eHeightmapTemplate const* pTemplate, eHeightmapShape const* pShape,
                                mOCS const& frame, mVolume::mContainment containment);
    // The box-tree walk of one mesh shape in the frame; the sub-object
    // index and static flag go into its candidates.
    void TraverseMeshShape(eGeom const* pGeom, eMeshShape const* pShape, mOCS const& frame,
                           mVolume::mContainment containment, unsigned short nSubObject, bool bStatic);

    eWorld const* m_pWorld;
    eCollisionIgnore m_ignore;
    eRoom const* m_pStartRoom;
    // A surface takes part only when its collision mask shares a bit.
    uint32_t m_nCollisionMask;
    uint32_t m_nFlags;

private:
    T& Kind() { return static_cast<T&>(*this); }
    bool IsEligible(eSurface const* pSurface) const
    {
        return eCollisionWalk::IsSurfaceEligible(pSurface, m_nCollisionMask, m_nFlags);
    }
    // Whether a visit should go on: its skip flag is clear and the geometry
    // was not visited in this walk yet (it is then marked).
    bool EnterGeom(eGeom const* pGeom, unsigned int nCullId, uint32_t nSkipFlag);
    // One geometry of a room's ring or of the world's: false when it was
    // not collidable or already visited, else true once its bounding sphere
    // was tested (and, when met, the geometry visited).
    bool TraverseGeom(eGeom const* pGeom, unsigned int nCullId);
    // The room sets' trees when the point lies in no room; true when the
    // walk is to stop.
    bool TraverseRoomSets(unsigned int nCullId);
};

// ---------------------------------------------------------------------------
// The walk over world, room sets, rooms and portals.

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseWorld()
{
    eGeom::CleanNeedsUpdateList();
    m_pWorld->LockWorld(true);
    unsigned int const nCullId = eWorld::GetNextCullId();
    mVec3 const point = Kind().GetReferencePoint();

    // As the world finds a point's room: the hint's child tree, the hint
    // itself, then the room sets' trees.
    if (eRoom const* pStart = m_pWorld->GetRoomFromPos(m_pStartRoom, point)) {
        TraversePortals(pStart, nCullId, point, cHandleT<eRoom>());
        if (IsLOSHit()) {
            m_pWorld->LockWorld(false);
            return;
        }
    } else if (TraverseRoomSets(nCullId)) {
        m_pWorld->LockWorld(false);
        return;
    }

    if (eGeom* const pFirst = m_pWorld->GetGeomRing()) {
        eGeom const* pGeom = pFirst;
        do {
            TraverseGeom(pGeom, nCullId);
            if (IsLOSHit())
                break;
            pGeom = pGeom->m_pNext;
        } while (pGeom && pGeom != pFirst);
    }
    m_pWorld->LockWorld(false);
}

template <class T, bool bCast>
bool eCollisionIterator<T, bCast>::TraverseRoomSets(unsigned int nCullId)
{
    eRoomSet const* const pFirst = m_pWorld->GetRoomSetRing();
    eRoomSet const* pSet = pFirst;
    while (pSet) {
        eRoomAABBTree const& tree = pSet->m_roomTree;
        cStack<int, kRoomStackSize> stack;
        if (tree.GetNumNodes() > 0)
            stack.Push(0);
        while (!stack.IsEmpty() && !IsLOSHit()) {
            int nNode;
            stack.Pop(&nNode);
            eRoomTreeNode const& node = tree.GetNode(nNode);
            if (Kind().ContainsWorldBox(node.m_box) == mVolume::kOutside)
                continue;
            if (node.IsInner()) {
                // The second child is visited first.
                stack.Push(node.GetChild());
                stack.Push(node.GetChild() + 1);
                continue;
            }
            for (int i = 0; i < node.GetCount(); ++i) {
                eRoom const* pRoom = tree.GetRoom(node.m_nFirst + i).Get();
                if (pRoom && Kind().ContainsWorldBox(pRoom->m_box) != mVolume::kOutside)
                    TraverseRoom(pRoom, nCullId);
                if (IsLOSHit())
                    break;
            }
        }
        if (IsLOSHit())
            return true;
        pSet = pSet->m_pNext;
        if (pSet == pFirst)
            break;
    }
    return false;
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraversePortals(eRoom const* pRoom, unsigned int nCullId, mVec3 const& point,
                                                   cHandleT<eRoom> parent)
{
    if (pRoom->IsTraversing())
        return;
    pRoom->SetTraversing(true);
    // No early-stop test between the room's geometry and its portals: only
    // a recursion's return is tested.
    TraverseRoom(pRoom, nCullId);
    int const nPortals = pRoom->GetNumPortals();
    for (int i = 0; i < nPortals; ++i) {
        bool const bReversed = pRoom->IsPortalReverse(i);
        ePortal const* pPortal = pRoom->m_portals[i].Get();
        if (!pPortal || !pPortal->IsFacing(point, bReversed) || !Kind().ContainsPortal(*pPortal, bReversed))
            continue;
        cHandleT<eRoom> const next = pPortal->GetConnectedRoom(bReversed);
        eRoom const* pNext = next.Get();
        if (!pNext)
            continue;
        // A child room does not walk back out to the room it was entered from.
        if (pRoom->IsChild() && next == parent)
            continue;
        if (pRoom->HasChildren())
            parent = pRoom->GetHandleT();
        TraversePortals(pNext, nCullId, point, parent);
        if (IsLOSHit())
            break;
    }
    pRoom->SetTraversing(false);
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseRoom(eRoom const* pRoom, unsigned int nCullId)
{
    if (GetLastCullId(pRoom) == nCullId)
        return;
    SetLastCullId(pRoom, nCullId);
    if (eRoomLink const* const pFirst = GetFirstRoomGeomLink(pRoom)) {
        eRoomLink const* pLink = pFirst;
        do {
            if (TraverseGeom(static_cast<eGeom const*>(pLink->m_pObject), nCullId) && IsLOSHit())
                return;
            pLink = pLink->m_pRoomNext;
        } while (pLink && pLink != pFirst);
    }
    // The room's own model is not tested against the volume and needs no
    // collision flag.
    if (eGeom const* pModel = pRoom->GetStaticModel())
        TraverseStaticModel(pModel, nCullId, mVolume::kOverlapping);
}

template <class T, bool bCast>
bool eCollisionIterator<T, bCast>::TraverseGeom(eGeom const* pGeom, unsigned int nCullId)
{
    if (!pGeom || !(pGeom->GetGeomFlags() & eGeom::FLAG_COLLIDE) || GetLastCullId(pGeom) == nCullId)
        return false;
    // The world is locked: bringing the frame up to date relocates nothing.
    if (pGeom->GetGeomFlags() & eGeom::FLAG_NEEDS_UPDATE)
        const_cast<eGeom*>(pGeom)->UpdateLocalToWorld();
    mSphere const sphere(pGeom->m_localToWorld.position, pGeom->GetRadius());
    mVolume::mContainment const containment = Kind().ContainsWorldSphere(sphere);
    if (containment == mVolume::kOutside)
        return true;
    cType const* const pType = pGeom->GetType();
    if (pType == eStaticModel::Type())
        TraverseStaticModel(pGeom, nCullId, containment);
    else if (pType == eDynamicModel::Type())
        TraverseDynamicModel(pGeom, nCullId, containment);
    else if (pType == eHeightmap::Type())
        TraverseHeightmap(pGeom, nCullId, containment);
    return true;
}

// ---------------------------------------------------------------------------
// The visits of static models, animated models and heightmaps.

template <class T, bool bCast>
bool eCollisionIterator<T, bCast>::EnterGeom(eGeom const* pGeom, unsigned int nCullId, uint32_t nSkipFlag)
{
    if ((m_nFlags & nSkipFlag) || GetLastCullId(pGeom) == nCullId)
        return false;
    SetLastCullId(pGeom, nCullId);
    return true;
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseStaticModel(eGeom const* pGeom, unsigned int nCullId,
                                                       mVolume::mContainment containment)
{
    auto const* pModel = dcast<eStaticModel const*>(pGeom);
    if (!pModel || !EnterGeom(pGeom, nCullId, FLAG_SKIP_STATIC))
        return;
    eStaticMesh const* pMesh = pModel->GetMesh();
    eMeshShape const* pShape = pMesh ? pMesh->GetCollisionShape() : nullptr;
    if (pShape)
        TraverseMeshShape(pGeom, pShape, pModel->GetLocalToWorld(), containment, 0, true);
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseDynamicModel(eGeom const* pGeom, unsigned int nCullId,
                                                        mVolume::mContainment containment)
{
    if (!EnterGeom(pGeom, nCullId, FLAG_SKIP_DYNAMIC))
        return;
    auto const* pModel = static_cast<eDynamicModel const*>(pGeom);
    int nIgnoredShape = -1;
    if (m_ignore.IsGeomIgnored(pModel, &nIgnoredShape))
        return;
    eDynamicMesh const* pMesh = pModel->GetMesh();
    if (!pMesh)
        return;
    // A mesh loaded since the model's last reset may list more shapes than
    // the model has colliders: only colliders that exist have a frame.
    int const nShapes = pMesh->m_shapes.GetSize();
    int const nColliders = pModel->m_colliders.GetSize();
    int const nCount = nShapes < nColliders ? nShapes : nColliders;
    for (int i = 0; i < nCount; ++i) {
        eShape const* pShape = pMesh->m_shapes[i];
        if (i == nIgnoredShape || !pShape)
            continue;
        auto const nSubObject = static_cast<unsigned short>(i);
        mOCS frame;
        if (pShape->IsExactlyA(eMeshShape::Type())) {
            pModel->GetColliderToWorld(i, &frame);
            TraverseMeshShape(pGeom, static_cast<eMeshShape const*>(pShape), frame, containment, nSubObject, false);
        } else {
            auto const nSurface = static_cast<unsigned short>(pShape->m_nSurfaceIndex & 0xFFFF);
            if (!IsEligible(pModel->GetSurface(nSurface)))
                continue;
            // The collider itself is the exact test's to make.
            pModel->GetColliderToWorld(i, &frame);
            Kind().SetLocalToWorld(frame);
            Kind().ProcessCollisionInfo(pGeom, pShape, nSurface, 0, nSubObject, false);
        }
        if (IsLOSHit())
            return;
    }
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseMeshShape(eGeom const* pGeom, eMeshShape const* pShape, mOCS const& frame,
                                                     mVolume::mContainment containment, unsigned short nSubObject,
                                                     bool bStatic)
{
    Kind().SetLocalToWorld(frame);
    int const nLists = pShape->m_triLists.GetSize();
    if (containment == mVolume::kInside) {
        // The whole geometry is inside: every eligible list, no tree.
        for (int i = 0; i < nLists; ++i) {
            eMeshShapeTriList const& list = pShape->m_triLists[i];
            if (IsEligible(pGeom->GetSurface(list.surface)))
                Kind().ProcessCollisionInfo(pGeom, pShape, list.surface, static_cast<unsigned short>(i), nSubObject,
                                            bStatic);
        }
        return;
    }
    // A shape that was never read (or whose read failed) has no tree.
    if (pShape->m_nodes.GetSize() == 0)
        return;
    // Indices and runs were checked when the shape was read.
    cStack<eMeshShapeCullStackElem, kMeshStackSize> stack;
    stack.Push({0, containment});
    while (!stack.IsEmpty()) {
        eMeshShapeCullStackElem elem;
        stack.Pop(&elem);
        eMeshShapeNode const& node = pShape->m_nodes[elem.m_nNode];
        mVolume::mContainment nodeContainment = elem.m_containment;
        if (nodeContainment != mVolume::kInside)
            nodeContainment = Kind().ContainsLocalBox(pShape->m_boxes[node.box]);
        if (nodeContainment == mVolume::kOutside)
            continue;
        int k = node.code & eMeshShapeNode::kIndexMask;
        if (!node.IsLeaf()) {
            for (uint16_t bit = 0x8000; bit >= 0x2000; bit >>= 1)
                if (node.code & bit)
                    stack.Push({k++, nodeContainment});
            continue;
        }
        for (; k < nLists; ++k) {
            eMeshShapeTriList const& list = pShape->m_triLists[k];
            // The surface is tested before the list's box.
            if (IsEligible(pGeom->GetSurface(list.surface))) {
                mVolume::mContainment const listContainment = nodeContainment == mVolume::kInside
                    ? mVolume::kInside
                    : Kind().ContainsLocalBox(pShape->m_boxes[list.box]);
                if (listContainment != mVolume::kOutside) {
                    Kind().ProcessCollisionInfo(pGeom, pShape, list.surface, static_cast<unsigned short>(k), nSubObject,
                                                bStatic);
                    if (IsLOSHit())
                        return;
                }
            }
            if (list.IsLast())
                break;
        }
    }
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseHeightmap(eGeom const* pGeom, unsigned int nCullId,
                                                     mVolume::mContainment containment)
{
    if (!EnterGeom(pGeom, nCullId, FLAG_SKIP_STATIC))
        return;
    eHeightmapTemplate const* pTemplate = static_cast<eHeightmap const*>(pGeom)->GetHeightmapTemplate();
    if (!pTemplate || !pTemplate->GetShape())
        return;
    TraverseHeightmapShape(pGeom, pTemplate, pTemplate->GetShape(), pGeom->GetLocalToWorld(), containment);
}

template <class T, bool bCast>
void eCollisionIterator<T, bCast>::TraverseHeightmapShape(eGeom const* pGeom, eHeightmapTemplate const* pTemplate,
                                                          eHeightmapShape const* pShape, mOCS const& frame,
                                                          mVolume::mContainment containment)
{
    if (!pTemplate || !pShape || !eCollisionWalk::HasAllTiles(pTemplate))
        return;
    Kind().SetLocalToWorld(frame);
    int const n = pTemplate->m_nTilesPerSide;
    int const nHalf = n / 2;
    float const fTile = 4.0f * pTemplate->m_fSpacing;
    int const nRootSize = eCollisionWalk::GetQuadtreeSize(n);
    // The terrain's far edge, where quadrants of the power-of-two square
    // that reach past the grid are clipped.
    float const fEdge = fTile * static_cast<float>(n - nHalf);
    float const fLow = -(fTile * static_cast<float>(nHalf));
    float const fHigh = fTile * static_cast<float>(nRootSize - nHalf);
    eHeightmapShapeCullStackElem root;
    root.m_box.min.Set(fLow, fLow, pTemplate->m_fMinHeight);
    root.m_box.max.Set(fHigh < fEdge ? fHigh : fEdge, fHigh < fEdge ? fHigh : fEdge, pTemplate->m_fMaxHeight);
    root.m_nX = 0;
    root.m_nY = 0;
    root.m_nSize = nRootSize;
    root.m_containment = containment;
    // Split points are the centres of the unclipped quadrants.
    auto splitAt = [&](int nTile) { return fTile * static_cast<float>(nTile - nHalf); };

    cStack<eHeightmapShapeCullStackElem, kHeightmapStackSize> stack;
    stack.Push(root);
    while (!stack.IsEmpty()) {
        eHeightmapShapeCullStackElem elem;
        stack.Pop(&elem);
        if (elem.m_containment != mVolume::kInside)
            elem.m_containment = Kind().ContainsLocalBox(elem.m_box);
        if (elem.m_containment == mVolume::kOutside)
            continue;
        if (elem.m_nSize > 1) {
            int const h = elem.m_nSize / 2;
            mBox const& b = elem.m_box;
            float const cx = nRootSize == n ? (b.min.x + b.max.x) * 0.5f : splitAt(elem.m_nX + h);
            float const cy = nRootSize == n ? (b.min.y + b.max.y) * 0.5f : splitAt(elem.m_nY + h);
            int const xs[2] = {elem.m_nX + h, elem.m_nX};
            int const ys[2] = {elem.m_nY + h, elem.m_nY};
            for (int ix = 0; ix < 2; ++ix) {
                for (int iy = 0; iy < 2; ++iy) {
                    if (xs[ix] >= n || ys[iy] >= n)
                        continue;
                    eHeightmapShapeCullStackElem child = elem;
                    child.m_nX = xs[ix];
                    child.m_nY = ys[iy];
                    child.m_nSize = h;
                    if (ix == 0)
                        child.m_box.min.x = cx;
                    else
                        child.m_box.max.x = cx < b.max.x ? cx : b.max.x;
                    if (iy == 0)
                        child.m_box.min.y = cy;
                    else
                        child.m_box.max.y = cy < b.max.y ? cy : b.max.y;
                    stack.Push(child);
                }
            }
            continue;
        }
        int const nTile = pTemplate->GetTileIndex(elem.m_nX, elem.m_nY);
        eHeightmapTile const& tile = pTemplate->m_tiles[nTile];
        mBox tileBox = elem.m_box;
        tileBox.min.z = tile.m_fMinHeight;
        tileBox.max.z = tile.m_fMaxHeight;
        // A tile's own box is tested even below a quadrant wholly inside,
        // and before its surface.
        if (Kind().ContainsLocalBox(tileBox) == mVolume::kOutside || !IsEligible(tile.m_surface.Get()))
            continue;
        auto const nIndex = static_cast<unsigned short>(nTile);
        Kind().ProcessCollisionInfo(pGeom, pShape, nIndex, nIndex, 0, true);
        if (IsLOSHit())
            return;
    }
}
