#include "math/mTriangle.h"

#include "math/mLine.h"

namespace {

// One edge region of FindClosestPoint, in the order they are tested: the
// region where only the weight of vertex k is negative, the edge from vertex
// s to vertex e opposite it, and the parts reported inside the edge and at
// its two ends.
struct EdgeRegion {
    int k, s, e;
    mTriangle::mTriColPos inside, atS, atE;
};

constexpr EdgeRegion s_edgeRegions[3] = {
    {1, 2, 0, mTriangle::kEdge20, mTriangle::kVertex2, mTriangle::kVertex0},
    {0, 1, 2, mTriangle::kEdge12, mTriangle::kVertex1, mTriangle::kVertex2},
    {2, 0, 1, mTriangle::kEdge01, mTriangle::kVertex0, mTriangle::kVertex1},
};

} // namespace

bool mTriangle::GetBarycentricCoordinate(mVec3 const& p, float* w0, float* w1, float* w2) const
{
    mVec3 e1, e2, w;
    e1.Sub(v[1], v[0]);
    e2.Sub(v[2], v[0]);
    w.Sub(p, v[0]);
    float const d11 = e1.Dot(e1);
    float const d22 = e2.Dot(e2);
    float const d12 = e1.Dot(e2);
    float const den = d11 * d22 - d12 * d12;
    if (den == 0.0f) {
        *w0 = *w1 = *w2 = 0.0f;
        return false;
    }
    float const a = w.Dot(e1);
    float const b = w.Dot(e2);
    *w1 = (a * d22 - b * d12) / den;
    *w2 = (b * d11 - a * d12) / den;
    *w0 = (1.0f - *w2) - *w1;
    return true;
}

mTriangle::mTriColPos mTriangle::FindClosestPoint(mVec3 const& p, mVec3 const& q, mVec3* closest,
                                                  bool* degenerate) const
{
    float w[3];
    *degenerate = !GetBarycentricCoordinate(q, &w[0], &w[1], &w[2]);
    if (*degenerate)
        return kDegenerate;

    // q beyond exactly one edge: the closest point lies on that edge or at
    // one of its ends. Strict comparisons: a zero weight is no edge region.
    for (EdgeRegion const& r : s_edgeRegions) {
        if (w[r.k] < 0.0f && w[r.s] > 0.0f && w[r.e] > 0.0f) {
            if (mLine::FindClosestPointOnSegment(v[r.s], v[r.e], p, closest))
                return r.inside;
            // The segment test hands back an end itself, so equality tells
            // which end it was (the ends differ: the triangle has an area).
            mVec3 const& c = *closest;
            bool const atS = c.x == v[r.s].x && c.y == v[r.s].y && c.z == v[r.s].z;
            return atS ? r.atS : r.atE;
        }
    }

    // Inside the triangle or beyond a vertex: drop the negative weights and
    // rescale the rest.
    for (float& x : w)
        if (x < 0.0f)
            x = 0.0f;
    float const sum = w[0] + w[1] + w[2];
    for (float& x : w)
        x = x / sum;
    closest->AddScaled(v[0], w[0], v[1], w[1]);
    closest->AddScaled(v[2], w[2]);
    if (w[1] == 0.0f && w[2] == 0.0f)
        return kVertex0;
    if (w[0] == 0.0f && w[2] == 0.0f)
        return kVertex1;
    if (w[0] == 0.0f && w[1] == 0.0f)
        return kVertex2;
    return kFace;
}
