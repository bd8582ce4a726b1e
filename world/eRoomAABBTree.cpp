#include "world/eRoomAABBTree.h"

#include "core/cFile.h"
#include "core/cReadBlock.h"
#include "core/cStack.h"
#include "core/cWriteBlock.h"
#include "math/mFrustum.h"
#include "world/eBspTree.h"
#include "math/mSphere.h"
#include "world/eRoom.h"
#include "world/eRoomLink.h"
#include "world/eVolume.h"
#include "world/eWorld.h"
#include "world/eWorldBlocks.h"

void eRoomTreeNode::Write(cWriteBlock& block) const
{
    block.Write(static_cast<unsigned short>(m_nFirst));
    block.Write(static_cast<unsigned short>(m_nCountOrChild));
    eWriteBox(block, m_box);
}

void eRoomTreeNode::Read(cReadBlock& block)
{
    unsigned short nFirst = 0, nCountOrChild = 0;
    block.Read(nFirst);
    block.Read(nCountOrChild);
    m_nFirst = nFirst;
    m_nCountOrChild = nCountOrChild;
    eReadBox(block, m_box);
}

eRoomAABBTree& eRoomAABBTree::operator=(eRoomAABBTree const& source)
{
    m_nodes = source.m_nodes;
    m_rooms = source.m_rooms;
    return *this;
}

void eRoomAABBTree::Write(cWriteBlock& block) const
{
    m_nodes.Write(block);
    m_rooms.Write(block);
}

bool eRoomAABBTree::Read(cReadBlock& block)
{
    cFile const& file = block.GetFile();
    uint32_t const nFailures = file.GetFailureCount();
    Clear();
    m_nodes.Read(block);
    if (file.GetFailureCount() == nFailures)
        m_rooms.Read(block);
    if (file.GetFailureCount() != nFailures || !IsSound()) {
        Clear();
        return false;
    }
    return true;
}

void eRoomAABBTree::Clear()
{
    m_nodes.RemoveAll();
    m_rooms.RemoveAll();
}

bool eRoomAABBTree::Set(int nNodes, eRoomTreeNode const* pNodes, int nRooms, cHandleT<eRoom> const* pRooms)
{
    bool bStored = m_nodes.SetSize(nNodes, eRoomTreeNode()) && m_rooms.SetSize(nRooms, cHandleT<eRoom>());
    if (bStored) {
        for (int i = 0; i < nNodes; ++i)
            m_nodes[i] = pNodes[i];
        for (int i = 0; i < nRooms; ++i)
            m_rooms[i] = pRooms[i];
    }
    if (!bStored || !IsSound()) {
        Clear();
        return false;
    }
    return true;
}

bool eRoomAABBTree::IsSound() const
{
    int const nNodes = m_nodes.GetSize();
    int const nRooms = m_rooms.GetSize();
    for (int i = 0; i < nNodes; ++i) {
        eRoomTreeNode const& node = m_nodes[i];
        if (node.IsInner() ? node.GetChild() + 1 >= nNodes : node.m_nFirst + node.GetCount() > nRooms)
            return false;
    }
    if (nNodes == 0)
        return true;
    // Depth first from the root, marking the nodes on the path: a child on
    // the path is a cycle; a finished node is not entered again, so shared
    // subtrees stay and cost nothing more. The marks and the path are as
    // long as the node array.
    enum : uint8_t { kNew, kOnPath, kDone };
    cArray<uint8_t> state;
    cArray<int> path;
    if (!state.SetSize(nNodes, kNew) || !path.SetSize(nNodes, 0))
        return false;
    // Each path entry is a node * 3 + the next child to try (0, 1, 2 done).
    int nDepth = 0;
    path[nDepth++] = 0;
    state[0] = kOnPath;
    while (nDepth > 0) {
        int& top = path[nDepth - 1];
        int const nNode = top / 3;
        int const nNext = top % 3;
        eRoomTreeNode const& node = m_nodes[nNode];
        if (!node.IsInner() || nNext == 2) {
            state[nNode] = kDone;
            --nDepth;
            continue;
        }
        ++top;
        int const nChild = node.GetChild() + nNext;
        if (state[nChild] == kDone)
            continue;
        if (state[nChild] == kOnPath)
            return false;
        state[nChild] = kOnPath;
        path[nDepth++] = nChild * 3;
    }
    return true;
}

