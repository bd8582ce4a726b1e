/*
 * Gathers contacts into fixed arrays, one per kind, and turns the sweep contacts into a slide
 * velocity. The AddContactPoint overloads funnel into the one taking a finished eContact. From
 * there sweep contacts go to InsertSwept, which sorts and trims them and has the Validate
 * functions drop repeated mesh hits; other kinds are appended, some after a duplicate test. The
 * counts, toWorld and, for sweeps, dir and length must be set before contacts are added, since
 * they are read but not set here.
 */
#include "physics/collision/eContactCollector.h"

#include "physics/collision/eContactForceSolver.h"
#include "world/eSurface.h"

#include <cmath>

namespace {

enum class eHit { kNone, kVertex, kEdge, kFace };

// Which part of a mesh triangle a contact touched, vertices first.
eHit HitOf(eContact const& c)
{
    if (c.triColPos == 0)
        return eHit::kNone;
    // Tested from vertex down to face, so bits from several groups count as the smallest feature:
    // 0x11 is a vertex hit.
    if (c.triColPos & 0x70)
        return eHit::kVertex;
    if (c.triColPos & 0x0E)
        return eHit::kEdge;
    return (c.triColPos & 0x01) ? eHit::kFace : eHit::kNone;
}

// The tolerance is absolute and per coordinate, so a corner shared by two triangles still matches
// after slight rounding.
bool SamePoint(mVec3 const& a, mVec3 const& b)
{
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
}

// Expects a vertex hit: with neither 0x10 nor 0x20 set it falls through to vertex 2.
mVec3 const& VertexOf(eContact const& c)
{
    int const i = (c.triColPos & 0x10) ? 0 : ((c.triColPos & 0x20) ? 1 : 2);
    return c.triangle.v[i];
}

// The end points of an edge hit.
void EdgeOf(eContact const& c, mVec3 const** a, mVec3 const** b)
{
    // Edge i runs from v[i] to the next vertex, wrapping round: 0x08 gives i = 2, the edge from
    // v[2] to v[0].
    int const i = (c.triColPos & 0x02) ? 0 : ((c.triColPos & 0x04) ? 1 : 2);
    *a = &c.triangle.v[i];
    *b = &c.triangle.v[(i + 1) % 3];
}

bool HasVertex(mTriangle const& t, mVec3 const& p)
{
    return SamePoint(t.v[0], p) || SamePoint(t.v[1], p) || SamePoint(t.v[2], p);
}

// Both directions count, because neighbouring triangles with the same winding run along their
// shared edge in opposite directions.
bool SameEdge(mVec3 const& a0, mVec3 const& a1, mVec3 const& b0, mVec3 const& b1)
{
    return (SamePoint(a0, b0) && SamePoint(a1, b1)) || (SamePoint(a0, b1) && SamePoint(a1, b0));
}

bool HasEdge(mTriangle const& t, mVec3 const& a, mVec3 const& b)
{
    for (int i = 0; i < 3; ++i)
        if (SameEdge(t.v[i], t.v[(i + 1) % 3], a, b))
            return true;
    return false;
}

mVec3 Rotated(mVec3 const& v, mOCS const& frame)
{
    mVec3 r;
    r.XformVec(v, frame);
    r.Normalize();
    return r;
}

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;

} // namespace

void eContactCollector::AddContactPoint(eContactType kind, mVec3 const& position, mVec3 const& normal, float distance,
                                        eGeom const* pGeom, int subIndex, cBase const* pOwner, eSurface const* pSurface,
                                        bool bKeepAll)
{
    // A zero triColPos marks the contact as not from a mesh, so the feature tests neither drop it
    // nor read this empty triangle.
    mTriangle none{};
    AddContactPoint(kind, position, normal, distance, pGeom, subIndex, pOwner, pSurface,
                    static_cast<mTriangle::mTriColPos>(0), none, bKeepAll);
}

