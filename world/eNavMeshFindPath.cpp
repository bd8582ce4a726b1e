// Steering over navigation meshes: the next-hop table says through which
// edge to leave each triangle on the way to the goal's triangle, and a
// sight cone carried from the start through the solid corners of those
// edges says whether the goal is visible or the walker must head for the
// nearest corner. Between meshes a search over the portals picks the portal
// to head for first.
#include "core/cRand.h"
#include "world/eNavMesh.h"

#include <cmath>

namespace {
// A cone narrower than about 5 degrees ends the walk.
constexpr float kNarrowCone = 0.99619f;
// The nudge of a one-sided cone toward the edge.
constexpr float kConeNudge = 0.1f;
// The cosine of a vertex that does not limit the cone.
constexpr float kNoLimit = -2.0f;
// A walker must stand this far inside a portal edge to step straight
// through it.
constexpr float kThroughMargin = 0.01f;
// Replaces the height of the moved position before ClampPoint places it; FindRandomPos later
// overwrites it with the height of the point it picks.
constexpr float kProbeHeight = 10000.0f;
constexpr float kMaxHeadingDegrees = 179.9f;
// cRand's 32 bits to [0, 1).
constexpr float kRandScale = 2.3283060e-10f;
// With kCornerRange this maps [0, 1) to [0.05, 0.95), which keeps a random point off the border of
// its triangle.
constexpr float kCornerMargin = 0.05f;
constexpr float kCornerRange = 0.9f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

mVec3 UnitFrom(mVec3 const& from, mVec3 const& to)
{
    mVec3 d;
    d.Sub(to, from);
    d.Normalize();
    return d;
}

float SquaredDistance(mVec3 const& a, mVec3 const& b)
{
    mVec3 d;
    d.Sub(a, b);
    return d.Dot(d);
}

// The sum of two unit rays points midway between them, and its cosine with either is that of the
// half angle: rays (1, 0) and (0, 1) give bisector (0.707, 0.707) and cosine 0.707. Exactly
// opposite rays sum to zero and have no bisector, so callers must not pass them.
void SetBisector(mVec3 const* pRays, mVec3& rBisector, float& rfCosHalf)
{
    rBisector.AddScaled(pRays[0], pRays[1], 1.0f);
    rBisector.Normalize();
    rfCosHalf = rBisector.Dot(pRays[0]);
}

// A draw that rounds up to 2^32 in the conversion to float still stays just below 1, because the
// scale is slightly less than 2^-32.
float Uniform() { return static_cast<float>(cRand()) * kRandScale; }
} // namespace

bool eNavMesh::ConeEdge(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, float fWidth, mVec3* pPlanar,
                        bool* pSolid) const
{
    int solid[2];
    if (!GetSolidVerts(nTriangle, edge, solid))
        return false;
    mVec3 ends[2];
    int indices[2];
    mVec3 corners[3];
    // Corners is called only for its range check: GetEdgeVerts returns nothing that would tell of
    // a bad triangle or vertex index.
    if (!Corners(nTriangle, corners))
        return false;
    GetEdgeVerts(nTriangle, edge, ends, indices);
    mVec3& p = pPlanar[0];
    mVec3& rA = pPlanar[1];
    mVec3& rB = pPlanar[2];
    p = start;
    rA = ends[0];
    rB = ends[1];
    p.z = rA.z = rB.z = 0.0f;
    pSolid[0] = solid[0] >= 0;
    pSolid[1] = solid[1] >= 0;
    // Both ends move inward, solid or not, to leave room at the corners: an edge from x 0 to 10
    // with width 2 is tested as 2 to 8. If start is nearer than width to either end, or the edge
    // is no longer than width, the ends stay put.
    if (fWidth > 0.0f) {
        mVec3 along;
        along.Sub(rB, rA);
        float const fLength = std::sqrt(along.Dot(along));
        if (SquaredDistance(p, rA) >= fWidth * fWidth && SquaredDistance(p, rB) >= fWidth * fWidth &&
            fLength > fWidth) {
            along.Scale(1.0f / fLength);
            rA.AddScaled(along, fWidth);
            rB.AddScaled(along, -fWidth);
        }
    }
    return true;
}

