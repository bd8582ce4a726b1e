#pragma once
// The polytope that the expanding-polytope step (eCollision::EPA) grows
// inside the Minkowski difference of two shapes: its vertices in an ordered
// set with a fixed pool of 200 nodes, its edges in a fixed array of 200
// found through a hash table, its faces in a fixed array of 200 used in
// order, and the faces still to expand in a heap of 1,000, nearest first.
// One record serves every call and is emptied at the start of each; nothing
// is allocated.
#include "core/cPriorityQueue.h"
#include "core/cRedBlackTree.h"
#include "math/mVec3.h"

#include <cstdint>

class eCollisionPolytope {
public:
    static constexpr int kMaxVertices = 200;
    static constexpr int kMaxEdges = 200;
    static constexpr int kMaxFaces = 200;
    static constexpr int kMaxQueue = 1000;
    // Faces being removed and horizon edges of one expansion step.
    static constexpr int kMaxStack = 64;
    static constexpr int kMaxHorizon = 64;

    struct eFace;

    // The order of the vertex set: x, then y, then z, compared exactly, so
    // that a point found twice is one vertex.
    struct eVertexOrder {
        mVec3 const& v;
        eVertexOrder(mVec3 const& p) : v(p) {}
        bool operator<(eVertexOrder const& o) const
        {
            if (v.x != o.v.x)
                return v.x < o.v.x;
            if (v.y != o.v.y)
                return v.y < o.v.y;
            return v.z < o.v.z;
        }
    };

    // The key of an undirected edge: the identities (addresses) of its two
    // vertices, lower first.
    struct eEdgeKey {
        uintptr_t lo;
        uintptr_t hi;
        static eEdgeKey Of(mVec3 const* pA, mVec3 const* pB)
        {
            uintptr_t const a = reinterpret_cast<uintptr_t>(pA);
            uintptr_t const b = reinterpret_cast<uintptr_t>(pB);
            return a < b ? eEdgeKey{a, b} : eEdgeKey{b, a};
        }
    };

    struct eEdge {
        mVec3* first;  // the direction in which the edge was first inserted
        mVec3* second; //
        eFace* face0;  // the face that runs along it from first to second, or null
        eFace* face1;  // the face that runs along it the other way, or null
        eEdgeKey key;
    };

    // The edges that exist, at most kMaxEdges at once: records in a fixed
    // array whose released places are reused, found by their key in an
    // open-addressed table of kSlots places (linear probing; a removal
    // shifts the rest of its run back, so no place is ever marked dead).
    // Neither adding nor removing allocates or rebalances anything.
    class eEdgeSet {
    public:
        static constexpr int kSlotBits = 9;
        static constexpr int kSlots = 1 << kSlotBits;
        static_assert(kSlots >= 2 * kMaxEdges, "the table stays at most half full");

        eEdgeSet() { Empty(); }
        eEdgeSet(eEdgeSet const&) = delete;
        eEdgeSet& operator=(eEdgeSet const&) = delete;

        void Empty();
        // The stored edge with the key, or a new one from first to second
        // with no faces; null when kMaxEdges edges exist and none has it.
        eEdge* Add(mVec3* pFirst, mVec3* pSecond);
        // Takes the stored edge with the key of pEdge out, if there is one.
        void Remove(eEdge const* pEdge);
        int GetCount() const { return m_nCount; }

    private:
        static constexpr int16_t kNone = -1;
        static int Home(eEdgeKey const& key);
        // The table place holding the key, or the empty place where its
        // probe ends.
        int Find(eEdgeKey const& key) const;

        eEdge m_edges[kMaxEdges];
        int16_t m_slots[kSlots];   // indices into m_edges, kNone where empty
        int16_t m_free[kMaxEdges]; // released places of m_edges
        int m_nFree = 0;
        int m_nUsed = 0;  // places of m_edges handed out at least once
        int m_nCount = 0; // edges that exist
    };

    struct eFace {
        eEdge* edges[3]; // a -> b, b -> c, c -> a
        mVec3 normal;    // unit normal of (b - a) x (c - b)
        float distance;  // normal . a
        uint8_t valid;   // 1 while the face belongs to the polytope
        uint8_t visited; // set while faces are being removed

        // Stores the edges, links the face into each edge (as face0 where
        // the edge runs the face's way, as face1 where it runs the other
        // way), computes normal and distance, sets valid, clears visited.
        void Set(eEdge* pAB, eEdge* pBC, eEdge* pCA, mVec3* pA, mVec3* pB, mVec3* pC);
        float GetDistance() const { return distance; }
        // The vertex where edge k starts in the face's winding.
        mVec3 const* StartOf(int k) const;
    };

    // A heap entry: a face and its distance, ordered by distance.
    struct eFaceInfo {
        eFace* face;
        float distance;
        eFaceInfo() = default;
        eFaceInfo(eFace* pFace, float fDistance) : face(pFace), distance(fDistance) {}
        bool operator<(eFaceInfo const& o) const { return distance < o.distance; }
    };

    using VertexSet = cRedBlackTree<mVec3, cFixedSizeAllocator<cRedBlackTreeNode<mVec3>, kMaxVertices>, eVertexOrder,
                                    cRedBlackTreeCompare>;
    using FaceQueue = cPriorityQueue<eFaceInfo, kMaxQueue, cPriorityQueueCompare>;

    eCollisionPolytope() = default;
    eCollisionPolytope(eCollisionPolytope const&) = delete;
    eCollisionPolytope& operator=(eCollisionPolytope const&) = delete;
    // Gives every node of the vertex set back to its pool.
    ~eCollisionPolytope() { Empty(); }

    // Releases every vertex and edge, forgets the faces, empties the queue.
    void Empty();
    // The vertex at p: the stored one when an identical point is in the
    // set, else a new one; null when the vertex pool is used up.
    mVec3* AddVertex(mVec3 const& p);
    // The edge between the two vertices in either direction, or a new one
    // from first to second with no faces; null when the edge pool is used up.
    eEdge* AddEdge(mVec3* pFirst, mVec3* pSecond);
    // Takes an edge that no face uses any more out of the set.
    void RemoveEdge(eEdge* pEdge);
    // The next unused face, or null once 200 have been handed out.
    eFace* NewFace();
    // Makes the face a, b, c (its first edge pAB, or a new one when null)
    // and queues it. False when an edge could not be had (the edge pool
    // used up): no face is made. Once 200 faces exist none is made and the
    // result is true.
    bool AddFace(eEdge* pAB, mVec3* pA, mVec3* pB, mVec3* pC);
    // Takes every face that w sees out of the polytope, from pStart across
    // its edges, and lists the edges between seen and unseen faces in
    // pHorizon (room for kMaxHorizon). False, at once, when the stack of
    // faces to remove or the horizon list would overflow.
    bool RemoveVisibleFaces(eFace* pStart, mVec3 const& w, eEdge** pHorizon, int* pnHorizon);

    int GetFaceCount() const { return m_nFaces; }
    eFace const& GetFace(int i) const { return m_faces[i]; }
    eFace& GetFace(int i) { return m_faces[i]; }
    int GetVertexCount() const { return m_vertices.GetCount(); }
    int GetEdgeCount() const { return m_edges.GetCount(); }

    FaceQueue m_queue;

private:
    VertexSet m_vertices;
    eEdgeSet m_edges;
    eFace m_faces[kMaxFaces];
    int m_nFaces = 0;
};
