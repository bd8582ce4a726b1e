#pragma once
// What the static model targets share: a scene made anew for every input in
// a pool of its own (a factory with mesh, template, material-set, material
// and surface-set groups; a three-level static mesh with drawing data read
// from a laid-out file; a set of two model materials and one stale slot; a
// template naming them), and the cull-and-draw exercise of a model: every
// level, the fades, the node walk twice under one cull id, every queued
// record drawn on the graphics kit's recorder.
//
// The model material is the targets' own: each target defines its type
// record (Target.cpp) with FUZZ_STATIC_MODEL_MTL_TYPE.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "math/mFrustum.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "models/eStaticModelTemplate.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eMaterialSet.h"
#include "render/eModelMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eSurfaceSet.h"

#include <memory>
#include <vector>

// A model material that sets nothing; it counts its set-ups.
class FuzzStaticModelMtl : public eModelMtl {
    C_TYPE(FuzzStaticModelMtl)

public:
    explicit FuzzStaticModelMtl(cBase* pOwner) : eModelMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eDrawInfo const&, mOCS const&, float, unsigned int, eColor) const override { ++s_nApplied; }

    static inline int s_nApplied = 0;
};

#define FUZZ_STATIC_MODEL_MTL_TYPE C_TYPE_DEFINE(FuzzStaticModelMtl, eModelMtl, .m_nTypeId = 746)