bool eNavMesh::InitializeTestRays(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, mVec3& rBisector,
                                  float& rfCosHalf, mVec3* pRays, float fWidth) const
{
    mVec3 planar[3];
    bool solid[2];
    if (!ConeEdge(nTriangle, edge, start, fWidth, planar, solid))
        return false;
    auto const& [p, a, b] = planar;
    bool const bSolidA = solid[0], bSolidB = solid[1];
    if (bSolidA) {
        pRays[0] = UnitFrom(p, a);
        if (!bSolidB) {
            pRays[1] = pRays[0];
            pRays[1].Scale(-1.0f);
        }
    }
    if (bSolidB) {
        pRays[1] = UnitFrom(p, b);
        if (!bSolidA) {
            pRays[0] = pRays[1];
            pRays[0].Scale(-1.0f);
        }
    }
    // With one solid end the rays are exactly opposite here and have no bisector. A tenth of the
    // vector to the edge's middle tilts the pair toward the edge: start (0, 0), solid end (1, 0)
    // and open end (1, 2) turn ray 1 from (-1, 0) to about (-0.994, 0.110), so the bisector points
    // almost along +y.
    if (bSolidA != bSolidB) {
        mVec3 mid;
        mid.AddScaled(a, 0.5f, b, 0.5f);
        mVec3 toMid;
        toMid.Sub(mid, p);
        pRays[1].AddScaled(toMid, kConeNudge);
        pRays[1].Normalize();
    }
    SetBisector(pRays, rBisector, rfCosHalf);
    return true;
}

bool eNavMesh::ConstrainTestRays(unsigned char nTriangle, eNavEdge edge, mVec3 const& start, mVec3& rBisector,
                                 float& rfCosHalf, mVec3* pRays, float fWidth) const
{
    mVec3 planar[3];
    bool solid[2];
    if (!ConeEdge(nTriangle, edge, start, fWidth, planar, solid))
        return false;
    auto const& [p, a, b] = planar;
    bool const bSolidA = solid[0], bSolidB = solid[1];
    mVec3 const toA = UnitFrom(p, a);
    mVec3 const toB = UnitFrom(p, b);
    // kNoLimit lies below every cosine, so an open end fails the next test: the whole cone is
    // replaced only when both ends are solid and inside it.
    float const cA = bSolidA ? rBisector.Dot(toA) : kNoLimit;
    float const cB = bSolidB ? rBisector.Dot(toB) : kNoLimit;
    if (cA >= rfCosHalf && cB >= rfCosHalf) {
        pRays[0] = toA;
        pRays[1] = toB;
        SetBisector(pRays, rBisector, rfCosHalf);
        return true;
    }
    mVec3 mid;
    mid.AddScaled(a, 0.5f, b, 0.5f);
    mVec3 const m = UnitFrom(p, mid);
    // The direction to the edge's middle is the reference by which replace tells the two sides
    // apart, so it has to lie inside the cone itself.
    if (m.Dot(rBisector) <= rfCosHalf)
        return false;
    // The solid end inside the cone replaces the ray on its side.
    auto replace = [&](mVec3 const& ray) {
        // A positive product means the end lies on ray 0's side of the middle. With rays at -45
        // and 45 degrees and equally distant ends at -20 and 60, the middle lies at 20; the end at
        // -20 replaces ray 0, leaving a cone from -20 to 45 degrees with a half-angle cosine of
        // 0.843.
        mVec3 d, d0;
        d.Sub(ray, m);
        d0.Sub(pRays[0], m);
        pRays[d.Dot(d0) > 0.0f ? 0 : 1] = ray;
    };
    // Both ends inside was handled above, so at most one branch applies. If neither does, no solid
    // end cuts into the cone.
    if (bSolidA && cA > 0.0f && cA > rfCosHalf)
        replace(toA);
    else if (bSolidB && cB > 0.0f && cB > rfCosHalf)
        replace(toB);
    else
        return false;
    SetBisector(pRays, rBisector, rfCosHalf);
    return true;
}

