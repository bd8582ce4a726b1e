// The drawing of the debug geometry helpers: each kind writes its shape, in
// its local coordinates carried into the world by its frame, into immediate
// batches of the frame's dynamic display list and draws them. A batch's
// vertex count is known before it is begun, so every kind visits its
// primitives twice: once to count them, once to write them.
#include "world/eGeomHelper.h"

#include "physics/collision/eMeshShape.h"
#include "platform/eDynamicVertChunk.h"
#include "world/eBspTree.h"
#include "world/eGeomHelperShapes.h"
#include "world/eNavMesh.h"
#include "world/ePath.h"
#include "world/eSurface.h"
#include "world/eSurfaceSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The bounding radius of a batch whose shape has no useful bound.
constexpr float kNoBound = 1000000.0f;
// The most primitives of one kind a batch takes (65,535 vertices).
constexpr long long kMaxLines = 65535 / 2;

// Flag bits of navigation triangles: edges 1 to 3 linked, and the
// triangle linked as a whole.
constexpr unsigned char kLinkedEdgeFlags = 0x70;
constexpr unsigned char kLinkedWholeFlag = 0x80;

mVec3 Sum(mVec3 const& a, mVec3 const& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
mVec3 Difference(mVec3 const& a, mVec3 const& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// One immediate batch whose vertices are given in a helper's frame.
class HelperBatch {
public:
    // The frame is kept by reference, so the helper that owns it must outlive the batch.
    explicit HelperBatch(mOCS const& frame) : m_frame(frame) {}

    // The result is both stored and returned: a caller leaves at once on false, and Finish uses
    // the stored value to know whether there is a batch to end.
    bool BeginLines(int n) { return m_bOpen = m_chunk.BeginLineList(n, kNoBound, m_frame.position); }
    bool BeginTriangles(int n) { return m_bOpen = m_chunk.BeginTriList(n, kNoBound, m_frame.position); }
    bool BeginQuads(int n) { return m_bOpen = m_chunk.BeginQuads(n, kNoBound, m_frame.position); }
    bool BeginFan(int n) { return m_bOpen = m_chunk.BeginFan(n, kNoBound, m_frame.position); }

    // The vertices written between a Begin call and Finish must match the count announced: two a
    // line, three a triangle, four a quad, and for a fan two more than its triangles.
    void Vertex(mVec3 const& local, eColor color)
    {
        mVec3 world;
        world.Xform(local, m_frame);
        m_chunk.AddVertex(world.x, world.y, world.z, color, 0.0f, 0.0f);
    }

    // Ends the batch and draws it.
    void Finish()
    {
        // Nothing is ended or drawn when the Begin call failed or the batch was already finished.
        // The class has no destructor that does this, so a caller has to reach Finish itself.
        if (!m_bOpen)
            return;
        m_chunk.End(nullptr);
        m_chunk.Draw();
        m_bOpen = false;
    }

private:
    mOCS const& m_frame;
    eDynamicVertChunk m_chunk;
    bool m_bOpen = false;
};

bool IsShaded(eGeomHelper const& helper)
{
    return (helper.m_nFlags & eGeomHelper::FLAG_SHADED) && !(helper.m_nFlags & eGeomHelper::FLAG_WIREFRAME);
}

// s_lightDir in the helper's frame: its dot products with the basis rows.
mVec3 LocalLight(mOCS const& frame)
{
    // For a basis of perpendicular unit vectors these dot products undo the frame's rotation. The
    // light is turned once per draw, and face normals can then be taken straight from local
    // coordinates.
    mVec3 const& l = eGeomHelper::s_lightDir;
    return {l.Dot(frame.right), l.Dot(frame.forward), l.Dot(frame.up)};
}

// The unit normal of a counter-clockwise face; zero for a face of no area.
mVec3 FaceNormal(mVec3 const& a, mVec3 const& b, mVec3 const& c)
{
    mVec3 ab, ac, n;
    ab.Sub(b, a);
    ac.Sub(c, a);
    n.Cross(ab, ac);
    float const fLength = std::sqrt(n.Dot(n));
    // Written as a negated comparison so that a NaN length is caught too. The zero normal makes
    // the dot product 0, and Shade then gives such a face three quarters brightness.
    if (!(fLength > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {n.x / fLength, n.y / fLength, n.z / fLength};
}

// Red, green and blue times b / 255 with b = 255 x 0.25 x (3 + n . l), so
// between one half and one; alpha unchanged. Channels round to nearest.
eColor Shade(eColor color, mVec3 const& normal, mVec3 const& light)
{
    // Rounding, or a frame whose basis is not of unit length, can carry the dot product past 1;
    // the clamp keeps the scale within 0.5 to 1.
    float const fDot = std::clamp(normal.Dot(light), -1.0f, 1.0f);
    float const fScale = 0.25f * (3.0f + fDot);
    // The 0.5 turns truncation into rounding: a channel of 255 facing away gives 127.5 + 0.5 =
    // 128, and one of 200 side-on gives 150.5, stored as 150.
    auto channel = [fScale](uint8_t n) {
        return static_cast<unsigned>(std::min(255.0f, static_cast<float>(n) * fScale + 0.5f));
    };
    return eColor::FromRGBA(channel(color.GetRed()), channel(color.GetGreen()), channel(color.GetBlue()),
                            color.GetAlpha());
}

// Lines: visit(emit) calls emit(a, b, colour) once for each line, the same
// lines every time.
template <class Visit>
void DrawLines(eGeomHelper const& helper, Visit visit)
{
    long long nLines = 0;
    // The first pass runs the visitor with an emitter that just counts. A visitor must therefore
    // change no state that alters its second run, or the vertices written would differ from the
    // count passed to BeginLines.
    visit([&](mVec3 const&, mVec3 const&, eColor) { ++nLines; });
    // More than 32,767 lines drops the whole shape rather than part of it, and an empty visit
    // starts no batch.
    if (nLines <= 0 || nLines > kMaxLines)
        return;
    HelperBatch batch(helper.m_frame);
    if (!batch.BeginLines(static_cast<int>(nLines)))
        return;
    visit([&](mVec3 const& a, mVec3 const& b, eColor color) {
        batch.Vertex(a, color);
        batch.Vertex(b, color);
    });
    batch.Finish();
}

// Triangles: visit(emit) calls emit(a, b, c, colour) for each triangle;
// with bShadeable they are shaded when the helper asks for it.
template <class Visit>
void DrawTriangles(eGeomHelper const& helper, bool bShadeable, Visit visit)
{
    long long nTriangles = 0;
    visit([&](mVec3 const&, mVec3 const&, mVec3 const&, eColor) { ++nTriangles; });
    // The limit is 21,845 triangles at three vertices apiece; beyond it nothing of the shape is
    // drawn.
    if (nTriangles <= 0 || nTriangles > 65535 / 3)
        return;
    bool const bShade = bShadeable && IsShaded(helper);
    mVec3 const light = LocalLight(helper.m_frame);
    HelperBatch batch(helper.m_frame);
    if (!batch.BeginTriangles(static_cast<int>(nTriangles)))
        return;
    visit([&](mVec3 const& a, mVec3 const& b, mVec3 const& c, eColor color) {
        // The normal comes from the placed vertices, so a stretched sphere is shaded by its actual
        // faces rather than by those of the unit shape.
        if (bShade)
            color = Shade(color, FaceNormal(a, b, c), light);
        batch.Vertex(a, color);
        batch.Vertex(b, color);
        batch.Vertex(c, color);
    });
    batch.Finish();
}

// Quads given by four corners each, counter-clockwise from outside.
void DrawQuads(eGeomHelper const& helper, bool bShadeable, mVec3 const* pCorners, int const (*pQuads)[4], int nQuads)
{
    bool const bShade = bShadeable && IsShaded(helper);
    mVec3 const light = LocalLight(helper.m_frame);
    HelperBatch batch(helper.m_frame);
    if (!batch.BeginQuads(nQuads))
        return;
    for (int q = 0; q < nQuads; ++q) {
        mVec3 const* v[4] = {&pCorners[pQuads[q][0]], &pCorners[pQuads[q][1]], &pCorners[pQuads[q][2]],
                             &pCorners[pQuads[q][3]]};
        // One normal from the first three corners serves the whole quad, which is exact for flat
        // faces such as a box's.
        eColor const color = bShade ? Shade(helper.m_color, FaceNormal(*v[0], *v[1], *v[2]), light) : helper.m_color;
        for (mVec3 const* p : v)
            batch.Vertex(*p, color);
    }
    batch.Finish();
}

// The 12 edges of eight corners indexed by three bits: the corner pairs
// that differ in one bit.
void DrawCornerEdges(eGeomHelper const& helper, mVec3 const* pCorners)
{
    // Each edge is emitted from the end whose bit is clear: corner 0 gives 0-1, 0-2 and 0-4,
    // corner 7 gives none. Eight corners with three bits would name the edges twice, 24 in total,
    // and the test leaves 12. What the bits mean does not matter, so boxes and frustums, whose
    // corner orders differ, both fit.
    DrawLines(helper, [&](auto&& emit) {
        for (int i = 0; i < 8; ++i)
            for (int nBit : {1, 2, 4})
                if (!(i & nBit))
                    emit(pCorners[i], pCorners[i | nBit], helper.m_color);
    });
}

// A unit shape's triangles, each vertex through place(unit vertex).
template <size_t NVerts, size_t NIndices, class Place>
void DrawUnitShape(eGeomHelper const& helper, std::array<mVec3, NVerts> const& verts,
                   std::array<uint16_t, NIndices> const& tris, Place place, auto&& emit)
{
    // Indices are taken in threes, so the table's length must be a multiple of three. A vertex
    // shared by several triangles is placed again for each, in the counting pass as well.
    for (size_t i = 0; i < NIndices; i += 3)
        emit(place(verts[tris[i]]), place(verts[tris[i + 1]]), place(verts[tris[i + 2]]), helper.m_color);
}

// A frame along the segment a-b for the round shapes: x and y of a unit
// shape go along up and right of a basis looking from a to b (in that
// order, so that the shape keeps its handedness) and z along the segment.
// A segment of no length takes the identity basis.
struct SegmentFrame {
    mBasis basis = mBasis::Identity();
    float fLength = 0.0f;

    SegmentFrame(mVec3 const& a, mVec3 const& b)
    {
        mVec3 d;
        d.Sub(b, a);
        fLength = std::sqrt(d.Dot(d));
        // A segment of length 0 skips the division and keeps length 0; a cylinder then collapses
        // to a flat disc and a capsule to a sphere.
        if (fLength > 0.0f) {
            d.Set(d.x / fLength, d.y / fLength, d.z / fLength);
            basis.SetDir(d);
        }
    }
    // base + up x x + right x y + forward x z.
    mVec3 Place(mVec3 const& base, float x, float y, float z) const
    {
        // With right, forward and up as a right-handed set, up cross right gives forward. Swapping
        // up and right here would mirror the shape and turn its faces inside out.
        mVec3 p = base;
        p.AddScaled(basis.up, x);
        p.AddScaled(basis.right, y);
        p.AddScaled(basis.forward, z);
        return p;
    }
};

// A box with its minimum past its maximum on an axis, as the empty box of
// a helper never given one: nothing to draw.
bool IsInverted(mBox const& box) { return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z; }

// The centre of a navigation mesh triangle in the world; false when it is missing.
bool TriangleCentre(eNavMesh const& mesh, int nTriangle, mVec3* pCentre)
{
    // Corners are relative to the mesh's origin, so the origin is added to their average. On false
    // pCentre is left unwritten, and callers skip the entry.
    mVec3 corners[3];
    if (!mesh.Corners(nTriangle, corners))
        return false;
    pCentre->Set(mesh.m_origin.x + (corners[0].x + corners[1].x + corners[2].x) / 3.0f,
                 mesh.m_origin.y + (corners[0].y + corners[1].y + corners[2].y) / 3.0f,
                 mesh.m_origin.z + (corners[0].z + corners[1].z + corners[2].z) / 3.0f);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Boxes, frustums, lines, rays, circles, grids

void eBoxHelper::DrawHelper(eCamera const& camera)
{
    if (m_nFlags & FLAG_WIREFRAME)
        DrawWireframe(camera);
    else
        DrawSolid(camera);
}

void eBoxHelper::DrawWireframe(eCamera const&)
{
    // The comparison is strict, so a flat box or a single point, with minimum equal to maximum, is
    // still drawn; the default box, from +3.4e38 to -3.4e38, stops here.
    if (IsInverted(m_box))
        return;
    mVec3 corners[8];
    m_box.GetCorners(corners);
    DrawCornerEdges(*this, corners);
}

void eBoxHelper::DrawSolid(eCamera const&)
{
    if (IsInverted(m_box))
        return;
    mVec3 corners[8];
    m_box.GetCorners(corners);
    // Corner bit 2 is x, bit 1 y, bit 0 z: the faces -x, +x, -y, +y, -z, +z.
    static int const kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // The winding decides which way a normal points. In row {0, 1, 3, 2} the step 0-1 is +z and
    // 0-3 is +y+z, whose cross product points to -x, out of the box; reversing a row would light
    // that face from the wrong side.
    DrawQuads(*this, true, corners, kFaces, 6);
}

void eFrustumHelper::DrawHelper(eCamera const& camera)
{
    if (m_nFlags & FLAG_WIREFRAME)
        DrawWireframe(camera);
    else
        DrawSolid(camera);
}

void eFrustumHelper::DrawWireframe(eCamera const&)
{
    mVec3 corners[8] = {};
    m_frustum.GetCorners(corners);
    DrawCornerEdges(*this, corners);
}

void eFrustumHelper::DrawSolid(eCamera const&)
{
    mVec3 corners[8] = {};
    m_frustum.GetCorners(corners);
    // Corner bit 0 is right (x), bit 1 top (z), bit 2 far (y): the faces
    // near, far, left, right, bottom, top.
    static int const kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                     {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    // Shading is switched off for frustums, so the faces keep m_color even when FLAG_SHADED is
    // set.
    DrawQuads(*this, false, corners, kFaces, 6);
}

void eLineHelper::DrawHelper(eCamera const&)
{
    DrawLines(*this, [&](auto&& emit) { emit(m_start, m_end, m_color); });
}

void eRayHelper::DrawHelper(eCamera const&)
{
    constexpr float kHead = 0.1f;
    // Building the segment from origin to origin + dir normalises the direction, so dir need not
    // be a unit vector: dir (0, 2, 0) with length 3 puts the tip 3 units along y, not 6.
    SegmentFrame const along(m_ray.origin, Sum(m_ray.origin, m_ray.dir));
    mVec3 tip = m_ray.origin;
    // A zero direction has no heading, so the tip stays at the origin and the head alone has any
    // extent, pointing along the identity basis's forward.
    tip.AddScaled(along.basis.forward, along.fLength > 0.0f ? m_ray.length : 0.0f);
    mVec3 back = tip;
    back.AddScaled(along.basis.forward, -kHead);
    DrawLines(*this, [&](auto&& emit) {
        emit(m_ray.origin, tip, m_color);
        // Four barbs, to both sides along right and along up. Each ends 0.1 behind the tip and 0.1
        // off the axis, so its line is about 0.14 long and stands at 45 degrees to the ray.
        for (mVec3 const* pSide : {&along.basis.right, &along.basis.up})
            for (float fSign : {1.0f, -1.0f}) {
                mVec3 barb = back;
                barb.AddScaled(*pSide, fSign * kHead);
                emit(tip, barb, m_headColor);
            }
    });
}

namespace {

constexpr int kCircleSegments = 32;

// Rim point k of a circle, 11.25 degrees a step from the x axis.
mVec3 CirclePoint(float fRadius, int k)
{
    constexpr float kStep = 11.25f * 3.14159265358979f / 180.0f;
    // The modulo maps step 32 to step 0, so the closing point equals the first one exactly instead
    // of being off by the rounding of a full turn.
    float const a = kStep * static_cast<float>(k % kCircleSegments);
    return {fRadius * std::cos(a), fRadius * std::sin(a), 0.0f};
}

} // namespace

void eCircleHelper::DrawHelper(eCamera const& camera)
{
    if (m_nFlags & FLAG_WIREFRAME)
        DrawWireframe(camera);
    else
        DrawSolid(camera);
}

void eCircleHelper::DrawWireframe(eCamera const&)
{
    DrawLines(*this, [&](auto&& emit) {
        for (int k = 0; k < kCircleSegments; ++k)
            emit(CirclePoint(m_fRadius, k), CirclePoint(m_fRadius, k + 1), m_color);
    });
}

void eCircleHelper::DrawSolid(eCamera const&)
{
    // The size is fixed, so the batch is filled directly without a counting pass, and the shading
    // flag has no effect. For 32 triangles the code writes 34 vertices: the centre and 33 rim
    // points, the last repeating the first to close the disc.
    HelperBatch batch(m_frame);
    if (!batch.BeginFan(kCircleSegments))
        return;
    batch.Vertex(mVec3(0.0f, 0.0f, 0.0f), m_color);
    for (int k = 0; k <= kCircleSegments; ++k)
        batch.Vertex(CirclePoint(m_fRadius, k), m_color);
    batch.Finish();
}

void eGridHelper::DrawHelper(eCamera const&)
{
    // The 1LL widens the sum to 64 bits, so a count at the top of the 32-bit range cannot
    // overflow. 16 cells give 17 lines, 0 cells one line, a negative count none.
    long long const nAcrossX = m_nCellsX >= 0 ? m_nCellsX + 1LL : 0;
    long long const nAcrossY = m_nCellsY >= 0 ? m_nCellsY + 1LL : 0;
    // Checked here as well as in DrawLines, so that a huge count is refused before the counting
    // pass loops over it.
    if (nAcrossX + nAcrossY > kMaxLines)
        return;
    float const fHalfX = nAcrossX > 0 ? 0.5f * static_cast<float>(nAcrossX - 1) * m_fCellSize : 0.0f;
    float const fHalfY = nAcrossY > 0 ? 0.5f * static_cast<float>(nAcrossY - 1) * m_fCellSize : 0.0f;
    // The index of the line nearest an axis offset, -1 when the axes are off.
    auto axisLine = [this](float fOffset, float fHalf) -> long long {
        // A cell size of 0 would be a division by zero below, so it counts as axes off.
        if (!m_bDrawAxes || !(m_fCellSize != 0.0f))
            return -1;
        float const f = std::round((fOffset + fHalf) / m_fCellSize);
        // The range test comes before the conversion, which would be undefined for NaN or a float
        // too large for the integer. The -1 matches no line, nor does an index past the last one.
        return f >= 0.0f && f <= 65535.0f ? static_cast<long long>(f) : -1;
    };
    long long const nAxisX = axisLine(m_fAxisOffsetX, fHalfX);
    long long const nAxisY = axisLine(m_fAxisOffsetY, fHalfY);
    auto colorOf = [this](long long i, int32_t nStart, long long nAxis) {
        if (i == nAxis)
            return m_axisColor;
        if (m_nMajorPeriod > 0 && (i + nStart) % m_nMajorPeriod == 0)
            return m_majorColor;
        return m_color;
    };
    DrawLines(*this, [&](auto&& emit) {
        for (long long i = 0; i < nAcrossX; ++i) {
            // Positions come from the index rather than a running sum, so rounding does not build
            // up across the grid.
            float const x = -fHalfX + static_cast<float>(i) * m_fCellSize;
            emit(mVec3(x, -fHalfY, 0.0f), mVec3(x, fHalfY, 0.0f), colorOf(i, m_nStartX, nAxisX));
        }
        for (long long j = 0; j < nAcrossY; ++j) {
            float const y = -fHalfY + static_cast<float>(j) * m_fCellSize;
            emit(mVec3(-fHalfX, y, 0.0f), mVec3(fHalfX, y, 0.0f), colorOf(j, m_nStartY, nAxisY));
        }
    });
}

// ---------------------------------------------------------------------------
// Round shapes

void eSphereHelper::DrawHelper(eCamera const&)
{
    float const r = m_sphere.GetRadius();
    // The negated test turns away NaN as well as negative radii; a radius of 0 passes.
    if (!(r >= 0.0f))
        return;
    mVec3 const& c = m_sphere.GetCenter();
    auto place = [&](mVec3 const& u) {
        // The scale works round the sphere's own centre, so it stretches the shape without moving
        // it.
        return mVec3(c.x + u.x * r * m_scale.x, c.y + u.y * r * m_scale.y, c.z + u.z * r * m_scale.z);
    };
    DrawTriangles(*this, true, [&](auto&& emit) {
        DrawUnitShape(*this, eGeomHelperShapes::s_sphereVerts, eGeomHelperShapes::s_sphereTris, place, emit);
    });
}

void eCylinderHelper::DrawHelper(eCamera const&)
{
    if (!(m_fRadius >= 0.0f))
        return;
    SegmentFrame const along(m_a, m_b);
    auto place = [&](mVec3 const& u) {
        // Unit z runs along the segment, with 0 landing on m_a and 1 on m_b, while x and y scale
        // by the radius.
        return along.Place(m_a, u.x * m_fRadius, u.y * m_fRadius, u.z * along.fLength);
    };
    DrawTriangles(*this, true, [&](auto&& emit) {
        DrawUnitShape(*this, eGeomHelperShapes::s_cylinderVerts, eGeomHelperShapes::s_cylinderTris, place, emit);
    });
}

void eCapsuleHelper::DrawHelper(eCamera const&)
{
    if (!(m_fRadius >= 0.0f))
        return;
    SegmentFrame const along(m_a, m_b);
    float const r = m_fRadius;
    // The body stretches with the segment's length, whereas the caps scale by the radius on all
    // three axes and so stay round however long the capsule is.
    auto body = [&](mVec3 const& u) { return along.Place(m_a, u.x * r, u.y * r, u.z * along.fLength); };
    auto top = [&](mVec3 const& u) { return along.Place(m_b, u.x * r, u.y * r, u.z * r); };
    // The other cap is the same hemisphere turned half a turn about x, a
    // rotation, so its faces keep facing out.
    auto bottom = [&](mVec3 const& u) { return along.Place(m_a, u.x * r, -u.y * r, -u.z * r); };
    // The three parts go out in one visit, so they share one count, one batch and one light.
    DrawTriangles(*this, true, [&](auto&& emit) {
        DrawUnitShape(*this, eGeomHelperShapes::s_capsuleBodyVerts, eGeomHelperShapes::s_capsuleBodyTris, body, emit);
        DrawUnitShape(*this, eGeomHelperShapes::s_capsuleCapVerts, eGeomHelperShapes::s_capsuleCapTris, top, emit);
        DrawUnitShape(*this, eGeomHelperShapes::s_capsuleCapVerts, eGeomHelperShapes::s_capsuleCapTris, bottom, emit);
    });
}

// ---------------------------------------------------------------------------
// Triangles and meshes

void eTriangleHelper::DrawHelper(eCamera const&)
{
    DrawTriangles(*this, true, [&](auto&& emit) { emit(m_triangle.v[0], m_triangle.v[1], m_triangle.v[2], m_color); });
}

void eTriangleListHelper::DrawHelper(eCamera const&)
{
    DrawTriangles(*this, true, [&](auto&& emit) {
        // An empty list gives a count of 0 and so no batch, and m_pData is not read.
        for (int32_t i = 0; i < m_triangles.m_nCount; ++i) {
            mTriangle const& t = m_triangles.m_pData[i];
            emit(t.v[0], t.v[1], t.v[2], m_color);
        }
    });
}

void eMeshHelper::DrawHelper(eCamera const&)
{
    if (!m_pIndices || !m_pVertices || m_nVertexCount <= 0)
        return;
    auto const* pBytes = static_cast<unsigned char const*>(m_pVertices);
    auto vertex = [&](uint16_t n) {
        float xyz[3];
        // Copied as bytes because stride and offset may leave the floats unaligned. Stride 32 and
        // offset 12 put the position of vertex 3 at byte 108.
        std::memcpy(xyz, pBytes + static_cast<size_t>(n) * m_nVertexStride + m_nPositionOffset, sizeof xyz);
        return mVec3(xyz[0], xyz[1], xyz[2]);
    };
    DrawTriangles(*this, true, [&](auto&& emit) {
        for (int32_t i = 0; i < m_nTriangleCount; ++i) {
            uint16_t const* p = m_pIndices + 3 * static_cast<size_t>(i);
            // The test runs in both passes, which keeps the count equal to the triangles written.
            if (p[0] >= m_nVertexCount || p[1] >= m_nVertexCount || p[2] >= m_nVertexCount)
                continue;
            emit(vertex(p[0]), vertex(p[1]), vertex(p[2]), m_color);
        }
    });
}

void eMeshShapeHelper::DrawHelper(eCamera const&)
{
    if (!m_pMeshShape)
        return;
    eMeshShape const& shape = *m_pMeshShape;
    int const nVertices = shape.m_vertices.GetSize();
    int const nTriangles = shape.m_triangles.GetSize();
    auto surfaceColor = [this](int nSurface) {
        if (m_pSurfaces && nSurface < m_pSurfaces->m_surfaces.GetSize())
            if (eSurface const* pSurface = m_pSurfaces->m_surfaces[nSurface].Get())
                return eColor(pSurface->m_nColor);
        return m_color;
    };
    // Shading is off here, so the surface colours show unchanged whatever the helper's flags say.
    DrawTriangles(*this, false, [&](auto&& emit) {
        for (int l = 0; l < shape.m_triLists.GetSize(); ++l) {
            eMeshShapeTriList const& list = shape.m_triLists[l];
            eColor const color = surfaceColor(list.surface);
            // A list that runs past the shape's triangles is cut short: first triangle 10 with
            // count 8 in a shape of 15 covers 10 to 14.
            int const nEnd = std::min(nTriangles, list.firstTriangle + list.GetCount());
            for (int t = list.firstTriangle; t < nEnd; ++t) {
                uint16_t const* v = shape.m_triangles[t].vertex;
                if (v[0] >= nVertices || v[1] >= nVertices || v[2] >= nVertices)
                    continue;
                emit(shape.m_vertices[v[0]], shape.m_vertices[v[1]], shape.m_vertices[v[2]], color);
            }
        }
    });
}

void eBspTreeHelper::DrawHelper(eCamera const&)
{
    if (!m_pBspTree)
        return;
    // The outputs start out empty, so if GetHullData leaves them unset, the test after the call
    // ends the drawing.
    int nTriangles = 0;
    mVec3* pVertices = nullptr;
    unsigned short* pIndices = nullptr;
    unsigned int nColor = 0;
    m_pBspTree->GetHullData(&nTriangles, &pVertices, &pIndices, &nColor);
    if (nTriangles <= 0 || !pVertices || !pIndices)
        return;
    DrawTriangles(*this, true, [&](auto&& emit) {
        for (int i = 0; i < nTriangles; ++i) {
            unsigned short const* p = pIndices + 3 * static_cast<size_t>(i);
            emit(pVertices[p[0]], pVertices[p[1]], pVertices[p[2]], m_color);
        }
    });
}

// ---------------------------------------------------------------------------
// Composite helpers

void eOCSHelper::DrawHelper(eCamera const& camera)
{
    static uint32_t const kAxisColors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    mVec3 const axes[3] = {{m_fAxisLength, 0.0f, 0.0f}, {0.0f, m_fAxisLength, 0.0f}, {0.0f, 0.0f, m_fAxisLength}};
    for (int i = 0; i < 3; ++i) {
        eLineHelper line;
        // The line takes this helper's frame, so its end can be given along a local axis while its
        // start stays at the default origin.
        line.m_frame = m_frame;
        line.m_color = eColor(kAxisColors[i]);
        line.m_end = axes[i];
        line.DrawImmediate(camera);
    }
}

void ePathHelper::DrawHelper(eCamera const& camera)
{
    if (!m_pPath)
        return;
    ePath const& path = *m_pPath;
    int const nPoints = path.GetNumPoints();
    DrawLines(*this, [&](auto&& emit) {
        // Comparing i + 1 also covers paths of one point or none, which give no joining lines.
        for (int i = 0; i + 1 < nPoints; ++i)
            emit(path.GetPoint(i).m_position, path.GetPoint(i + 1).m_position, m_pointColor);
        // This leaves the visitor, not DrawHelper, so the boxes below are still handled. With
        // frames on, 5 points make 4 joining lines and 15 axis lines.
        if (!m_bDrawFrames)
            return;
        for (int i = 0; i < nPoints; ++i) {
            mBasis basis;
            path.GetBasisAt(static_cast<float>(i), &basis, false);
            mVec3 const& p = path.GetPoint(i).m_position;
            for (mVec3 const* pAxis : {&basis.right, &basis.forward, &basis.up}) {
                mVec3 end = p;
                end.AddScaled(*pAxis, m_fFrameAxisLength);
                emit(p, end, m_frameColor);
            }
        }
    });

    auto drawBox = [&](int nPoint, eColor color) {
        // The range test lets the calls below pass whatever index they hold: -1 from an unset
        // selection slot, or 0 and -1 as the first and last points of an empty path.
        if (nPoint < 0 || nPoint >= nPoints)
            return;
        mVec3 const& p = path.GetPoint(nPoint).m_position;
        mVec3 const half(m_fBoxHalfSize, m_fBoxHalfSize, m_fBoxHalfSize);
        eBoxHelper box;
        // The path's points are drawn in this helper's frame, so the box needs the same frame to
        // sit on its point.
        box.m_frame = m_frame;
        box.m_color = color;
        box.m_box.min = Difference(p, half);
        box.m_box.max = Sum(p, half);
        box.DrawImmediate(camera);
    };
    if (m_bDrawEveryPoint)
        for (int i = 0; i < nPoints; ++i)
            drawBox(i, m_boxColor);
    int const nSelected = std::clamp(m_nSelected, 0, s_nMaxSelected);
    for (int i = 0; i < nSelected; ++i)
        drawBox(m_selected[i], m_selectedColor);
    drawBox(0, m_firstColor);
    drawBox(nPoints - 1, m_lastColor);
}

void eNavMeshHelper::DrawHelper(eCamera const& camera)
{
    eNavMesh const* pMesh = m_navMesh.Get();
    if (!pMesh)
        return;
    eNavMesh const& mesh = *pMesh;
    int const nTriangles = mesh.GetNumTriangles();
    // Mesh corners are relative to the mesh's origin, which is added first; the batch then applies
    // the helper's own frame on top, so the result is the world position when that frame is the
    // identity.
    auto world = [&](mVec3 const& local) { return Sum(local, mesh.m_origin); };

    if (m_nOptions & OPTION_TRIANGLES) {
        int const nHighlights = std::clamp(m_nHighlights, 0, s_nHighlightEntries);
        auto colorOf = [&](int t) {
            uint32_t nColor = m_colors[COLOR_TRIANGLE].GetValue();
            // A linear search, up to 381 entries for a triangle. It is repeated in the counting
            // pass, because the colour is an argument of emit.
            for (int i = 0; i < nHighlights; ++i)
                if (m_highlights[i].m_nTriangle == t)
                    nColor = m_colors[COLOR_HIGHLIGHT].GetValue();
            // ORing can only add bits, so both flags may apply together. The default triangle
            // colour 0x1A00CC00 becomes 0xFFF0CC00 with a linked edge and 0xBFF0CC00 when linked
            // as a whole.
            unsigned char const nFlags = mesh.m_triangles[t].m_nFlags;
            if (nFlags & kLinkedEdgeFlags)
                nColor |= s_nLinkedColorBits;
            if (nFlags & kLinkedWholeFlag)
                nColor |= s_nWholeLinkedColorBits;
            return eColor(nColor);
        };
        DrawTriangles(*this, false, [&](auto&& emit) {
            for (int t = 0; t < nTriangles; ++t) {
                mVec3 c[3];
                if (mesh.Corners(t, c))
                    emit(world(c[0]), world(c[1]), world(c[2]), colorOf(t));
            }
        });
    }

    if (m_nOptions & OPTION_EDGES) {
        // Edges and ticks share one batch, so if together they pass 32,767 lines, neither appears;
        // a small tick spacing on a large mesh can reach that.
        DrawLines(*this, [&](auto&& emit) {
            for (int t = 0; t < nTriangles; ++t) {
                mVec3 c[3];
                if (!mesh.Corners(t, c))
                    continue;
                eNavTri const& tri = mesh.m_triangles[t];
                for (int e = 0; e < 3; ++e) {
                    // Edge e runs from corner e to the next one, and the modulo closes the
                    // triangle from corner 2 back to corner 0.
                    mVec3 const a = world(c[e]), b = world(c[(e + 1) % 3]);
                    int const nNeighbour = tri.m_neighbours[e];
                    // The link test comes before the neighbour test, so a linked edge shows as
                    // linked whatever its neighbour entry holds. The three edge bits are
                    // consecutive, hence the shift.
                    if (tri.m_nFlags & (eNavTri::s_nLinkedEdge1 << e)) {
                        emit(a, b, eColor(s_nLinkedEdgeColor));
                        continue;
                    }
                    // Of triangles 3 and 7 sharing an edge, 3 draws it and 7 leaves it out. A
                    // neighbour that is not a triangle of the mesh would not draw its side, so the
                    // edge is then drawn whichever index is lower.
                    if (nNeighbour != eNavMesh::s_nNone) {
                        // A shared edge once, from its lower triangle.
                        if (t < nNeighbour || !mesh.IsTriangle(nNeighbour))
                            emit(a, b, m_colors[COLOR_INTERIOR_EDGE]);
                        continue;
                    }
                    emit(a, b, m_colors[COLOR_BOUNDARY_EDGE]);
                    mVec3 const along = Difference(b, a);
                    float const fLength = std::sqrt(along.Dot(along));
                    // The boundary line is already emitted, so leaving here costs the ticks alone.
                    // A spacing that is 0, negative or NaN is refused, and the limit on the ratio
                    // keeps the conversion to int in range.
                    if (!(m_fTickSpacing > 0.0f) || !(fLength / m_fTickSpacing < 65535.0f))
                        continue;
                    // Rounding down keeps the ticks at least the spacing apart: an edge of 2.0 at
                    // 0.35 gives 5.71, hence 5 ticks 0.4 apart. An edge shorter than the spacing
                    // gets none, and the loop's division by nTicks is not reached.
                    int const nTicks = static_cast<int>(fLength / m_fTickSpacing);
                    // Starts at zero, so the ticks have no length if GetEdgeNormal sets nothing.
                    mVec3 normal(0.0f, 0.0f, 0.0f);
                    mesh.GetEdgeNormal(static_cast<unsigned char>(t), static_cast<eNavMesh::eNavEdge>(e + 1), normal);
                    for (int k = 0; k < nTicks; ++k) {
                        mVec3 p = a;
                        // The half step centres each tick in its equal part of the edge: 5 ticks
                        // sit at 0.1, 0.3, 0.5, 0.7 and 0.9 of the length, and none falls on a
                        // corner.
                        p.AddScaled(along, (static_cast<float>(k) + 0.5f) / static_cast<float>(nTicks));
                        mVec3 q = p;
                        q.AddScaled(normal, m_fTickLength);
                        emit(p, q, m_colors[COLOR_TICK]);
                    }
                }
            }
        });
    }

    if (m_nOptions & OPTION_ANNOTATIONS) {
        int const nAnnotations = std::clamp(m_nAnnotations, 0, s_nAnnotationEntries);
        for (int i = 0; i < nAnnotations; ++i) {
            mVec3 centre;
            if (!TriangleCentre(mesh, m_annotations[i].m_nTriangle, &centre))
                continue;
            // The tick length doubles as the marker's half-size, so changing m_fTickLength resizes
            // both; at the default 0.1 a box is 0.2 wide.
            mVec3 const half(m_fTickLength, m_fTickLength, m_fTickLength);
            eBoxHelper box;
            box.m_frame = m_frame;
            box.m_color = m_colors[COLOR_ANNOTATION_MARKER];
            box.m_box.min = Difference(centre, half);
            box.m_box.max = Sum(centre, half);
            box.DrawImmediate(camera);
        }
    }

    if (m_nOptions & OPTION_PORTALS) {
        for (int i = 0; i < mesh.m_portals.GetSize(); ++i) {
            eNavPortal const& portal = mesh.m_portals[i];
            eNavMesh const* pTarget = portal.m_mesh.Get();
            // Both centres include their own mesh's origin, so they can be subtracted although
            // they belong to two meshes. The null test on the target has to stand first, because
            // the last test dereferences it.
            mVec3 from, to;
            // A portal to a mesh that is gone has nothing to point at.
            if (!pTarget || !TriangleCentre(mesh, portal.m_nTriangle, &from) ||
                !TriangleCentre(*pTarget, portal.m_nTargetTriangle, &to))
                continue;
            eRayHelper ray;
            ray.m_frame = m_frame;
            ray.m_color = ray.m_headColor = m_colors[COLOR_PORTAL_MARKER];
            ray.m_ray.origin = from;
            // The direction may stay unnormalised, since the ray's drawing takes its unit vector
            // and applies the length separately: (3, 4, 0) with length 5 ends on the target's
            // centre, not 25 units away.
            ray.m_ray.dir = Difference(to, from);
            ray.m_ray.length = std::sqrt(ray.m_ray.dir.Dot(ray.m_ray.dir));
            ray.DrawImmediate(camera);
        }
    }
}