namespace fuzz_static_model {

inline constexpr char const* kMeshPath = "Meshes/fuzz_static.msh";

// The mesh's layout: level 0 a root with three children, level 1 one node,
// level 2 two nodes; eight lists of materials 0, 1, 2 (the stale slot), 0...
inline std::vector<static_mesh_file::Level> Levels()
{
    using static_mesh_file::Node;
    return {
        {0, 4, 0, {Node{0, 0xE000 | 1, -10, 10}, Node{1, 0, -10, -6}, Node{2, 0, -2, 2}, Node{3, 0, 6, 10}}},
        {0, 1, 4, {Node{4, 0, -10, 10}}},
        {0, 3, 5, {Node{5, 0x8000 | 1, -10, 10}, Node{6, 0, -1, 1}}},
    };
}

inline static_mesh_file::Platform Platform()
{
    static_mesh_file::Platform p;
    p.positions = {0, 0, 0, 128, 0, 0, 0, 0, 128, 128, 0, 128};
    p.texCoords = {0, 0, 1024, 0, 0, 1024, 1024, 1024};
    for (uint16_t i = 0; i < 8; ++i)
        p.lists.push_back(
            {static_cast<uint16_t>(0x8000 | (i % 3)), 1,
             static_mesh_file::Strip({{0, 0, static_cast<uint16_t>(i % 4), 0}, {1, 1, 1, 1}, {2, 2, 2, 2}})});
    return p;
}

// The mesh file, written once.
inline void PutMeshFile()
{
    static bool s_bWritten = false;
    if (s_bWritten)
        return;
    FuzzDiscWriting writing;
    cFile file;
    FuzzCheck(file.Create(kMeshPath), "the mesh file cannot be written");
    static_mesh_file::Platform const platform = Platform();
    static_mesh_file::WriteStaticMesh(file, 6, Levels(), &platform);
    file.Close(true);
    s_bWritten = true;
}

struct Scene {
    explicit Scene(cMemPool& pool) : m_pool(pool)
    {
        PutMeshFile();
        m_pFactory = TestFactory::Create(&pool, {15, 31, 40, 17, 60});
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
        m_pMesh = static_cast<eStaticMesh*>(Create(eStaticMesh::Type()));
        FuzzCheck(m_pMesh != nullptr, "the mesh cannot be made");
        {
            cFile file;
            FuzzCheck(file.Open(kMeshPath) && m_pMesh->Read(file, &pool) && m_pMesh->GetVisData(),
                      "the mesh does not read");
            file.Close(false);
        }
        m_pMesh->m_fRadius = 20.0f;
        m_pMesh->m_bInstanceColors = true;
        m_pSet = static_cast<eModelMtlSet*>(Create(eModelMtlSet::Type()));
        FuzzCheck(m_pSet != nullptr, "the material set cannot be made");
        m_pSet->m_materials.SetSize(3, cHandleT<eMaterial>());
        for (int i = 0; i < 2; ++i) {
            auto* pMaterial = static_cast<FuzzStaticModelMtl*>(Create(FuzzStaticModelMtl::Type()));
            FuzzCheck(pMaterial != nullptr, "a material cannot be made");
            m_pSet->m_materials[i] = cHandleT<eMaterial>(pMaterial);
        }
        m_pSurfaces = static_cast<eSurfaceSet*>(Create(eSurfaceSet::Type()));
        FuzzCheck(m_pSurfaces != nullptr, "the surface set cannot be made");
        m_pTemplate = static_cast<eStaticModelTemplate*>(Create(eStaticModelTemplate::Type()));
        FuzzCheck(m_pTemplate != nullptr, "the template cannot be made");
        m_pTemplate->m_mesh = cHandleT<eMesh>(m_pMesh);
        m_pTemplate->m_materialSet = cHandleT<eMaterialSet>(m_pSet);
        m_pTemplate->m_surfaceSet = cHandleT<eSurfaceSet>(m_pSurfaces);
        m_pTemplate->m_fNearFadeDistance = 2.0f;
        m_pTemplate->Reset(&pool, false);
    }
    ~Scene()
    {
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    Scene(Scene const&) = delete;
    Scene& operator=(Scene const&) = delete;

    cObject* Create(cType const* pType)
    {
        return m_pFactory->CreateObject(pType, cGUID(0x46534D00 + m_nNextGuid++, 0x5A5A), false, 0, true);
    }

    cMemPool& m_pool;
    TestFactory* m_pFactory = nullptr;
    eStaticMesh* m_pMesh = nullptr;
    eModelMtlSet* m_pSet = nullptr;
    eSurfaceSet* m_pSurfaces = nullptr;
    eStaticModelTemplate* m_pTemplate = nullptr;
    uint32_t m_nNextGuid = 1;
};

// Culls the model at several distances and clip flags (the node walk twice
// under one id), and draws every record queued on the recorder.
inline void CullAndDraw(eStaticModel const& model)
{
    static unsigned int s_nCullId = 0;
    auto pBins = std::make_unique<eCameraBins>(0x0F, nullptr);
    eCamera camera;
    camera.m_cameraToWorld = mOCS::Identity();
    camera.m_fFOVScale = 1.0f;
    mFrustum narrow;
    narrow.SetOrtho(-1000, 1000, -3, 3, 3, -3);
    mFrustum wide;
    wide.SetOrtho(-1e6f, 1e6f, -1e6f, 1e6f, 1e6f, -1e6f);
    for (float fDistance : {0.0f, 3.0f, 10.0f, 1500.0f, 2500.0f, 3005.0f, 5000.0f}) {
        camera.m_cameraToWorld.position.Set(0, -fDistance, 0);
        ++s_nCullId;
        model.Cull(s_nCullId, camera, wide, pBins.get(), 0x7F, 0, nullptr, 1.0f);
        model.Cull(s_nCullId, camera, narrow, pBins.get(), mFrustum::kClipStart, 0, nullptr, 1.0f);
        model.Cull(s_nCullId, camera, narrow, pBins.get(), mFrustum::kClipStart, 0, nullptr, 1.0f);
    }
    GXHostSetRasterizing(false);
    GXHostSetRecording(false);
    eCameraBins::s_pLastDrawnGeom = nullptr;
    for (int i = 0; i < pBins->GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = pBins->GetDrawInfo(i);
        FuzzCheck(info.m_pGeom == &model, "a record of another geometry");
        model.Draw(info);
        eCameraBins::s_pLastDrawnGeom = &model;
    }
    eCameraBins::s_pLastDrawnGeom = nullptr;
}

} // namespace fuzz_static_model