void eContactCollector::AddContactPoint(eContactType kind, mVec3 const& position, mVec3 const& normal, float distance,
                                        eGeom const* pGeom, int subIndex, cBase const* pOwner, eSurface const* pSurface,
                                        mTriangle::mTriColPos triColPos, mTriangle const& triangle, bool bKeepAll)
{
    eContact c;
    // Decided from the caller's kind, before a pass-through surface can replace it below.
    bool const bFace = (triColPos & mTriangle::kFace) != 0 && kind != kEmbedded;
    c.normal = Rotated(bFace ? triangle.plane.normal : normal, toWorld);
    c.position.Xform(position, toWorld);
    c.distance = distance;
    c.owner = pOwner;
    c.surface = pSurface;
    c.geom = pGeom;
    c.subIndex = subIndex;
    c.triColPos = static_cast<uint32_t>(triColPos);
    // Unlike position and normal, the triangle stays in the caller's space.
    c.triangle = triangle;
    // This overrides even kSwept, so such a contact skips the sort and the direction test of
    // InsertSwept.
    if (pSurface && (pSurface->m_nFlags & eSurface::FLAG_PASS_THROUGH))
        kind = kPassThrough;
    AddContactPoint(kind, c, bKeepAll);
}

void eContactCollector::AddContactPoint(eContactType kind, eContact const& contact, bool bKeepAll)
{
    if (kind == kSwept) {
        InsertSwept(contact, bKeepAll);
        return;
    }
    eContact* const held = contacts[kind];
    int& n = count[kind];
    for (int i = 0; i < n; ++i) {
        // For unit normals a dot product near 1 means the same direction. The first contact stays,
        // even if the new one is deeper.
        if (kind == kEmbedded && std::fabs(held[i].normal.Dot(contact.normal) - 1.0f) <= 1e-5f)
            return;
        // One contact for each pair of surface and owner is enough here, wherever the touch lies.
        if (kind == kPassThrough && held[i].surface == contact.surface && held[i].owner == contact.owner)
            return;
    }
    // A full array drops the new contact silently.
    if (n < kMaxContacts)
        held[n++] = contact;
}

void eContactCollector::InsertSwept(eContact const& contact, bool bKeepAll)
{
    // Only contacts that oppose the motion are kept. The second test scales by the sweep length,
    // so a sweep of length 0 adds nothing, and one of 0.01 needs a normal with a dot product
    // against dir below -0.001.
    mVec3 sweep = dir;
    sweep.Scale(length);
    if (contact.normal.Dot(dir) >= -1e-4f || contact.normal.Dot(sweep) >= -1e-5f)
        return;
    eContact* const held = contacts[kSwept];
    int& n = count[kSwept];
    if (n == 0) {
        held[0] = contact;
        n = 1;
        return;
    }

    // The held contacts with the new one merged in by distance, after the
    // held ones of equal distance.
    eContact list[kMaxContacts + 1];
    // Builds the merged list in a copy with one spare slot, so held can be rewritten while the
    // list is still being compared. With 1 and 2 held, a new contact at 1 gives 1, 1 (new), 2.
    int m = 0;
    bool bPlaced = false;
    for (int i = 0; i < n; ++i) {
        if (!bPlaced && held[i].distance > contact.distance) {
            list[m++] = contact;
            bPlaced = true;
        }
        list[m++] = held[i];
    }
    if (!bPlaced)
        list[m++] = contact;
    // The list is sorted, so the one cut off here is the farthest.
    if (m > kMaxContacts)
        m = kMaxContacts;
    // Keeps just the leading run of equal distances: 1, 1, 2 becomes 1, 1. A new contact nearer
    // than those held therefore replaces them all.
    if (!bKeepAll) {
        int run = 1;
        while (run < m && list[run].distance - list[0].distance <= 0.0f)
            ++run;
        m = run;
    }

    // Each contact is judged against the whole trimmed list, including entries already dropped, so
    // the outcome doesn't depend on what has been written to held.
    int kept = 0;
    for (int j = 0; j < m; ++j) {
        bool bSurvives = true;
        switch (HitOf(list[j])) {
        case eHit::kNone: bSurvives = list[j].triColPos == 0 || ValidateTri(list, j); break;
        case eHit::kVertex: bSurvives = ValidatePoint(list, j, m); break;
        case eHit::kEdge: bSurvives = ValidateEdge(list, j, m); break;
        case eHit::kFace: bSurvives = ValidateTri(list, j); break;
        }
        if (bSurvives)
            held[kept++] = list[j];
    }
    n = kept;
}

