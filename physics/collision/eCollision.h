#pragma once
// The narrow phase's records and its static functions: the feature a shape
// offers against a contact normal (eCollisionSupport), the contacts made
// from two features (eContactResult), the record every pair test fills
// (eCollisionContactInfo), and eCollision, the pair tests with the contact
// generation they end in.
//
// Feature ids name the feature a contact point lies on: bits 15-13 the kind
// (0 point, 1 edge, 2 triangle, 3 face, 4 circle), bits 12-7 a first vertex
// index or face number, bits 6-1 a second vertex index or a running number,
// bit 0 always 0.
#include "math/mOCS.h"
#include "math/mVec3.h"

#include <cstdint>

class eShape;
class eBoxShape;
class eSphereShape;
class eMultiSphereShape;
class eCapsuleShape;
class eCylinderShape;
class eConvexHullShape;
class eCompoundShape;
class eMeshShape;
class eHeightmapShape;
struct mPlane;
struct mTriangle;

// The feature of a shape that lies deepest along a direction, in the space
// of the frame the shape was given.
struct eCollisionSupport {
    enum eKind : int32_t { kPoint = 0, kEdge = 1, kTriangle = 2, kFace = 3, kCircle = 4 };
    static constexpr int kMaxPoints = 64;

    mVec3 points[kMaxPoints];
    // The feature's vertices as indices into points, in order around it.
    int32_t indices[kMaxPoints];
    mVec3 circleAxisU;
    mVec3 circleAxisV;
    mVec3 circleNormal;
    mVec3 circleCentre;
    float circleRadius;
    // Which face, triangle or circle of the shape: the feature's number in
    // contact keys.
    int32_t faceIndex;
    int32_t kind;
    int32_t numIndices;
    int32_t numPoints;
    // Bit k: edge k (indices[k] to the next) may produce contacts; for an
    // edge feature 0 means no contacts at all.
    uint32_t edgeMask;

    // What a caller sets before asking a shape for its feature.
    void Begin()
    {
        kind = kPoint;
        numIndices = 0;
        numPoints = 0;
        faceIndex = 0;
        edgeMask = 0xFFFFFFFFu;
    }
};

// One contact made from two features.
struct eContactResult {
    mVec3 pointA;
    mVec3 pointB;
    uint16_t featureA;
    uint16_t featureB;
    uint16_t partKey;
};

// What every pair test fills: the separating axis when apart, else up to 32
// contacts with normals from the pair's first shape toward its second.
struct eCollisionContactInfo {
    static constexpr int kMaxContacts = 32;

    struct Contact {
        mVec3 normal;
        mVec3 pointA;
        mVec3 pointB;
        float depth;
        uint16_t featureA;
        uint16_t featureB;
        uint16_t partKey;
    };

    mVec3 separatingAxis;
    bool separated;
    int32_t count;
    Contact contacts[kMaxContacts];

    // Turns every held normal round, the points and keys left as they are.
    void NegateNormals();
};

