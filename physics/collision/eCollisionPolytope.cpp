// The expanding polytope: from GJK's tetrahedron around the origin, the face
// of the polytope nearest the origin is pushed out to the support point of
// the Minkowski difference along its normal until that face lies on the
// boundary; its normal and distance are the contact normal and depth.
//
// GJK's tetrahedron can be flat: when the origin lies exactly on a segment
// or triangle of a - b (two spheres along an axis) its search direction
// vanishes and it ends on points of a line or a plane, whose faces have no
// normal to expand along. Such a start is spanned out to a tetrahedron of
// support points first (around the segment, then off the plane), wound as
// GJK winds its own; a face that still has no normal is never expanded.
//
// Running out of room ends the search as running out of iterations does:
// with the closest support point found so far as the normal and its length
// as the depth. That covers the vertex and edge pools (200 each), the stack
// of faces being removed and the horizon list (64 each): none of them is
// ever written past, and a face is made only from edges that exist. Once
// 200 faces have been made no more are made; their horizon edges stay open
// and the search goes on with the faces there are.
#include "physics/collision/eCollisionPolytope.h"

#include "math/mTriangle.h"
#include "physics/collision/eCollision.h"

#include <cmath>

namespace {

// How far beyond the nearest face a support point must lie to expand it.
constexpr float kConvergence = 1e-5f;

// Of the support points and the simplex, how flat a start may be relative
// to its size before it is spanned out.
constexpr float kFlat = 1e-5f;

float LengthSq(mVec3 const& v) { return v.Dot(v); }

mVec3 Diff(mVec3 const& a, mVec3 const& b) { return mVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

mVec3 Cross(mVec3 const& a, mVec3 const& b)
{
    mVec3 c;
    c.Cross(a, b);
    return c;
}

// The support points of a - b along the given directions and the points of
// the simplex, as candidates for one corner of the start.
struct Candidates {
    mVec3 points[8];
    int count = 0;
};

// The candidate with the largest measure(p), and that measure.
template <class Measure>
float Farthest(Candidates const& c, Measure measure, mVec3* pBest)
{
    float best = -1.0f;
    for (int i = 0; i < c.count; ++i) {
        float const m = measure(c.points[i]);
        if (m > best) {
            best = m;
            *pBest = c.points[i];
        }
    }
    return best;
}

// Adds the supports of a - b along each direction to the candidates.
void AddSupports(Candidates* pC, mVec3 const* pDirs, int n, eShape const* pA, eShape const* pB, mOCS const& frameA,
                 mOCS const& frameB)
{
    for (int i = 0; i < n && pC->count < 8; ++i)
        eCollision::GJKGetSupport(pDirs[i], pA, pB, frameA, frameB, &pC->points[pC->count++]);
}

// Whether the four points span a solid: the volume against the size.
bool IsSolid(mVec3 const* t)
{
    float size = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            size = std::fmax(size, LengthSq(Diff(t[i], t[j])));
    size = std::sqrt(size);
    float const volume = std::fabs(Cross(Diff(t[1], t[0]), Diff(t[2], t[0])).Dot(Diff(t[3], t[0])));
    return size > 0.0f && volume > kFlat * size * size * size;
}

// Spans a flat start out to a tetrahedron: the simplex point farthest from
// the first, the point farthest from their line (of the simplex or the
// supports round the line), the point farthest from their plane (of the
// simplex or the supports on both sides). Where the shapes offer nothing
// wider the start stays as it is.
void SpanTetrahedron(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB, mVec3* t)
{
    Candidates simplex;
    for (int i = 0; i < 4; ++i)
        simplex.points[simplex.count++] = t[i];
    mVec3 const p0 = t[0];
    mVec3 p1 = p0;
    float lengthSq = Farthest(
        simplex, [&](mVec3 const& p) { return LengthSq(Diff(p, p0)); }, &p1);
    if (lengthSq <= 0.0f) {
        static mVec3 const kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        Candidates axes;
        AddSupports(&axes, kAxes, 6, pA, pB, frameA, frameB);
        lengthSq = Farthest(
            axes, [&](mVec3 const& p) { return LengthSq(Diff(p, p0)); }, &p1);
        if (lengthSq <= 0.0f)
            return;
    }
    float const size = std::sqrt(lengthSq);
    mVec3 u = Diff(p1, p0);
    u.Normalize();
    auto offLine = [&](mVec3 const& p) {
        mVec3 const d = Diff(p, p0);
        return LengthSq(Cross(d, u));
    };
    mVec3 p2 = p0;
    if (Farthest(simplex, offLine, &p2) <= kFlat * kFlat * lengthSq) {
        // Four directions round the line, from the axis least along it.
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(u[i]) < std::fabs(u[k]))
                k = i;
        mVec3 axis(0, 0, 0);
        axis[k] = 1.0f;
        mVec3 side1 = Cross(u, axis);
        side1.Normalize();
        mVec3 const side2 = Cross(u, side1);
        mVec3 const dirs[4] = {side1, side2, mVec3(-side1.x, -side1.y, -side1.z), mVec3(-side2.x, -side2.y, -side2.z)};
        Candidates round;
        AddSupports(&round, dirs, 4, pA, pB, frameA, frameB);
        if (Farthest(round, offLine, &p2) <= kFlat * kFlat * lengthSq)
            return;
    }
    mVec3 n = Cross(Diff(p1, p0), Diff(p2, p0));
    n.Normalize();
    auto offPlane = [&](mVec3 const& p) { return std::fabs(n.Dot(Diff(p, p0))); };
    mVec3 p3 = p0;
    if (Farthest(simplex, offPlane, &p3) <= kFlat * size) {
        mVec3 const dirs[2] = {n, mVec3(-n.x, -n.y, -n.z)};
        Candidates sides;
        AddSupports(&sides, dirs, 2, pA, pB, frameA, frameB);
        if (Farthest(sides, offPlane, &p3) <= kFlat * size)
            return;
    }
    // GJK's winding: the face (0, 1, 2) faces away from point 3.
    mVec3 face;
    face.MakeNormal(p0, p1, p2);
    if (face.Dot(Diff(p3, p0)) > 0.0f) {
        mVec3 const swap = p1;
        p1 = p2;
        p2 = swap;
    }
    t[0] = p0;
    t[1] = p1;
    t[2] = p2;
    t[3] = p3;
}

} // namespace