// A vertex hit gives way to an edge or face hit containing that vertex, wherever it is in the
// list. Against an equal vertex hit only the later one goes; without the i < index test both would
// drop each other.
bool eContactCollector::ValidatePoint(eContact* pList, int index, int n)
{
    mVec3 const& v = VertexOf(pList[index]);
    for (int i = 0; i < n; ++i) {
        if (i == index)
            continue;
        eContact const& other = pList[i];
        switch (HitOf(other)) {
        case eHit::kVertex:
            if (i < index && SamePoint(VertexOf(other), v))
                return false;
            break;
        case eHit::kEdge: {
            mVec3 const *a, *b;
            EdgeOf(other, &a, &b);
            if (SamePoint(*a, v) || SamePoint(*b, v))
                return false;
            break;
        }
        case eHit::kFace:
            if (HasVertex(other.triangle, v))
                return false;
            break;
        case eHit::kNone: break;
        }
    }
    return true;
}

// An edge hit yields to a face hit on a triangle with that edge, at either position in the list,
// but to an equal edge hit only if that comes earlier.
bool eContactCollector::ValidateEdge(eContact* pList, int index, int n)
{
    mVec3 const *a, *b;
    EdgeOf(pList[index], &a, &b);
    for (int i = 0; i < n; ++i) {
        if (i == index)
            continue;
        eContact const& other = pList[i];
        eHit const hit = HitOf(other);
        if (hit == eHit::kEdge && i < index) {
            mVec3 const *c, *d;
            EdgeOf(other, &c, &d);
            if (SameEdge(*a, *b, *c, *d))
                return false;
        } else if (hit == eHit::kFace && HasEdge(other.triangle, *a, *b)) {
            return false;
        }
    }
    return true;
}

// Drops a repeat of an earlier face hit. The vertices are compared in stored order, so the same
// triangle listed from another corner doesn't match.
bool eContactCollector::ValidateTri(eContact* pList, int index)
{
    mTriangle const& t = pList[index].triangle;
    for (int i = 0; i < index; ++i) {
        eContact const& other = pList[i];
        if (HitOf(other) == eHit::kFace && SamePoint(other.triangle.v[0], t.v[0]) &&
            SamePoint(other.triangle.v[1], t.v[1]) && SamePoint(other.triangle.v[2], t.v[2]))
            return false;
    }
    return true;
}

bool eContactCollector::ClampContactNormals(float minPitch, float maxPitch, float newPitch, bool bSkipEdgesAndVertices)
{
    bool bAny = false;
    // The count is taken once, so the copies appended below are not themselves tilted again.
    int const n = count[kSwept];
    for (int i = 0; i < n; ++i) {
        eContact const& c = contacts[kSwept][i];
        if (c.surface && (c.surface->m_nFlags & eSurface::FLAG_NO_CLAMP))
            continue;
        // Heading is 0 along +y and grows towards -x: a normal of (-1, 0, 0) has heading 90 and
        // pitch 0. The Set call below inverts this, so a copy keeps its heading and changes only
        // its pitch.
        float heading = std::atan2(-c.normal.x, c.normal.y) * kDegreesPerRadian;
        if (heading <= -180.0f)
            heading += 360.0f;
        // Rounding can push a unit normal's z just past 1, where asin would return NaN.
        float const z = c.normal.z < -1.0f ? -1.0f : (c.normal.z > 1.0f ? 1.0f : c.normal.z);
        float const pitch = std::asin(z) * kDegreesPerRadian;
        if (pitch < minPitch || pitch > maxPitch)
            continue;
        // 0x7E joins the vertex and edge bits, leaving face hits and contacts without a triangle.
        if (bSkipEdgesAndVertices && (c.triColPos & 0x7E))
            continue;
        // Set before the room test, so the result is true even when a full array takes no copy.
        bAny = true;
        if (count[kSwept] < kMaxContacts) {
            eContact copy = c;
            float const h = heading * kRadiansPerDegree;
            float const p = newPitch * kRadiansPerDegree;
            copy.normal.Set(-std::cos(p) * std::sin(h), std::cos(p) * std::cos(h), std::sin(p));
            contacts[kSwept][count[kSwept]++] = copy;
        }
    }
    return bAny;
}

void eContactCollector::FindSlideVelocity(mVec3* pVelocity) const
{
    if (count[kSwept] == 0)
        return;
    eContactForceSolver solver;
    solver.ComputeForces(pVelocity, contacts[kSwept], count[kSwept]);
}
