#pragma once
// A bounding-box tree over a list of rooms: each room set has one over its
// rooms and each room with child rooms one over its children. It finds the
// innermost room containing a point, culls the rooms whose boxes meet a
// frustum when the camera has no start room, visits the volumes linked to
// rooms near a query, and adds or removes all its rooms to or from a world.
//
// A node is a leaf (bit 15 of its second word clear: that many rooms from
// its first) or an inner node (bit 15 set: children at the low 15 bits and
// the index after). Node 0 is the root.
//
// Form inside the owner's block: int node count; each node as first (u16),
// count or child (u16), box minimum and maximum (3 floats each); int room
// count; each room handle in the handle form.
//
// The walks keep a stack of s_nStackSize node indices; a child that does
// not fit is left out with its subtree (deeper trees than the stack serves
// are walked as far as it reaches, never past its end). Trees come from
// data files, so the reader checks that children and leaf runs lie inside
// their arrays and that no node is its own descendant. Subtrees shared by
// several parents stay: each walk marks the nodes it enters and enters a
// node once, and the innermost-room search marks the rooms it asks, so a
// room listed again (even in its own child tree) is asked once.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "math/mBox.h"

#include <cstdint>

class cBase;
class eCamera;
class eCameraBins;
class eMaterial;
class eRoom;
class eRoomSet;
struct eVolumeQuery;
class eWorld;
struct mFrustum;
struct mVec3;

struct eRoomTreeNode {
    static constexpr uint16_t s_nInnerBit = 0x8000;

    // Leaf: index of its first room in the room array.
    uint16_t m_nFirst = 0;
    // Bit 15 set: inner node, first child in the low 15 bits; clear: the
    // leaf's room count.
    uint16_t m_nCountOrChild = 0;
    mBox m_box{};
    // The last walk that entered the node; not stored.
    mutable uint32_t m_nWalkMark = 0;

    bool IsInner() const { return (m_nCountOrChild & s_nInnerBit) != 0; }
    int GetChild() const { return m_nCountOrChild & ~s_nInnerBit; }
    int GetCount() const { return m_nCountOrChild; }

    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);
};

class eRoomAABBTree {
public:
    static constexpr int s_nStackSize = 50;
    // How deep child trees nest inside one another in a Contains walk; a
    // file whose rooms list each other as children ends there.
    static constexpr int s_nMaxNesting = 16;
    // Nodes entered by the walks since start-up: a statistic the tests read
    // to bound what hostile trees cost.
    static inline uint32_t s_nNodeVisits = 0;

    eRoomAABBTree() = default;
    eRoomAABBTree(eRoomAABBTree const&) = delete;
    // The node array, then the room-handle array, both by value.
    eRoomAABBTree& operator=(eRoomAABBTree const& source);

    void Write(cWriteBlock& block) const;
    // False when the arrays fail or the checks above refuse them; the tree
    // then holds nothing.
    bool Read(cReadBlock& block);

    // The innermost room containing the point (0 for none): inside its box
    // (inclusive) and its BSP, and not inside one of its child rooms.
    cHandleT<eRoom> Contains(mVec3 const& point) const { return Contains(point, ++s_nLastSearch, 0); }
    // Culls the contents of every room whose box meets the frustum, with no
    // portal narrowing; child rooms are not visited.
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const& frustum, eCameraBins* pBins,
              int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const;
    // Tests the volumes linked to the rooms whose boxes reach the query's
    // sphere (child rooms are not visited).
    void QueryVolumes(unsigned int nQueryId, eVolumeQuery* pQuery, cBase const* pQuerier) const;
    void AddToWorld(eWorld* pWorld, eRoomSet const* pRoomSet) const;
    void RemoveFromWorld(eWorld* pWorld) const;

    eRoomTreeNode const& GetNode(int i) const { return m_nodes[i]; }
    int GetNumNodes() const { return m_nodes.GetSize(); }
    cHandleT<eRoom> const& GetRoom(int i) const { return m_rooms[i]; }
    int GetNumRooms() const { return m_rooms.GetSize(); }
    // Replaces the content (tools and tests); false, holding nothing, when
    // the checks refuse it.
    bool Set(int nNodes, eRoomTreeNode const* pNodes, int nRooms, cHandleT<eRoom> const* pRooms);
    // Releases both arrays.
    void Clear();

    cArray<eRoomTreeNode> m_nodes;
    cArray<cHandleT<eRoom>> m_rooms;

private:
    // One innermost-room search: every room it asks carries nSearch.
    cHandleT<eRoom> Contains(mVec3 const& point, uint32_t nSearch, int nNesting) const;
    bool IsSound() const;
    // Calls visit(room) for each room of each leaf that passes test(node),
    // in the walk's order; test gets the node and returns false to skip it.
    // A node shared by several parents is entered the first time only.
    template <class Test, class Visit>
    void Walk(Test&& test, Visit&& visit) const;

    // The ids of the last walk and the last innermost-room search.
    static inline uint32_t s_nLastWalk = 0;
    static inline uint32_t s_nLastSearch = 0;

    friend class eRoom;
};