void eCollisionPolytope::eFace::Set(eEdge* pAB, eEdge* pBC, eEdge* pCA, mVec3* pA, mVec3* pB, mVec3* pC)
{
    edges[0] = pAB;
    edges[1] = pBC;
    edges[2] = pCA;
    mVec3* const from[3] = {pA, pB, pC};
    mVec3* const to[3] = {pB, pC, pA};
    for (int k = 0; k < 3; ++k) {
        if (edges[k]->first == from[k] && edges[k]->second == to[k])
            edges[k]->face0 = this;
        else if (edges[k]->first == to[k] && edges[k]->second == from[k])
            edges[k]->face1 = this;
    }
    normal.MakeNormal(*pA, *pB, *pC);
    distance = normal.Dot(*pA);
    valid = 1;
    visited = 0;
}

mVec3 const* eCollisionPolytope::eFace::StartOf(int k) const
{
    // The face runs along its face0 edges from first to second, along the
    // others the other way.
    eEdge const* e = edges[k];
    return e->face0 == this ? e->first : e->second;
}

void eCollisionPolytope::Empty()
{
    m_vertices.RemoveAll();
    m_edges.Empty();
    m_nFaces = 0;
    m_queue.Clear();
}

mVec3* eCollisionPolytope::AddVertex(mVec3 const& p)
{
    cRedBlackTreeNode<mVec3>* pNode = m_vertices.Insert(p, false, true);
    return pNode ? &pNode->m_value : nullptr;
}

void eCollisionPolytope::eEdgeSet::Empty()
{
    for (int16_t& slot : m_slots)
        slot = kNone;
    m_nFree = 0;
    m_nUsed = 0;
    m_nCount = 0;
}

