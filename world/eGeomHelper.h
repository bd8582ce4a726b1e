#pragma once
// Debug geometry helpers: small drawable descriptions of shapes (boxes,
// spheres, capsules, frames, lines, rays, grids, frustums, triangles,
// meshes, collision mesh shapes, BSP hulls, navigation meshes, paths) that
// visualise the world. A helper is no persistent object: it has no type id,
// is never stored in a file and never reached by a copy or a reference walk.
// Helpers arise as copies (Clone, on the platform heap) and as temporaries
// inside the drawing of other helpers.
//
// Every helper keeps flags, a frame and a colour. Drawing (DrawHelper,
// eGeomHelperDraw.cpp) writes immediate vertex batches into the frame's
// dynamic display list: the shape in the helper's local coordinates, carried
// into the world by its frame. Solid faces are shaded when flag 0x10 is set
// and the wireframe flag 0x01 is clear: brightness 255 x 0.25 x (3 + n . l),
// n the face's unit normal and l s_lightDir brought into the helper's frame,
// so a face lit head-on keeps the full colour and one turned away has half.
// Composite helpers (frames, path boxes, navigation-mesh markers) build
// helpers of other kinds and hand them to DrawImmediate, which draws
// nothing in this system.
#include "core/cHandle.h"
#include "core/cPoolObject.h"
#include "core/cPtr.h"
#include "core/cRedBlackTree.h"
#include "core/cSet.h"
#include "math/mBox.h"
#include "math/mFrustum.h"
#include "math/mOCS.h"
#include "math/mRay.h"
#include "math/mSphere.h"
#include "math/mTriangle.h"
#include "math/mVec3.h"
#include "platform/eColor.h"

#include <cstdint>

class eBspTree;
class eCamera;
class eMeshShape;
class eNavMesh;
class ePath;
class eSurfaceSet;

class eGeomHelper : public cPoolObject {
public:
    enum : uint32_t {
        // Draw the wireframe variant (boxes, frustums, circles) and leave
        // solid faces unshaded.
        FLAG_WIREFRAME = 0x01,
        // Shade solid faces by their angle to s_lightDir.
        FLAG_SHADED = 0x10,
    };

    // The light that shades solid faces: the unit vector of (1, 1.5, 2).
    static mVec3 s_lightDir;

    // Flags 0, the identity frame at the origin, opaque white.
    eGeomHelper() = default;
    // Releases what the kind owns; the helper's memory goes back to the pool
    // holding it, or to the platform heap (cPoolObject).
    virtual ~eGeomHelper() = default;

    // A copy of every field, made on the platform heap and owned by the
    // caller; null when the heap has no room for it.
    virtual eGeomHelper* Clone() const = 0;
    // Draws the helper into immediate batches; the camera is not needed on
    // this console.
    virtual void DrawHelper(eCamera const& camera) = 0;
    // Draws a helper at once, outside the draw queue: nothing in this system.
    void DrawImmediate(eCamera const& camera);

    uint32_t m_nFlags = 0;
    mOCS m_frame = mOCS::Identity();
    eColor m_color = eColor(0xFFFFFFFF);

protected:
    // Kinds copy by value (Clone); a helper is never sliced by a caller.
    eGeomHelper(eGeomHelper const&) = default;
    eGeomHelper& operator=(eGeomHelper const&) = default;
};

// The process-wide set of owned helpers, ordered by address; destroying it
// at exit deletes every helper it holds, children before parents. Nothing
// in this program inserts into it.
using eGeomHelperSet = cSet<cPtr<eGeomHelper>, cRedBlackTreeAllocator, cPtr<eGeomHelper>, cRedBlackTreeCompare>;
extern eGeomHelperSet s_geomHelperBuffer;