template <class Test, class Visit>
void eRoomAABBTree::Walk(Test&& test, Visit&& visit) const
{
    if (m_nodes.GetSize() == 0)
        return;
    // Everything below a node entered before was walked then (or left out
    // by a full stack) and gave its answer: a node shared by several
    // parents is entered once, so a walk costs at most the node count.
    uint32_t const nWalk = ++s_nLastWalk;
    cStack<int, s_nStackSize> stack;
    stack.Push(0);
    while (!stack.IsEmpty()) {
        int nNode;
        stack.Pop(&nNode);
        eRoomTreeNode const& node = m_nodes[nNode];
        if (node.m_nWalkMark == nWalk)
            continue;
        node.m_nWalkMark = nWalk;
        ++s_nNodeVisits;
        unsigned int const nResult = test(node);
        if (!nResult)
            continue;
        if (node.IsInner()) {
            // The second child is examined first. A full stack refuses a
            // child, whose subtree the walk then leaves out.
            stack.Push(node.GetChild());
            stack.Push(node.GetChild() + 1);
            continue;
        }
        for (int i = 0; i < node.GetCount(); ++i)
            if (visit(m_rooms[node.m_nFirst + i], nResult))
                return;
    }
}

namespace {
bool BoxHolds(mBox const& box, mVec3 const& p)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
        p.z <= box.max.z;
}
} // namespace

cHandleT<eRoom> eRoomAABBTree::Contains(mVec3 const& point, uint32_t nSearch, int nNesting) const
{
    cHandleT<eRoom> found;
    Walk([&](eRoomTreeNode const& node) -> unsigned int { return BoxHolds(node.m_box, point) ? 1 : 0; },
         [&](cHandleT<eRoom> const& handle, unsigned int) {
             eRoom const* pRoom = handle.Get();
             // A room asked before in this search said no then (else the
             // search would have ended); asked again, from a second
             // listing or from inside its own child tree, it would only
             // repeat that at a cost that multiplies with each listing.
             if (!pRoom || pRoom->m_nSearchMark == nSearch)
                 return false;
             pRoom->m_nSearchMark = nSearch;
             if (pRoom->HasChildren() && nNesting + 1 < s_nMaxNesting) {
                 cHandleT<eRoom> child = pRoom->m_childTree.Contains(point, nSearch, nNesting + 1);
                 if (child.Get()) {
                     found = child;
                     return true;
                 }
             }
             if (pRoom->ContainsPoint(point)) {
                 found = handle;
                 return true;
             }
             return false;
         });
    return found;
}

void eRoomAABBTree::Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
                         int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const
{
    Walk([&](eRoomTreeNode const& node) { return frustum.Clip(node.m_box, mFrustum::kClipStart); },
         [&](cHandleT<eRoom> const& handle, unsigned int nClip) {
             eRoom const* pRoom = handle.Get();
             if (!pRoom)
                 return false;
             if (nClip != (mFrustum::kClipStart | mFrustum::kAllPlaneBits) && !frustum.Clip(pRoom->m_box, nClip))
                 return false;
             pRoom->Cull(nCullId, camera, frustum, pBins, nNumOverrides, pOverrides, fOpacity);
             return false;
         });
}

void eRoomAABBTree::AddToWorld(eWorld* pWorld, eRoomSet const* pRoomSet) const
{
    for (int i = 0; i < m_rooms.GetSize(); ++i)
        if (eRoom* pRoom = m_rooms[i].Get())
            pRoom->AddToWorld(pWorld, pRoomSet);
}

void eRoomAABBTree::RemoveFromWorld(eWorld* pWorld) const
{
    for (int i = 0; i < m_rooms.GetSize(); ++i)
        if (eRoom* pRoom = m_rooms[i].Get())
            pRoom->RemoveFromWorld(pWorld);
}

void eRoomAABBTree::QueryVolumes(unsigned int nQueryId, eVolumeQuery* pQuery, cBase const* pQuerier) const
{
    mSphere const& sphere = pQuery->m_sphere;
    float const fRadius2 = sphere.GetRadiusSquared();
    Walk(
        [&](eRoomTreeNode const& node) -> unsigned int {
            mBox const& box = node.m_box;
            if (box.min.x > box.max.x && box.min.y > box.max.y && box.min.z > box.max.z)
                return 0;
            float fDist2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                float const c = sphere.GetCenter()[i];
                float const d = c < box.min[i] ? box.min[i] - c : (c > box.max[i] ? c - box.max[i] : 0.0f);
                fDist2 += d * d;
            }
            return fDist2 <= fRadius2 ? 1 : 0;
        },
        [&](cHandleT<eRoom> const& handle, unsigned int) {
            eRoom const* pRoom = handle.Get();
            eRoomLink const* pFirst = pRoom ? pRoom->GetVolumeLinks() : nullptr;
            if (!pFirst)
                return false;
            eRoomLink const* pLink = pFirst;
            do {
                auto* pVolume = static_cast<eVolume*>(pLink->m_pObject);
                pLink = pLink->m_pRoomNext;
                eWorld::TestVolume(nQueryId, pVolume, pQuery, pQuerier);
            } while (pLink != pFirst);
            return false;
        });
}