int eCollisionPolytope::eEdgeSet::Home(eEdgeKey const& key)
{
    // Both identities mixed by a multiplication whose high bits pick the place.
    uint64_t const k = 0x9e3779b97f4a7c15ull;
    uint64_t const h = (uint64_t(key.lo) * k ^ uint64_t(key.hi)) * k;
    return int(h >> (64 - kSlotBits));
}

int eCollisionPolytope::eEdgeSet::Find(eEdgeKey const& key) const
{
    int i = Home(key);
    while (m_slots[i] != kNone) {
        eEdgeKey const& k = m_edges[m_slots[i]].key;
        if (k.lo == key.lo && k.hi == key.hi)
            break;
        i = (i + 1) & (kSlots - 1);
    }
    return i;
}

eCollisionPolytope::eEdge* eCollisionPolytope::eEdgeSet::Add(mVec3* pFirst, mVec3* pSecond)
{
    eEdgeKey const key = eEdgeKey::Of(pFirst, pSecond);
    int const slot = Find(key);
    if (m_slots[slot] != kNone)
        return &m_edges[m_slots[slot]];
    int index;
    if (m_nFree > 0)
        index = m_free[--m_nFree];
    else if (m_nUsed < kMaxEdges)
        index = m_nUsed++;
    else
        return nullptr;
    m_edges[index] = eEdge{pFirst, pSecond, nullptr, nullptr, key};
    m_slots[slot] = int16_t(index);
    ++m_nCount;
    return &m_edges[index];
}