bool eNavMesh::FindLocalPath(mVec3* pDirection, eNavMeshPos const* pFrom, eNavMeshPos const* pTo, int nMaxSteps,
                             float fWidth) const
{
    if (!(pFrom->m_mesh == pTo->m_mesh) || !IsTriangle(pFrom->m_nTriangle) || !IsTriangle(pTo->m_nTriangle))
        return false;
    // A triangle is convex, so the straight line between two points in it never leaves it.
    if (pFrom->m_nTriangle == pTo->m_nTriangle) {
        pDirection->Set(pTo->m_position.x - pFrom->m_position.x, pTo->m_position.y - pFrom->m_position.y, 0.0f);
        pDirection->Normalize();
        return true;
    }
    int nLeave = GetNextHop(pFrom->m_nTriangle, pTo->m_nTriangle);
    if (nLeave == 0)
        return false;
    mVec3 p, g;
    p.Sub(pFrom->m_position, m_origin);
    g.Sub(pTo->m_position, m_origin);
    mVec3 rays[2] = {};
    mVec3 bisector{0.0f, 0.0f, 0.0f};
    float fCosHalf = kNoLimit;
    // This fails when the first edge has no solid end; the loop then tries each later edge until
    // one starts a cone. Every cone opens from p, the walker's own position, not from the edge
    // reached.
    bool bValid =
        InitializeTestRays(pFrom->m_nTriangle, static_cast<eNavEdge>(nLeave), p, bisector, fCosHalf, rays, fWidth);
    // The straight line to the goal is the first choice; the loop turns it only when a cone
    // excludes it.
    pDirection->Set(g.x - p.x, g.y - p.y, 0.0f);
    pDirection->Normalize();
    int nSteps = nMaxSteps < 1 ? 1 : nMaxSteps;
    int c = pFrom->m_nTriangle;
    // Each pass looks one triangle ahead: m lies behind the current leaving edge, and q is the
    // edge that leaves m again. On a route 0, 1, 2 the first pass takes m = 1 and tests the edge
    // from 1 to 2; the second finds m = 2, the goal, and ends.
    for (;;) {
        int const m = nLeave ? m_triangles[c].m_neighbours[nLeave - 1] : s_nNone;
        int const q = m == s_nNone ? 0 : GetNextHop(m, pTo->m_nTriangle);
        bool const bLast = m == pTo->m_nTriangle || q == 0 || m == s_nNone;
        bool bApply = bValid;
        if (!bLast) {
            auto const next = static_cast<unsigned char>(m);
            if (!bValid) {
                bValid = InitializeTestRays(next, static_cast<eNavEdge>(q), p, bisector, fCosHalf, rays, fWidth);
                bApply = bValid;
            } else {
                bool const bNarrowed =
                    ConstrainTestRays(next, static_cast<eNavEdge>(q), p, bisector, fCosHalf, rays, fWidth);
                // In the first pass the cone of the start's own edge has not been applied yet, so
                // it counts even when the next edge does not narrow it.
                bApply = bNarrowed || c == pFrom->m_nTriangle;
            }
            c = m;
            nLeave = q;
        }
        if (bApply) {
            // A direction outside the cone snaps to the nearer ray, which leads past the corner in
            // the way.
            float const fDot = pDirection->Dot(bisector);
            if (fDot < 0.0f || fDot < fCosHalf)
                *pDirection = rays[0].Dot(*pDirection) > rays[1].Dot(*pDirection) ? rays[0] : rays[1];
        }
        // The cosine is that of the half angle, so the walk stops once the cone is under about 10
        // degrees across. The step count also ends a walk whose routing entries lead in a circle;
        // the direction found so far then still counts as success.
        if (bLast || (bValid && fCosHalf > kNarrowCone) || --nSteps == 0)
            break;
    }
    return true;
}

bool eNavMesh::PortalAim(eNavPortal const& portal, mVec3& rAim) const
{
    mVec3 corners[3];
    if (!Corners(portal.m_nTriangle, corners))
        return false;
    if (portal.m_nEdge == NAV_EDGE_NONE) {
        float const fThird = 0.3333333f;
        rAim.Set((corners[0].x + corners[1].x + corners[2].x) * fThird,
                 (corners[0].y + corners[1].y + corners[2].y) * fThird,
                 (corners[0].z + corners[1].z + corners[2].z) * fThird);
    } else {
        mVec3 ends[2];
        int indices[2];
        GetEdgeVerts(portal.m_nTriangle, static_cast<eNavEdge>(portal.m_nEdge), ends, indices);
        rAim.AddScaled(ends[0], 0.5f, ends[1], 0.5f);
    }
    // Searches measure from a world position, so the local aim needs the origin added.
    rAim.AddScaled(m_origin, 1.0f);
    return true;
}

eNavPortal const* eNavMesh::ePortalSearch::Answer(unsigned char nExcluded, float* pfCost) const
{
    bool const bExcluded = m_pBest && m_pBest->m_nTargetTriangle == nExcluded;
    *pfCost = bExcluded ? m_fOther : m_fBest;
    return bExcluded ? m_pOther : m_pBest;
}

eNavPortal const* eNavMesh::FindBestPortal(mVec3 const& position, eNavMesh const* pTarget, int nDepth, float* pCost,
                                           unsigned char nExcluded) const
{
    float fCost = 0.0f;
    // A new number makes the answers remembered from earlier queries stale at once, so their
    // portal pointers are not read again. Counter and answers are written without a lock although
    // the method is const: two searches must not run at the same time.
    eNavPortal const* pBest = SearchPortals(position, pTarget, nDepth, ++s_nLastPortalQuery).Answer(nExcluded, &fCost);
    if (pBest && pCost)
        *pCost = fCost;
    return pBest;
}