// The pair tests in their fixed order: the pair named after its two shape
// classes in the order box, sphere, multi-sphere, capsule, convex hull,
// compound, mesh, heightmap; then the tests of any shape against the shapes
// made of parts, and the generic convex test. X(name, first class, second
// class) for the two-shape form, XP for the form that also takes the part
// index of its mesh or heightmap shape after the two shapes.
#define E_COLLISION_PAIR_TESTS(X, XP)                                                                                  \
    X(BoxBox, eBoxShape, eBoxShape)                                                                                    \
    X(BoxSphere, eBoxShape, eSphereShape)                                                                              \
    X(BoxMultiSphere, eBoxShape, eMultiSphereShape)                                                                    \
    X(BoxCapsule, eBoxShape, eCapsuleShape)                                                                            \
    X(BoxConvexHull, eBoxShape, eConvexHullShape)                                                                      \
    X(BoxCompound, eBoxShape, eCompoundShape)                                                                          \
    XP(BoxMesh, eBoxShape, eMeshShape)                                                                                 \
    XP(BoxHeightmap, eBoxShape, eHeightmapShape)                                                                       \
    X(SphereSphere, eSphereShape, eSphereShape)                                                                        \
    X(SphereMultiSphere, eSphereShape, eMultiSphereShape)                                                              \
    X(SphereCapsule, eSphereShape, eCapsuleShape)                                                                      \
    X(SphereConvexHull, eSphereShape, eConvexHullShape)                                                                \
    X(SphereCompound, eSphereShape, eCompoundShape)                                                                    \
    XP(SphereMesh, eSphereShape, eMeshShape)                                                                           \
    XP(SphereHeightmap, eSphereShape, eHeightmapShape)                                                                 \
    X(MultiSphereMultiSphere, eMultiSphereShape, eMultiSphereShape)                                                    \
    X(MultiSphereCapsule, eMultiSphereShape, eCapsuleShape)                                                            \
    X(MultiSphereConvexHull, eMultiSphereShape, eConvexHullShape)                                                      \
    X(MultiSphereCompound, eMultiSphereShape, eCompoundShape)                                                          \
    XP(MultiSphereMesh, eMultiSphereShape, eMeshShape)                                                                 \
    XP(MultiSphereHeightmap, eMultiSphereShape, eHeightmapShape)                                                       \
    X(CapsuleCapsule, eCapsuleShape, eCapsuleShape)                                                                    \
    X(CapsuleConvexHull, eCapsuleShape, eConvexHullShape)                                                              \
    X(CapsuleCompound, eCapsuleShape, eCompoundShape)                                                                  \
    XP(CapsuleMesh, eCapsuleShape, eMeshShape)                                                                         \
    XP(CapsuleHeightmap, eCapsuleShape, eHeightmapShape)                                                               \
    X(ConvexHullConvexHull, eConvexHullShape, eConvexHullShape)                                                        \
    X(ConvexHullCompound, eConvexHullShape, eCompoundShape)                                                            \
    XP(ConvexHullMesh, eConvexHullShape, eMeshShape)                                                                   \
    XP(ConvexHullHeightmap, eConvexHullShape, eHeightmapShape)                                                         \
    X(CompoundCompound, eCompoundShape, eCompoundShape)                                                                \
    XP(CompoundMesh, eCompoundShape, eMeshShape)                                                                       \
    XP(CompoundHeightmap, eCompoundShape, eHeightmapShape)                                                             \
    X(ShapeMultiSphere, eShape, eMultiSphereShape)                                                                     \
    X(ShapeCompound, eShape, eCompoundShape)                                                                           \
    XP(ShapeMesh, eShape, eMeshShape)                                                                                  \
    XP(ShapeHeightmap, eShape, eHeightmapShape)                                                                        \
    X(GenericConvexCollide, eShape, eShape)

// The pair tests as one table of pointers, in the order above. An entry is
// null until its test is built; calling a null entry asserts and reports no
// contact.
struct eCollisionPairTests {
#define E_PAIR_SLOT_(Name, A, B) bool (*Name)(A const*, B const*, mOCS const&, mOCS const&, eCollisionContactInfo*);
#define E_PAIR_SLOT_P_(Name, A, B)                                                                                     \
    bool (*Name)(A const*, B const*, int, mOCS const&, mOCS const&, eCollisionContactInfo*);
    E_COLLISION_PAIR_TESTS(E_PAIR_SLOT_, E_PAIR_SLOT_P_)
#undef E_PAIR_SLOT_
#undef E_PAIR_SLOT_P_
};

class eCollision {
public:
    using ContactFunc = int (*)(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);

    // The feature-pair functions by [first kind][second kind]; only the upper
    // triangle is filled.
    static ContactFunc s_contactFunc[5][5];
    // The pair tests (see eCollisionPairTests).
    static eCollisionPairTests s_pairTests;

    // Clears the 25 entries and fills the 15 of the upper triangle; run by a
    // static initialiser of the engine before any collision test.
    static void InitContactFunctions();