void eCollisionPolytope::eEdgeSet::Remove(eEdge const* pEdge)
{
    int hole = Find(pEdge->key);
    if (m_slots[hole] == kNone)
        return;
    m_free[m_nFree++] = m_slots[hole];
    --m_nCount;
    // Close the hole: an entry further along the run moves into it unless
    // its home lies cyclically after the hole and at or before its place.
    for (int i = (hole + 1) & (kSlots - 1); m_slots[i] != kNone; i = (i + 1) & (kSlots - 1)) {
        int const home = Home(m_edges[m_slots[i]].key);
        bool const bStays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
        if (!bStays) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = kNone;
}

eCollisionPolytope::eEdge* eCollisionPolytope::AddEdge(mVec3* pFirst, mVec3* pSecond)
{
    return m_edges.Add(pFirst, pSecond);
}

void eCollisionPolytope::RemoveEdge(eEdge* pEdge) { m_edges.Remove(pEdge); }

eCollisionPolytope::eFace* eCollisionPolytope::NewFace()
{
    return m_nFaces < kMaxFaces ? &m_faces[m_nFaces++] : nullptr;
}

bool eCollisionPolytope::AddFace(eEdge* pAB, mVec3* pA, mVec3* pB, mVec3* pC)
{
    if (m_nFaces >= kMaxFaces)
        return true;
    eEdge* edges[3] = {pAB, nullptr, nullptr};
    if (!edges[0])
        edges[0] = AddEdge(pA, pB);
    edges[1] = edges[0] ? AddEdge(pB, pC) : nullptr;
    edges[2] = edges[1] ? AddEdge(pC, pA) : nullptr;
    if (!edges[2])
        return false;
    eFace* pFace = NewFace();
    pFace->Set(edges[0], edges[1], edges[2], pA, pB, pC);
    m_queue.Push(eFaceInfo(pFace, pFace->GetDistance()));
    return true;
}

bool eCollisionPolytope::RemoveVisibleFaces(eFace* pStart, mVec3 const& w, eEdge** pHorizon, int* pnHorizon)
{
    eFace* stack[kMaxStack];
    int nStack = 0;
    pStart->visited = 1;
    stack[nStack++] = pStart;
    *pnHorizon = 0;
    while (nStack > 0) {
        eFace* f = stack[--nStack];
        if (!f->valid)
            continue;
        f->valid = 0;
        f->visited = 0;
        eEdge* edges[3] = {f->edges[0], f->edges[1], f->edges[2]};
        for (eEdge* e : edges) {
            if (e->face0 == f)
                e->face0 = nullptr;
            if (e->face1 == f)
                e->face1 = nullptr;
        }
        f->edges[0] = f->edges[1] = f->edges[2] = nullptr;
        for (eEdge* e : edges) {
            if (!e->face0 && !e->face1) {
                RemoveEdge(e);
                continue;
            }
            eFace* g = e->face0 ? e->face0 : e->face1;
            if (g->visited)
                continue;
            if (g->normal.Dot(w) - g->distance > 0.0f) {
                if (nStack == kMaxStack)
                    return false;
                g->visited = 1;
                stack[nStack++] = g;
            } else {
                if (*pnHorizon == kMaxHorizon)
                    return false;
                pHorizon[(*pnHorizon)++] = e;
            }
        }
    }
    return true;
}

void eCollision::EPA(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB, mVec3 const* pSimplex,
                     mVec3* pNormal, float* pDepth, int maxIterations, int maxTriangles, mTriangle* pTriangles,
                     int* pIterations)
{
    static eCollisionPolytope s_polytope;
    eCollisionPolytope& poly = s_polytope;
    poly.Empty();

    mVec3 start[4] = {pSimplex[0], pSimplex[1], pSimplex[2], pSimplex[3]};
    if (!IsSolid(start))
        SpanTetrahedron(pA, pB, frameA, frameB, start);
    mVec3* p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = poly.AddVertex(start[i]);
    poly.AddFace(nullptr, p[0], p[1], p[2]);
    poly.AddFace(nullptr, p[0], p[2], p[3]);
    poly.AddFace(nullptr, p[0], p[3], p[1]);
    poly.AddFace(nullptr, p[3], p[2], p[1]);

    mVec3 best = start[0];
    for (int i = 1; i < 4; ++i)
        if (LengthSq(start[i]) < LengthSq(best))
            best = start[i];

    int evaluations = 0;
    bool bFound = false;
    eCollisionPolytope::eFaceInfo top;
    while (poly.m_queue.Pop(&top)) {
        eCollisionPolytope::eFace* f = top.face;
        if (!f->valid || f->distance * f->distance > LengthSq(best) || LengthSq(f->normal) == 0.0f)
            continue;
        if (evaluations >= maxIterations || poly.m_queue.IsEmpty())
            break;
        ++evaluations;
        mVec3 w;
        GJKGetSupport(f->normal, pA, pB, frameA, frameB, &w);
        if (f->normal.Dot(w) - f->distance < kConvergence) {
            *pNormal = f->normal;
            *pDepth = f->distance;
            bFound = true;
            break;
        }
        if (LengthSq(w) < LengthSq(best))
            best = w;

        eCollisionPolytope::eEdge* horizon[eCollisionPolytope::kMaxHorizon];
        int nHorizon = 0;
        if (!poly.RemoveVisibleFaces(f, w, horizon, &nHorizon))
            break;
        mVec3* pW = poly.AddVertex(w);
        if (!pW)
            break;
        bool bRoom = true;
        for (int i = 0; i < nHorizon && bRoom; ++i) {
            eCollisionPolytope::eEdge* e = horizon[i];
            if (e->face0)
                bRoom = poly.AddFace(e, e->second, e->first, pW);
            else
                bRoom = poly.AddFace(e, e->first, e->second, pW);
        }
        if (!bRoom)
            break;
    }

    if (!bFound) {
        *pNormal = best;
        *pDepth = pNormal->Normalize();
    }

    if (pTriangles) {
        int written = 0;
        for (int i = 0; i < poly.GetFaceCount() && written < maxTriangles; ++i) {
            eCollisionPolytope::eFace const& face = poly.GetFace(i);
            if (!face.valid)
                continue;
            mTriangle& tri = pTriangles[written++];
            for (int k = 0; k < 3; ++k)
                tri.v[k] = *face.StartOf(k);
            tri.mask = 255;
        }
    }
    if (pIterations)
        *pIterations = evaluations;
}