eNavMesh::ePortalSearch eNavMesh::SearchPortals(mVec3 const& position, eNavMesh const* pTarget, int nDepth,
                                                uint32_t nQuery) const
{
    // Position and target are the query's, so a mesh's answer depends only
    // on the depth left: remembered, a route through a mesh already
    // searched at that depth costs one look-up, where two meshes joined by
    // 16 links each would otherwise cost 16^5 searches.
    bool const bRemembered = nDepth >= 0 && nDepth <= s_nPortalSearchDepth;
    if (bRemembered && m_portalSearches[nDepth].m_nQuery == nQuery)
        return m_portalSearches[nDepth];
    ePortalSearch found;
    found.m_nQuery = nQuery;
    // A direct portal to the target beats any route through other meshes, however far away it is.
    // The nearest direct one wins, the earlier on a tie. At depth 0 this pass is the whole search.
    for (int i = 0; i < m_portals.GetSize(); ++i) {
        ++s_nPortalsSearched;
        eNavPortal const& portal = m_portals[i];
        mVec3 aim;
        if (portal.m_mesh.Get() != pTarget || !pTarget || !PortalAim(portal, aim))
            continue;
        float const fScore = SquaredDistance(position, aim);
        if (!found.m_pBest || fScore < found.m_fBest) {
            found.m_pBest = &portal;
            found.m_fBest = fScore;
        }
    }
    if (found.m_pBest) {
        found.m_pOther = found.m_pBest;
        found.m_fOther = found.m_fBest;
    } else if (nDepth > 0) {
        // The route's score sums the squared distances from the same start
        // to every portal on it. The first pass finds the best route, the
        // second the best that leaves to another target triangle; the sub-
        // searches of the second are remembered from the first.
        auto score = [&](eNavPortal const& portal, float* pfScore) {
            ++s_nPortalsSearched;
            eNavMesh const* pNext = portal.m_mesh.Get();
            mVec3 aim;
            if (!pNext || !PortalAim(portal, aim))
                return false;
            float fSub = 0.0f;
            // Excluding the triangle this portal leaves from keeps the route from stepping
            // straight back into it. The falling depth ends the recursion even where meshes link
            // in a ring. Portals 3 and 5 units from position score 9 + 25 = 34, wherever they lie
            // relative to each other.
            if (!pNext->SearchPortals(position, pTarget, nDepth - 1, nQuery).Answer(portal.m_nTriangle, &fSub))
                return false;
            *pfScore = fSub + SquaredDistance(position, aim);
            return true;
        };
        auto pick = [&](eNavPortal const** ppBest, float* pfBest, eNavPortal const* pSkipped) {
            for (int i = 0; i < m_portals.GetSize(); ++i) {
                eNavPortal const& portal = m_portals[i];
                float fScore = 0.0f;
                if (pSkipped && portal.m_nTargetTriangle == pSkipped->m_nTargetTriangle)
                    continue;
                if (score(portal, &fScore) && (!*ppBest || fScore < *pfBest)) {
                    *ppBest = &portal;
                    *pfBest = fScore;
                }
            }
        };
        pick(&found.m_pBest, &found.m_fBest, nullptr);
        if (found.m_pBest)
            pick(&found.m_pOther, &found.m_fOther, found.m_pBest);
    }
    if (bRemembered)
        m_portalSearches[nDepth] = found;
    return found;
}