    // The contacts of two features, appended to info with the normal and the
    // depth, while it holds fewer than 32. With bLocal the features are in
    // the space of frame, which carries normal and points into the world.
    static void GenerateContacts(eCollisionSupport* pFirst, eCollisionSupport* pSecond, eCollisionContactInfo* pInfo,
                                 mVec3 const& normal, float depth, bool bLocal, mOCS const& frame);

    static int GetPointPointContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetPointEdgeContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetPointTriContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetPointFaceContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetPointCircleContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetEdgeEdgeContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetEdgeTriContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetEdgeFaceContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetEdgeCircleContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetTriTriContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetTriFaceContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetTriCircleContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetFaceFaceContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetFaceCircleContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);
    static int GetCircleCircleContacts(eCollisionSupport const*, eCollisionSupport const*, eContactResult*);

    // Clips the subject's polygon (or edge) against the prism over the
    // clipper's polygon; edges of the clipper outside edgeMask remove points
    // but add no crossings. At most 32 results.
    static int Clip(eCollisionSupport const* pClipper, eCollisionSupport const* pSubject, eContactResult* pResults,
                    unsigned int edgeMask);
    // Contacts of a polygon feature and a circle feature. At most 32 results.
    static int ClipCircle(eCollisionSupport const* pPolygon, eCollisionSupport const* pCircle, eContactResult* pResults,
                          unsigned int edgeMask);
    // Where the line origin + t dir (unit dir) enters and leaves the infinite
    // cylinder of radius around the line through centre along the unit axis.
    // A line parallel to the axis: false when it lies outside the cylinder,
    // else true with entry -inf and exit +inf (it is inside all along).
    static bool IntersectCylinder(mVec3 const& axis, mVec3 const& centre, float radius, mVec3 const& origin,
                                  mVec3 const& dir, float* pEnter, float* pExit);
    // The interval step of a separating-axis test: false with the axis in
    // info when [minA, maxA] and [minB, maxB] are apart; with bKeepBest the
    // axis of least overlap (pointing from A to B) is kept.
    static bool TestSeperationAxis(float minA, float maxA, float minB, float maxB, mVec3 const& axis, float* pBestDepth,
                                   mVec3* pBestAxis, eCollisionContactInfo* pInfo, bool bKeepBest);

    // Whether the two convex shapes overlap, from their point supports alone
    // (GJK on the Minkowski difference a - b, starting along +X). Apart: false
    // with the last search direction in *pClosest (not normalised; every
    // point of a - b lies below it, so it points from a toward b), or zero
    // when no decision came within the iterations. Overlap: true with a
    // tetrahedron of a - b around the origin in pSimplex. pSimplex (room for
    // four points, its size in *pCount) and pClosest may be null. With
    // bDistance the search converges on the closest point of a - b instead.
    static bool GJK(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB, bool bDistance,
                    int maxIterations, mVec3* pSimplex, mVec3* pClosest, int* pCount, int* pIterations);
    // *pOut = a's support point along dir minus b's along -dir, dir
    // normalised first (a zero dir is used as it is).
    static void GJKGetSupport(mVec3 const& dir, eShape const* pA, eShape const* pB, mOCS const& frameA,
                              mOCS const& frameB, mVec3* pOut);
    // The simplex cases of GJK: the triangle [c, b, a] and the tetrahedron
    // (newest point last) cut down to the feature nearest the origin, with
    // the new search direction. The tetrahedron case is true when it
    // encloses the origin (a flat one whose faces all face away counts).
    static void UpdateSimplexTri(mVec3* pSimplex, int* pCount, mVec3* pDir);
    static bool UpdateSimplexTetra(mVec3* pSimplex, int* pCount, mVec3* pDir);
    // One face (a, first, second) of the tetrahedron through its newest
    // point a: true when the origin is in front of it; then, when the
    // face's nearest point beats *pBestDistSq, it becomes the best and the
    // simplex, count and direction are set to the face.
    static bool UpdateClosestTri(mVec3 const& a, mVec3 const& first, mVec3 const& second, float* pBestDistSq,
                                 mVec3* pSimplex, int* pCount, mVec3* pDir);
    // The distance mode's step: the closest point of the simplex's count
    // points to the origin, against the new point simplex[count]; true when
    // the new point brings it no closer.
    static bool UpdateDistance(float* pBestDistSq, int count, mVec3 const* pSimplex, mVec3* pClosest);

    // The penetration of two overlapping convex shapes from GJK's final
    // tetrahedron (expanding polytope): the unit normal from a toward b and
    // the depth. Up to maxTriangles faces of the final polytope go to
    // pTriangles when it is not null. Not re-entrant: one polytope serves
    // every call.
    static void EPA(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB, mVec3 const* pSimplex,
                    mVec3* pNormal, float* pDepth, int maxIterations, int maxTriangles, mTriangle* pTriangles,
                    int* pIterations);

    // True when the two shapes are apart and GJK found a direction that
    // separates them: *pAxis (not normalised) points from a toward b. On
    // overlap or no decision *pAxis is left alone.
    static bool GetSeperationAxis(eShape const* pA, eShape const* pB, mOCS const& frameA, mOCS const& frameB,
                                  mVec3* pAxis);

    // The separating-axis tests of a shape against one triangle in the
    // triangle's (the soup's) frame, the shape placed there by relative.
    // The triangle is its three vertices and its plane; each test first
    // writes the unit edge directions (edge i = vertex i - vertex i+1) to
    // pEdges. The shape is the first interval and the triangle the second,
    // so the kept normal points from the shape toward the triangle; depth
    // and normal are updated as the pair tests do, and a gap leaves its axis
    // in info with the separated flag. True when no axis separates them.
    // Sphere: the plane normal, vertex - centre per vertex, the
    // perpendicular from each edge toward the centre.
    static bool SphereTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eSphereShape const& sphere,
                               mOCS const& relative, float* pDepth, mVec3* pNormal, eCollisionContactInfo* pInfo);
    // Box: the plane normal, the box's rows (its intervals given: pMin[k],
    // pMax[k] along row k), row k x edge i per edge, rows inside.
    static bool BoxTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eBoxShape const& box,
                            mOCS const& relative, float const* pMin, float const* pMax, float* pDepth, mVec3* pNormal,
                            eCollisionContactInfo* pInfo);
    // Capsule (its two end points given, first at +half length): the plane
    // normal, vertex - end point per vertex and end, the perpendicular from
    // each edge toward each end, the capsule axis x each edge, and last the
    // perpendicular from the segment toward each vertex.
    static bool CapsuleTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane, eCapsuleShape const& capsule,
                                mOCS const& relative, mVec3 const* pEnds, float* pDepth, mVec3* pNormal,
                                eCollisionContactInfo* pInfo);
    // Hull (its face-normal and edge directions given in the soup's frame):
    // the plane normal, each face direction, edge i x hull edge k per edge.
    static bool ConvexHullTriangle(mVec3 const* pVerts, mVec3* pEdges, mPlane const& plane,
                                   eConvexHullShape const& hull, mOCS const& relative, int nFaces, int nEdges,
                                   mVec3 const* pFaceDirs, mVec3 const* pEdgeDirs, float* pDepth, mVec3* pNormal,
                                   eCollisionContactInfo* pInfo);

    // The pair tests, called through s_pairTests.
#define E_PAIR_DECL_(Name, A, B)                                                                                       \
    static bool Name(A const* pA, B const* pB, mOCS const& frameA, mOCS const& frameB, eCollisionContactInfo* pInfo);
#define E_PAIR_DECL_P_(Name, A, B)                                                                                     \
    static bool Name(A const* pA, B const* pB, int nPart, mOCS const& frameA, mOCS const& frameB,                      \
                     eCollisionContactInfo* pInfo);
    E_COLLISION_PAIR_TESTS(E_PAIR_DECL_, E_PAIR_DECL_P_)
#undef E_PAIR_DECL_
#undef E_PAIR_DECL_P_
};

// A feature id from its kind and its two indices.
constexpr uint16_t eFeatureId(int kind, int first = 0, int second = 0)
{
    return static_cast<uint16_t>(((kind & 7) << 13) | ((first & 63) << 7) | ((second & 63) << 1));
}
