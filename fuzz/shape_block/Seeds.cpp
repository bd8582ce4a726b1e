// Seeds of the shape target: holders' blocks of shapes written by their own
// Write: spheres, boxes and triangles with names, surfaces, nodes and turned
// local frames, a zero-sized box, and a holder mixing the three with an
// empty member.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "physics/collision/eBoxShape.h"
#include "physics/collision/eSphereShape.h"
#include "physics/collision/eTriangleShape.h"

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
}