// An axis-aligned box: 12 lines joining its corners (wireframe) or 6 shaded
// quads. The empty box (minimum at the largest float) draws nothing.
class eBoxHelper : public eGeomHelper {
public:
    eBoxHelper() = default;
    eBoxHelper(eBoxHelper const&) = default;
    eBoxHelper& operator=(eBoxHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;
    // The two forms DrawHelper chooses between by the wireframe flag.
    void DrawSolid(eCamera const& camera);
    void DrawWireframe(eCamera const& camera);

    mBox m_box{{3.40282347e+38f, 3.40282347e+38f, 3.40282347e+38f},
               {-3.40282347e+38f, -3.40282347e+38f, -3.40282347e+38f}};
};

// A frame: three axis lines of the axis length, drawn through
// DrawImmediate, so nothing appears in this system.
class eOCSHelper : public eGeomHelper {
public:
    eOCSHelper() = default;
    eOCSHelper(eOCSHelper const&) = default;
    eOCSHelper& operator=(eOCSHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    float m_fAxisLength = 0.1f;
};

// One line from start to end.
class eLineHelper : public eGeomHelper {
public:
    eLineHelper() = default;
    eLineHelper(eLineHelper const&) = default;
    eLineHelper& operator=(eLineHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mVec3 m_start{0.0f, 0.0f, 0.0f};
    mVec3 m_end{0.0f, 0.0f, 0.0f};
};

// The hull triangles of a BSP tree (eBspTree::GetHullData), shaded; the tree
// is not owned. This console keeps no hull, so nothing is drawn.
class eBspTreeHelper : public eGeomHelper {
public:
    eBspTreeHelper() = default;
    eBspTreeHelper(eBspTreeHelper const&) = default;
    eBspTreeHelper& operator=(eBspTreeHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    eBspTree const* m_pBspTree = nullptr;
};

// A circle in the frame's x-y plane round its origin: 32 segments of 11.25
// degrees (wireframe) or a filled fan of 32 triangles.
class eCircleHelper : public eGeomHelper {
public:
    eCircleHelper() = default;
    eCircleHelper(eCircleHelper const&) = default;
    eCircleHelper& operator=(eCircleHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;
    // The two forms DrawHelper chooses between by the wireframe flag.
    void DrawSolid(eCamera const& camera);
    void DrawWireframe(eCamera const& camera);

    float m_fRadius = 1.0f;
};

// A capsule between two end points: 256 shaded triangles, the body's 32 and
// each hemispherical cap's 112. A negative radius (the default) draws
// nothing.
class eCapsuleHelper : public eGeomHelper {
public:
    eCapsuleHelper() = default;
    eCapsuleHelper(eCapsuleHelper const&) = default;
    eCapsuleHelper& operator=(eCapsuleHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mVec3 m_a{0.0f, 0.0f, 0.0f};
    mVec3 m_b{0.0f, 0.0f, 0.0f};
    float m_fRadius = -1.0f;
};

// A closed cylinder between two end points: 64 shaded triangles. A negative
// radius (the default) draws nothing.
class eCylinderHelper : public eGeomHelper {
public:
    eCylinderHelper() = default;
    eCylinderHelper(eCylinderHelper const&) = default;
    eCylinderHelper& operator=(eCylinderHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mVec3 m_a{0.0f, 0.0f, 0.0f};
    mVec3 m_b{0.0f, 0.0f, 0.0f};
    float m_fRadius = -1.0f;
};

// A sphere, scaled per axis: 180 shaded triangles. A negative radius (the
// default) draws nothing.
class eSphereHelper : public eGeomHelper {
public:
    eSphereHelper() = default;
    eSphereHelper(eSphereHelper const&) = default;
    eSphereHelper& operator=(eSphereHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mSphere m_sphere{{0.0f, 0.0f, 0.0f}, -1.0f};
    mVec3 m_scale{1.0f, 1.0f, 1.0f};
};

// A view volume in the frame (x right, y forward, z up): 12 lines between
// its corners (wireframe) or its 6 faces as quads.
class eFrustumHelper : public eGeomHelper {
public:
    // 90 by 90 degrees, from 5 to 100 units.
    eFrustumHelper();
    eFrustumHelper(eFrustumHelper const&) = default;
    eFrustumHelper& operator=(eFrustumHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;
    // The two forms DrawHelper chooses between by the wireframe flag.
    void DrawSolid(eCamera const& camera);
    void DrawWireframe(eCamera const& camera);

    mFrustum m_frustum;
};

// A grid in the frame's plane z = 0, centred on its origin: x cells + 1
// lines along y and y cells + 1 lines along x, cell size apart. Line i
// across x (j across y) takes the major colour when (i + start x) (or
// j + start y) is a multiple of a positive period, and, with the axes flag
// set, the line nearest the axis offset (from the centre) takes the axis
// colour. Negative counts draw no lines of their direction.
class eGridHelper : public eGeomHelper {
public:
    eGridHelper() = default;
    eGridHelper(eGridHelper const&) = default;
    eGridHelper& operator=(eGridHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    float m_fCellSize = 0.5f;
    int32_t m_nCellsX = 16;
    int32_t m_nCellsY = 16;
    // All ones for no emphasised lines.
    int32_t m_nMajorPeriod = -1;
    eColor m_majorColor = eColor(0xFFFFFFFF);
    eColor m_axisColor = eColor(0xFFFFFFFF);
    uint8_t m_bDrawAxes = 0;
    // Where the major-line count starts on each axis.
    int32_t m_nStartX = 0;
    int32_t m_nStartY = 0;
    // Kept and cloned; the grid is placed by the helper's frame alone.
    mOCS m_gridFrame = mOCS::Identity();
    float m_fAxisOffsetX = 0.0f;
    float m_fAxisOffsetY = 0.0f;
};

// Shaded triangles of a mesh's vertex and index arrays, neither owned. A
// vertex is m_nVertexStride bytes whose position (three floats) starts
// m_nPositionOffset bytes in; indices at or past the vertex count skip
// their triangle.
class eMeshHelper : public eGeomHelper {
public:
    eMeshHelper() = default;
    eMeshHelper(eMeshHelper const&) = default;
    eMeshHelper& operator=(eMeshHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    // Three 16-bit vertex indices a triangle.
    uint16_t const* m_pIndices = nullptr;
    void const* m_pVertices = nullptr;
    int32_t m_nVertexCount = 0;
    int32_t m_nTriangleCount = 0;
    uint32_t m_nVertexStride = sizeof(mVec3);
    uint32_t m_nPositionOffset = 0;
};

// The triangles of a collision mesh shape, each in the colour of its list's
// surface: the surface set's entry at the list's surface index, the helper's
// colour where the set is missing or the handle names no surface. Neither
// the shape nor the set is owned.
class eMeshShapeHelper : public eGeomHelper {
public:
    eMeshShapeHelper() = default;
    eMeshShapeHelper(eMeshShapeHelper const&) = default;
    eMeshShapeHelper& operator=(eMeshShapeHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    eMeshShape const* m_pMeshShape = nullptr;
    eSurfaceSet const* m_pSurfaces = nullptr;
};

// A navigation mesh, by what the options word asks for:
//   0x02  the triangles filled in the triangle colour, the highlight colour
//         for triangles in the highlight table; 0xFFF00000 is ORed into the
//         colour of a triangle with a linked edge (flag bits 4 to 6) and
//         0xAFF00000 for flag bit 0x80 (linked as a whole);
//   0x08  the edges as lines (linked 0xFFFF0000, boundary in the boundary
//         colour, shared edges once in the interior colour) and, along
//         every boundary edge, ticks of the tick length every tick spacing
//         on its outward normal, in the tick colour;
//   0x04  a box marker on each annotated triangle and
//   0x10  a ray marker from each portal toward the mesh it links to, both
//         through DrawImmediate, so nothing appears in this system.
// Other bits draw nothing. The default options 11 fill and draw edges.
class eNavMeshHelper : public eGeomHelper {
public:
    enum : uint32_t {
        OPTION_TRIANGLES = 0x02,
        OPTION_ANNOTATIONS = 0x04,
        OPTION_EDGES = 0x08,
        OPTION_PORTALS = 0x10,
    };
    enum : int {
        COLOR_TRIANGLE,
        COLOR_HIGHLIGHT,
        COLOR_INTERIOR_EDGE,
        COLOR_TICK,
        COLOR_BOUNDARY_EDGE,
        COLOR_PORTAL_MARKER,
        COLOR_ANNOTATION_MARKER,
        COLOR_SPARE,
        COLOR_COUNT,
    };
    static constexpr uint32_t s_nLinkedColorBits = 0xFFF00000;
    static constexpr uint32_t s_nWholeLinkedColorBits = 0xAFF00000;
    static constexpr uint32_t s_nLinkedEdgeColor = 0xFFFF0000;
    static constexpr int s_nHighlightEntries = 381;
    static constexpr int s_nAnnotationEntries = 127;
    static constexpr int s_nSpareEntries = 381;