bool eNavMesh::FindPath(mVec3* pDirection, eNavMeshPos const* pFrom, eNavMeshPos const* pTo, int nMaxSteps,
                        float fWidth)
{
    eNavMesh const* pMesh = pFrom->m_mesh.Get();
    eNavMesh const* pGoal = pTo->m_mesh.Get();
    if (!pMesh || !pGoal || !pMesh->IsTriangle(pFrom->m_nTriangle) || !pGoal->IsTriangle(pTo->m_nTriangle))
        return false;
    if (pMesh == pGoal)
        return pMesh->FindLocalPath(pDirection, pFrom, pTo, nMaxSteps, fWidth);
    mVec3 corners[3];
    if (!pMesh->Corners(pFrom->m_nTriangle, corners))
        return false;
    float const fThird = 0.3333333f;
    mVec3 centroid{(corners[0].x + corners[1].x + corners[2].x) * fThird,
                   (corners[0].y + corners[1].y + corners[2].y) * fThird,
                   (corners[0].z + corners[1].z + corners[2].z) * fThird};
    centroid.AddScaled(pMesh->m_origin, 1.0f);
    // Measuring from the centroid makes the choice depend on the walker's triangle, not on where
    // in it the walker stands.
    eNavPortal const* pPortal = pMesh->FindBestPortal(centroid, pGoal, s_nPortalSearchDepth, nullptr, s_nNone);
    if (!pPortal)
        return false;
    eNavMeshPos aim;
    aim.m_mesh = pFrom->m_mesh;
    aim.m_nTriangle = pPortal->m_nTriangle;
    if (pPortal->m_nEdge != NAV_EDGE_NONE && pFrom->m_nTriangle == pPortal->m_nTriangle) {
        mVec3 ends[2];
        int indices[2];
        auto const edge = static_cast<eNavEdge>(pPortal->m_nEdge);
        pMesh->GetEdgeVerts(pPortal->m_nTriangle, edge, ends, indices);
        mVec3 p, pa, ab, pb, ba;
        p.Sub(pFrom->m_position, pMesh->m_origin);
        pa.Sub(p, ends[0]);
        ab.Sub(ends[1], ends[0]);
        pb.Sub(p, ends[1]);
        ba.Sub(ends[0], ends[1]);
        // Both products are positive only between the edge's ends. For ends (0, 0) and (4, 0), a
        // walker at (1, 1) gets 4 and 12 and goes straight through; at (5, 1) the second is -4, so
        // it heads for the midpoint. The products scale with the edge's length, and so does the
        // margin.
        if (pa.Dot(ab) > kThroughMargin && pb.Dot(ba) > kThroughMargin) {
            pMesh->GetEdgeNormal(pPortal->m_nTriangle, edge, *pDirection);
            return true;
        }
    }
    if (!pMesh->PortalAim(*pPortal, aim.m_position))
        return false;
    return pMesh->FindLocalPath(pDirection, pFrom, &aim, nMaxSteps, fWidth);
}

bool eNavMesh::FindRandomPos(eNavMeshPos* pPos, float fDistance, mVec3* pDirection, bool bFollowLinks)
{
    eNavMesh const* pMesh = pPos->m_mesh.Get();
    if (!pMesh || !pMesh->IsTriangle(pPos->m_nTriangle))
        return false;
    if (pDirection) {
        pPos->m_position.AddScaled(*pDirection, fDistance);
    } else {
        // A draw of 0 gives 179.9 degrees, 0.5 gives 0, which is +y, and positive angles turn
        // counterclockwise.
        float const fAngle = kMaxHeadingDegrees * (1.0f - 2.0f * Uniform()) * kDegreesToRadians;
        mVec3 const heading{-std::sin(fAngle), std::cos(fAngle), 0.0f};
        pPos->m_position.AddScaled(heading, fDistance);
    }
    // From here on a failure leaves pos changed, so callers must not go on using it after false.
    pPos->m_position.z = kProbeHeight;
    pPos->m_nTriangle = s_nNone;
    if (!pMesh->ClampPoint(pPos, true, nullptr)) {
        // A failed placement falls back to a drawn triangle of the same mesh, and no portal is
        // followed then.
        pPos->m_nTriangle = static_cast<unsigned char>(Uniform() * static_cast<float>(pMesh->GetNumTriangles() - 1));
    } else if (bFollowLinks) {
        if (eNavPortal const* pPortal = pMesh->IsLinkedTri(pPos->m_nTriangle, NAV_EDGE_NONE)) {
            eNavMesh const* pNext = pPortal->m_mesh.Get();
            if (!pNext || !pNext->IsTriangle(pPortal->m_nTargetTriangle))
                return false;
            pPos->m_mesh = pPortal->m_mesh;
            pPos->m_nTriangle = pPortal->m_nTargetTriangle;
            pMesh = pNext;
        }
    }
    mVec3 k[3];
    if (!pMesh->Corners(pPos->m_nTriangle, k))
        return false;
    // The point goes s of the way from corner 0 to corner 1, then u of the way to corner 2.
    // Corners (0, 0), (4, 0), (0, 4) with both at 0.5 give (2, 0), then (1, 2).
    float const s = kCornerMargin + kCornerRange * Uniform();
    float const u = kCornerMargin + kCornerRange * Uniform();
    mVec3 point;
    point.Sub(k[1], k[0]);
    point.Scale(s);
    point.AddScaled(k[0], 1.0f);
    mVec3 toward;
    toward.Sub(k[2], point);
    point.AddScaled(toward, u);
    // This replaces the moved position entirely, probe height included; the move only served to
    // choose the triangle. The origin must be that of the mesh the corners came from, which may be
    // the linked one.
    pPos->m_position.AddScaled(point, pMesh->m_origin, 1.0f);
    return true;
}
