#pragma once
// The factory of the dynamic model template target and its seeds: a mesh
// group and a skin group, with the mesh and the skins that the seeds'
// reference records name (the target makes them afresh for every input, so
// that those records resolve to loaded objects; any other record becomes a
// placeholder that is not loaded).
#include "core/cGUID.h"
#include "core/cName.h"
#include "models/eDynamicMesh.h"
#include "models/eSkin.h"
#include "tests/fixtures/TestFactory.h"

#include <initializer_list>

inline constexpr unsigned int kFuzzTemplateMeshGroup = 15;
inline constexpr unsigned int kFuzzTemplateSkinGroup = 70;
inline constexpr cGUID kFuzzTemplateMesh{0x4D455348, 0x00000001};
inline constexpr cGUID kFuzzTemplateSkins[2] = {{0x534B494E, 0x00000001}, {0x534B494E, 0x00000002}};

inline TestFactory* FuzzTemplateFactory(cMemPool* pPool)
{
    return TestFactory::Create(pPool, {kFuzzTemplateMeshGroup, kFuzzTemplateSkinGroup});
}

// The mesh: four nodes (two named "hip") and two look-at points.
inline eDynamicMesh* FuzzTemplateMesh(TestFactory* pFactory)
{
    auto* pMesh =
        static_cast<eDynamicMesh*>(pFactory->CreateObject(eDynamicMesh::Type(), kFuzzTemplateMesh, false, 0, true));
    if (!pMesh)
        return nullptr;
    cName name;
    name.Set("body");
    pMesh->SetName(name);
    char const* const nodes[] = {"root", "hip", "knee", "hip"};
    pMesh->m_nodes.SetSize(4, eDynamicMeshNode());
    for (int i = 0; i < 4; ++i) {
        pMesh->m_nodes[i].m_nParent = i - 1;
        pMesh->m_nodes[i].m_name.Set("%s", nodes[i]);
    }
    pMesh->m_lookAts.SetSize(2, eDynamicMeshLookAt());
    pMesh->m_lookAts[0].m_name.Set("head");
    pMesh->m_lookAts[0].m_nNode = 2;
    pMesh->m_lookAts[1].m_name.Set("gun");
    pMesh->m_lookAts[1].m_nNode = 3;
    return pMesh;
}

inline eSkin* FuzzTemplateSkin(TestFactory* pFactory, int i)
{
    auto* pSkin = static_cast<eSkin*>(pFactory->CreateObject(eSkin::Type(), kFuzzTemplateSkins[i], false, 0, true));
    if (pSkin) {
        cName name;
        name.Set("skin%d", i);
        pSkin->SetName(name);
    }
    return pSkin;
}
