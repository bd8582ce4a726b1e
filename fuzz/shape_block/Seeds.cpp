// Seeds of the shape target: holders' blocks of shapes written by their own
// Write: spheres, boxes, triangles, capsules, cylinders and convex hulls
// with names, surfaces, nodes and turned local frames, a zero-sized box and
// capsule, a cube hull and the cylinder's prism, and holders mixing them
// with an empty member, and mesh shapes: a floor of three triangle lists
// under one leaf, and the same floor under a root with two leaf children;
// multi-spheres of two, three and four spheres, alone and mixed.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eCompoundShape.h"
#include "physics/collision/eCapsuleShape.h"
#include "physics/collision/eConvexHullShape.h"
#include "physics/collision/eCylinderShape.h"
#include "physics/collision/eMeshShape.h"
#include "physics/collision/eMultiSphereShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/collision/eTriangleShape.h"
#include "tests/physics/collision/CompoundFixtures.h"
#include "tests/physics/collision/MeshFixtures.h"

#include <initializer_list>

namespace {

FuzzBytes Holder(std::initializer_list<cBase const*> members)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        cWriteBlock holder(file, 1);
        for (cBase const* pMember : members)
            holder.WriteBase(pMember);
    });
}

void Place(eShape& shape, char const* pName, int surface, int node)
{
    shape.m_name.Set("%s", pName);
    shape.m_nSurfaceIndex = surface;
    shape.m_nNodeIndex = node;
    shape.m_localFrame = mOCS::Identity();
    shape.m_localFrame.right = mVec3(0, 1, 0);
    shape.m_localFrame.forward = mVec3(-1, 0, 0);
    shape.m_localFrame.position = mVec3(0.5f, -1.0f, 2.0f);
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    eSphereShape sphere(nullptr);
    Place(sphere, "Ball", 2, 1);
    sphere.SetRadius(0.75f);
    eBoxShape box(nullptr);
    Place(box, "Crate", 0, 3);
    box.SetHalfExtents(mVec3(1, 2, 3));
    eBoxShape flat(nullptr);
    flat.SetHalfExtents(mVec3(1, 0, 2));
    eTriangleShape tri(nullptr);
    Place(tri, "Facet", 5, 0);

    seeds.Add("sphere", Holder({&sphere}));
    seeds.Add("box", Holder({&box}));
    seeds.Add("flat_box", Holder({&flat}));
    seeds.Add("triangle", Holder({&tri}));
    seeds.Add("mixed", Holder({&box, nullptr, &sphere, &tri}));

    eCapsuleShape capsule(nullptr);
    Place(capsule, "Pill", 1, 2);
    capsule.Set(0.5f, 1.0f);
    eCapsuleShape dot(nullptr);
    dot.Set(0.0f, 0.0f);
    eCylinderShape cylinder(nullptr);
    Place(cylinder, "Drum", 4, 0);
    cylinder.Set(1.0f, 2.0f);
    // A unit cube: faces counter-clockwise seen from outside.
    mVec3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = mVec3((i == 1 || i == 2 || i == 5 || i == 6) ? 0.5f : -0.5f,
                           (i == 2 || i == 3 || i == 6 || i == 7) ? 0.5f : -0.5f, i >= 4 ? 0.5f : -0.5f);
    unsigned char const edges[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    unsigned char const indices[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 2, 3, 7, 6, 3, 0, 4, 7, 1, 2, 6, 5};
    unsigned char const sizes[6] = {4, 4, 4, 4, 4, 4};
    eConvexHullShape cube(nullptr);
    Place(cube, "Block", 3, 1);
    cube.MakeShape(8, 12, 24, 6, corners, edges, indices, sizes);
    eConvexHullShape prism(nullptr);
    prism.MakeCylinder(0.75f, 0.5f);

    seeds.Add("capsule", Holder({&capsule}));
    seeds.Add("point_capsule", Holder({&dot}));
    seeds.Add("cylinder", Holder({&cylinder}));
    seeds.Add("cube_hull", Holder({&cube}));
    seeds.Add("prism_hull", Holder({&prism}));
    seeds.Add("mixed_round", Holder({&cylinder, &capsule, nullptr, &prism}));

    eMultiSphereShape pair(nullptr);
    Place(pair, "Pawn", 2, 0);
    pair.Set(0.5f, 0.0f);
    eMultiSphereShape three(nullptr);
    three.Set(0.5f, 0.5f);
    eMultiSphereShape four(nullptr);
    Place(four, "Walker", 1, 4);
    four.Set(0.4f, 1.5f);
    seeds.Add("multisphere_two", Holder({&pair}));
    seeds.Add("multisphere_three", Holder({&three}));
    seeds.Add("multisphere_four", Holder({&four}));
    seeds.Add("mixed_rows", Holder({&four, &capsule, nullptr, &three}));

    eMeshShape floor(nullptr);
    Place(floor, "Floor", 6, 0);
    BuildMesh(floor, FloorGrid(2, 3, 1.0f), {0x3F, 0x07, 0x00, 0x38}, 4);
    eMeshShape tree(nullptr);
    BuildMesh(tree, FloorGrid(2, 2, 1.0f), {}, 4);
    // Root on box 0 with two leaf children, one on each list.
    tree.m_triLists[0].countAndLast |= 0x80;
    tree.m_nodes.SetSize(3, eMeshShapeNode{0, 0});
    tree.m_nodes[0] = eMeshShapeNode{0xC001, 0};
    tree.m_nodes[1] = eMeshShapeNode{0, 1};
    tree.m_nodes[2] = eMeshShapeNode{1, 2};
    seeds.Add("mesh_floor", Holder({&floor}));
    seeds.Add("mesh_tree", Holder({&tree, &sphere}));

    // Compounds: children of every convex kind placed by turned frames, a
    // compound inside a compound inside a compound, and an empty one.
    eCompoundShape cart(nullptr);
    Place(cart, "Cart", 2, 5);
    AddBox(cart, mOCS::Identity(), mVec3(1, 0.5f, 0.25f));
    eSphereShape* pWheel = AddSphere(cart, mOCS::Identity(), 0.3f);
    Place(*pWheel, "Wheel", 1, 0);
    cart.UpdateBounds();
    eCompoundShape nest(nullptr);
    AddChild<eCompoundShape>(nest, mOCS::Identity(), [&](eCompoundShape& middle) {
        AddChild<eCapsuleShape>(middle, mOCS::Identity(), [](eCapsuleShape& c) { c.Set(0.25f, 0.5f); });
        AddChild<eCompoundShape>(middle, mOCS::Identity(), [&](eCompoundShape& inner) {
            AddChild<eMultiSphereShape>(inner, mOCS::Identity(), [](eMultiSphereShape& m) { m.Set(0.3f, 0.6f); });
            AddChild<eConvexHullShape>(inner, mOCS::Identity(),
                                       [](eConvexHullShape& h) { h.MakeCylinder(0.5f, 0.25f); });
            AddChild<eCylinderShape>(inner, mOCS::Identity(), [](eCylinderShape& c) { c.Set(0.2f, 0.4f); });
        });
        middle.m_children[1]->m_localFrame.position = mVec3(0, 0, 1.5f);
        middle.UpdateBounds();
    });
    nest.m_children[0]->m_localFrame = cart.m_children[1]->m_localFrame;
    nest.m_children[0]->m_localFrame.position = mVec3(0.5f, 0, 0.25f);
    nest.UpdateBounds();
    eCompoundShape hollow(nullptr);
    seeds.Add("compound_cart", Holder({&cart}));
    seeds.Add("compound_nested", Holder({&nest, &box}));
    seeds.Add("compound_empty", Holder({&hollow, &cart, nullptr, &nest}));
}
