// The convex shapes against one triangle list of a mesh shape: the list is
// rejected by its box, then each triangle by its box and its plane side,
// and the rest run the shape's triangle test (or, for shapes without one,
// the generic test against a temporary triangle shape).
#include "physics/collision/eCollision.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eSoupCollision.h"

namespace {

// What every mesh driver starts from: the shape's frame in the mesh's, its
// box there, and the list, unless the list is missing or its box misses
// the shape's (then the caller's info stays untouched).
struct MeshPiece {
    mOCS relative;
    mBox shapeBox;
    eMeshShapeTriList const* pList = nullptr;

    MeshPiece(eShape const& shape, eMeshShape const& mesh, int nList, mOCS const& shapeFrame, mOCS const& meshFrame)
        : relative(eSoupRelativeFrame(shapeFrame, meshFrame))
    {
        shape.GetAABB(&shapeBox, relative);
        eMeshShapeTriList const* pCandidate = mesh.GetTriList(nList);
        if (pCandidate && !eSoupBoxesApart(mesh.m_boxes[pCandidate->box], shapeBox))
            pList = pCandidate;
    }
};

// Triangle t of the list as the tests see it.
auto ListTriangles(eMeshShape const& mesh, eMeshShapeTriList const& list)
{
    return [&mesh, &list](int t, eSoupTriangle* pTri) {
        eMeshShapeTriangle const& tri = mesh.m_triangles[list.firstTriangle + t];
        for (int k = 0; k < 3; ++k)
            pTri->v[k] = mesh.m_vertices[tri.vertex[k]];
        pTri->plane = mesh.m_planes[tri.plane];
        pTri->flags = tri.flags;
    };
}

template <class Test>
bool CollideList(eShape const& shape, eMeshShape const& mesh, MeshPiece const& piece, Test const& test,
                 mOCS const& meshFrame, eCollisionContactInfo* pInfo)
{
    auto support = [&mesh](eSoupTriangle const& tri, mVec3 const* pEdges, mVec3 const& normal,
                           eCollisionSupport* pSupport) {
        mesh.GetLocalSupport(tri.v, pEdges, tri.plane.normal, tri.flags, normal, pSupport);
    };
    return eCollideTriangles(shape, piece.relative, piece.shapeBox, meshFrame, piece.pList->GetCount(),
                             ListTriangles(mesh, *piece.pList), test, support, pInfo);
}

// The driver of a shape with a triangle test of its own (Test: its
// eSoup...Test).
template <class Shape, class Test>
bool OwnTestMesh(Shape const* pShape, eMeshShape const* pMesh, int nList, mOCS const& frame, mOCS const& meshFrame,
                 eCollisionContactInfo* pInfo)
{
    MeshPiece const piece(*pShape, *pMesh, nList, frame, meshFrame);
    return piece.pList && CollideList(*pShape, *pMesh, piece, Test(*pShape, piece.relative), meshFrame, pInfo);
}

bool ShapeMeshTest(eShape const* pShape, eMeshShape const* pMesh, int nList, mOCS const& frame, mOCS const& meshFrame,
                   eCollisionContactInfo* pInfo)
{
    MeshPiece const piece(*pShape, *pMesh, nList, frame, meshFrame);
    return piece.pList &&
        eCollideTrianglesGeneric(*pShape, piece.relative, piece.shapeBox, meshFrame, piece.pList->GetCount(),
                                 ListTriangles(*pMesh, *piece.pList), pInfo);
}

// Hulls with many features go to the generic test; an empty hull touches
// nothing.
bool ConvexHullMeshTest(eConvexHullShape const* pHull, eMeshShape const* pMesh, int nList, mOCS const& frame,
                        mOCS const& meshFrame, eCollisionContactInfo* pInfo)
{
    if (pHull->IsEmpty())
        return false;
    if (!eSoupHullTest::HasOwnTest(*pHull))
        return ShapeMeshTest(pHull, pMesh, nList, frame, meshFrame, pInfo);
    return OwnTestMesh<eConvexHullShape, eSoupHullTest>(pHull, pMesh, nList, frame, meshFrame, pInfo);
}

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.SphereMesh = OwnTestMesh<eSphereShape, eSoupSphereTest>;
    tests.BoxMesh = OwnTestMesh<eBoxShape, eSoupBoxTest>;
    tests.CapsuleMesh = OwnTestMesh<eCapsuleShape, eSoupCapsuleTest>;
    tests.ConvexHullMesh = ConvexHullMeshTest;
    tests.ShapeMesh = ShapeMeshTest;
    return true;
}();

} // namespace