    // Two 32-bit words, all ones when unused.
    struct eEntry {
        int32_t m_nTriangle = -1;
        int32_t m_nValue = -1;
    };

    eNavMeshHelper() = default;
    eNavMeshHelper(eNavMeshHelper const&) = default;
    eNavMeshHelper& operator=(eNavMeshHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    cHandleT<eNavMesh> m_navMesh;
    eColor m_colors[COLOR_COUNT] = {eColor(0x1A00CC00), eColor(0x1000AA00), eColor(0x20FFFFFF), eColor(0x2000FF00),
                                    eColor(0xF0CCCCCC), eColor(0xFFFAFA00), eColor(0xA1FAFA00), eColor(0x50FAFA00)};
    // The used entries of the highlight, annotation and spare tables.
    int32_t m_nHighlights = 0;
    int32_t m_nAnnotations = 0;
    int32_t m_nSpare = 0;
    // Highlighted triangles (the value is not read).
    eEntry m_highlights[s_nHighlightEntries];
    // Annotated triangles and their values.
    eEntry m_annotations[s_nAnnotationEntries];
    // Kept and cloned; no drawing reads it.
    eEntry m_spare[s_nSpareEntries];
    uint32_t m_nOptions = 11;
    float m_fTickSpacing = 0.35f;
    float m_fTickLength = 0.1f;
};

// A ray: its segment and an arrow head of four lines 0.1 units long at the
// tip (in the second colour), oriented with mBasis::SetDir.
class eRayHelper : public eGeomHelper {
public:
    eRayHelper() = default;
    eRayHelper(eRayHelper const&) = default;
    eRayHelper& operator=(eRayHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mRay m_ray{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f};
    eColor m_headColor = eColor(0xFFFFFFFF);
};

// A path (not owned): lines joining its points in the point colour and,
// with the frames flag, each point's frame (ePath::GetBasisAt) as three
// axis lines in the frame colour. Boxes of the half-size round the first,
// last and selected points (and every point with the every-point flag) go
// through DrawImmediate, so they do not appear in this system.
class ePathHelper : public eGeomHelper {
public:
    static constexpr int s_nMaxSelected = 1024;

