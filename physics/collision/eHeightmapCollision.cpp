// The convex shapes against one tile of a heightmap shape: the tile's 32
// triangles, each rejected by its box and its plane side, and the rest run
// the shape's triangle test (or, for shapes without one, the generic test
// against a temporary triangle shape). A tile has no box of its own to
// reject it whole, its planes come from its vertices, and every edge of a
// terrain triangle may produce contacts (flag word 0xFF).
#include "physics/collision/eCollision.h"
#include "physics/collision/eHeightmapShape.h"
#include "physics/collision/eSoupCollision.h"

#include <algorithm>

namespace {

// Every face, edge and corner of a terrain triangle takes part.
constexpr unsigned int kTerrainFlags = 0xFF;

// What every heightmap driver starts from: the shape's frame in the
// heightmap's, its box there, and the tile's vertices and triangle table
// (no triangles when the tile cannot answer, e.g. its template is gone).
struct TilePiece {
    mOCS relative;
    mBox shapeBox;
    mVec3 verts[eHeightmapShape::kTileSamples];
    unsigned short* pIndices = nullptr;
    int nTriangles = 0;

    TilePiece(eShape const& shape, eHeightmapShape const& heightmap, int nTile, mOCS const& shapeFrame,
              mOCS const& heightmapFrame)
        : relative(eSoupRelativeFrame(shapeFrame, heightmapFrame))
    {
        shape.GetAABB(&shapeBox, relative);
        nTriangles = heightmap.GetTriangles(nTile, verts, &pIndices);
    }

    // Triangle t as the tests see it: the plane's normal is the normalised
    // (v1 - v0) x (v2 - v0), its offset the normal along v0. Most triangles
    // of a tile lie beside the shape's box, and the soup loop rejects them
    // by their box before it reads the plane: for those the plane is left
    // zero rather than normalised for nothing.
    auto Triangles() const
    {
        return [this](int t, eSoupTriangle* pTri) {
            for (int k = 0; k < 3; ++k)
                pTri->v[k] = verts[pIndices[3 * t + k]];
            pTri->flags = kTerrainFlags;
            mBox box;
            for (int k = 0; k < 3; ++k) {
                box.min[k] = std::min({pTri->v[0][k], pTri->v[1][k], pTri->v[2][k]});
                box.max[k] = std::max({pTri->v[0][k], pTri->v[1][k], pTri->v[2][k]});
            }
            if (eSoupBoxesApart(box, shapeBox)) {
                pTri->plane.normal.Set(0.0f, 0.0f, 0.0f);
                pTri->plane.dist = 0.0f;
                return;
            }
            mVec3 e1, e2;
            e1.Sub(pTri->v[1], pTri->v[0]);
            e2.Sub(pTri->v[2], pTri->v[0]);
            pTri->plane.normal.Cross(e1, e2);
            pTri->plane.normal.Normalize();
            pTri->plane.dist = pTri->plane.normal.Dot(pTri->v[0]);
        };
    }
};

template <class Test>
bool CollideTile(eShape const& shape, eHeightmapShape const& heightmap, TilePiece const& piece, Test const& test,
                 mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    auto support = [&heightmap](eSoupTriangle const& tri, mVec3 const* pEdges, mVec3 const& normal,
                                eCollisionSupport* pSupport) {
        heightmap.GetLocalSupport(tri.v, pEdges, tri.plane.normal, kTerrainFlags, normal, pSupport);
    };
    return eCollideTriangles(shape, piece.relative, piece.shapeBox, heightmapFrame, piece.nTriangles, piece.Triangles(),
                             test, support, pInfo);
}

bool SphereHeightmapTest(eSphereShape const* pSphere, eHeightmapShape const* pHeightmap, int nTile, mOCS const& frame,
                         mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    TilePiece const piece(*pSphere, *pHeightmap, nTile, frame, heightmapFrame);
    return CollideTile(*pSphere, *pHeightmap, piece, eSoupSphereTest(*pSphere, piece.relative), heightmapFrame, pInfo);
}

bool BoxHeightmapTest(eBoxShape const* pBox, eHeightmapShape const* pHeightmap, int nTile, mOCS const& frame,
                      mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    TilePiece const piece(*pBox, *pHeightmap, nTile, frame, heightmapFrame);
    return CollideTile(*pBox, *pHeightmap, piece, eSoupBoxTest(*pBox, piece.relative), heightmapFrame, pInfo);
}

bool CapsuleHeightmapTest(eCapsuleShape const* pCapsule, eHeightmapShape const* pHeightmap, int nTile,
                          mOCS const& frame, mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    TilePiece const piece(*pCapsule, *pHeightmap, nTile, frame, heightmapFrame);
    return CollideTile(*pCapsule, *pHeightmap, piece, eSoupCapsuleTest(*pCapsule, piece.relative), heightmapFrame,
                       pInfo);
}

// Without a template there is nothing to test: false at once.
bool ShapeHeightmapTest(eShape const* pShape, eHeightmapShape const* pHeightmap, int nTile, mOCS const& frame,
                        mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    TilePiece const piece(*pShape, *pHeightmap, nTile, frame, heightmapFrame);
    return piece.nTriangles > 0 &&
        eCollideTrianglesGeneric(*pShape, piece.relative, piece.shapeBox, heightmapFrame, piece.nTriangles,
                                 piece.Triangles(), pInfo);
}

// Hulls with many features go to the generic test; an empty hull touches
// nothing.
bool ConvexHullHeightmapTest(eConvexHullShape const* pHull, eHeightmapShape const* pHeightmap, int nTile,
                             mOCS const& frame, mOCS const& heightmapFrame, eCollisionContactInfo* pInfo)
{
    if (pHull->IsEmpty())
        return false;
    if (!eSoupHullTest::HasOwnTest(*pHull))
        return ShapeHeightmapTest(pHull, pHeightmap, nTile, frame, heightmapFrame, pInfo);
    TilePiece const piece(*pHull, *pHeightmap, nTile, frame, heightmapFrame);
    return CollideTile(*pHull, *pHeightmap, piece, eSoupHullTest(*pHull, piece.relative), heightmapFrame, pInfo);
}

[[maybe_unused]] bool const s_bRegistered = [] {
    eCollisionPairTests& tests = eCollision::s_pairTests;
    tests.SphereHeightmap = SphereHeightmapTest;
    tests.BoxHeightmap = BoxHeightmapTest;
    tests.CapsuleHeightmap = CapsuleHeightmapTest;
    tests.ConvexHullHeightmap = ConvexHullHeightmapTest;
    tests.ShapeHeightmap = ShapeHeightmapTest;
    return true;
}();

} // namespace