    ePathHelper();
    ePathHelper(ePathHelper const&) = default;
    ePathHelper& operator=(ePathHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    ePath const* m_pPath = nullptr;
    eColor m_pointColor = eColor(0xFF00FF00);
    eColor m_selectedColor = eColor(0xFF00FFFF);
    eColor m_boxColor = eColor(0x40FFFFFF);
    eColor m_firstColor = eColor(0xFF00FF00);
    eColor m_lastColor = eColor(0xFFFF0000);
    eColor m_frameColor = eColor(0xFFFFFF00);
    // Entries of m_selected in use; values outside 0..1024 count as 0 or 1024.
    int32_t m_nSelected = 0;
    // Point indices; those outside the path are skipped.
    int32_t m_selected[s_nMaxSelected];
    float m_fBoxHalfSize = 0.125f;
    float m_fFrameAxisLength = 1.0f;
    uint8_t m_bDrawEveryPoint = 1;
    uint8_t m_bDrawFrames = 1;
};

// One shaded triangle.
class eTriangleHelper : public eGeomHelper {
public:
    eTriangleHelper() = default;
    eTriangleHelper(eTriangleHelper const&) = default;
    eTriangleHelper& operator=(eTriangleHelper const&) = default;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    mTriangle m_triangle{};
};

// Shaded triangles kept in a growable array of its own on the platform
// heap, with a second array of 32-bit values that no drawing reads.
class eTriangleListHelper : public eGeomHelper {
public:
    // Storage, count and capacity on the MEM2 platform heap; elements are
    // trivially copyable.
    template <class T>
    struct eHeapArray {
        T* m_pData = nullptr;
        int32_t m_nCount = 0;
        int32_t m_nCapacity = 0;

        // Room for ceil(n / 4) x 6 elements: the capacity a copy of n gets.
        static int32_t CapacityFor(int32_t n) { return (n + 3) / 4 * 6; }
        // Appends a copy; false, unchanged, when storage cannot be had.
        bool Add(T const& value);
        // Releases the storage; count and capacity 0.
        void Release();
        // Releases this array's storage, then copies the source's elements
        // into storage of its own of CapacityFor(count); empty when none can
        // be had.
        void Assign(eHeapArray const& source);
    };

    eTriangleListHelper() = default;
    // Both arrays assigned (eHeapArray::Assign).
    eTriangleListHelper(eTriangleListHelper const& source);
    eTriangleListHelper& operator=(eTriangleListHelper const& source);
    // Releases both arrays' storage.
    ~eTriangleListHelper() override;
    eGeomHelper* Clone() const override;
    void DrawHelper(eCamera const& camera) override;

    eHeapArray<mTriangle> m_triangles;
    eHeapArray<uint32_t> m_values;
};
