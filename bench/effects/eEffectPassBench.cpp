// A dynamic light's pass over 200 geometries inside its cube (a 10 x 20 grid
// of small squares on the floor, each a model that queues itself with the
// first model material among the override materials), timed per draw of
// the light's record: the cube built, light 0 set, the world culled into the
// private queue, sorted and drawn. Its baseline, timed in the same binary,
// is the main view's cull of the same scene: the world culled from a camera
// that sees all 200 into a main queue with each geometry's own material,
// sorted and drawn (the light itself is not in the world's rings, so that
// the main view does not nest its pass). The kit records with rasterising
// off, so both measure the engine's side of the work.
#include "bench/BenchHelpers.h"
#include "bench/BenchVideo.h"

#include "core/cMemPool.h"
#include "effects/eDynamicLight.h"
#include "math/mOCS.h"
#include "models/eDynamicGeom.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eDynamicLightModelMtl.h"
#include "render/eOnePassModelMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kGeoms = 200;

// A small model: queued with the first model material of the overrides, or
// its own without; drawn as one quad through the material.
class BenchPassGeom : public eDynamicGeom {
public:
    static constexpr unsigned int s_nTypeId = 1018;
    C_TYPE(BenchPassGeom)
    explicit BenchPassGeom(cBase* pOwner) : eDynamicGeom(pOwner) { m_nCullMask = 0xFF; }
    void AssignCopy(cBase const*) override {}
    void Update(cTimeValue) override {}
    void Cull(unsigned int nCullId, eCamera const& camera, mFrustum const&, eCameraBins* pBins, unsigned int,
              int nNumOverrides, cHandleT<eMaterial> const* pOverrides, float fOpacity) const override
    {
        if (m_nCullMark == nCullId)
            return;
        m_nCullMark = nCullId;
        eModelMtl const* pMaterial = nullptr;
        if (nNumOverrides > 0 && pOverrides) {
            for (int i = 0; i < nNumOverrides && !pMaterial; ++i)
                pMaterial = dcast<eModelMtl const*>(pOverrides[i].Get());
        } else {
            pMaterial = dcast<eModelMtl const*>(m_material.Get());
        }
        if (pMaterial)
            pBins->AddDrawInfo(pMaterial, nullptr, 0xFF, 0, &camera, this, 0,
                               camera.m_cameraToWorld.position.Distance(m_localToWorld.position), fOpacity, 1.0f);
    }
    void Draw(eDrawInfo const& info) const override
    {
        auto const* pMaterial = dcast<eModelMtl const*>(info.m_pMaterial);
        if (!pMaterial)
            return;
        pMaterial->ApplyDynamic(info, m_localToWorld, 1.0f, eModelMtl::DRAW_LOAD_TRANSFORM, eColor(0xFF000000u));
        eDynamicVertChunk chunk;
        if (!chunk.BeginQuads(1, 0.0f, m_localToWorld.position))
            return;
        chunk.AddVertexRGBA(-0.2f, -0.2f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f);
        chunk.AddVertexRGBA(0.2f, -0.2f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f);
        chunk.AddVertexRGBA(0.2f, 0.2f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
        chunk.AddVertexRGBA(-0.2f, 0.2f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f);
        chunk.End(nullptr);
        chunk.Draw();
    }

    cHandleT<eMaterial> m_material;
};

struct Scene {
    cDynamicMemPool pool{"BenchEffectPass", 2 * 1024 * 1024, 0};
    TestFactory* pFactory = nullptr;
    eWorld world;
    eDynamicLightTemplate* pTemplate = nullptr;
    eDynamicLight* pLight = nullptr;
    std::vector<std::unique_ptr<BenchPassGeom>> geoms;
    eCamera camera;
    std::unique_ptr<eCameraBins> pMain = std::make_unique<eCameraBins>(0x77, nullptr);
    eDrawInfo record{};

    Scene()
    {
        BenchPrepareVideo();
        pFactory = TestFactory::Create(&pool, {17, 31});
        auto* pOwn = static_cast<eOnePassModelMtl*>(
            pFactory->CreateObject(eOnePassModelMtl::Type(), cGUID(0x9A710001u, 1), false, 0, false));
        auto* pLightMtl = static_cast<eDynamicLightModelMtl*>(
            pFactory->CreateObject(eDynamicLightModelMtl::Type(), cGUID(0x9A710002u, 1), false, 0, false));
        pTemplate = static_cast<eDynamicLightTemplate*>(eDynamicLightTemplate::New(&pool, nullptr));
        pTemplate->m_fRadius = 12.0f;
        pTemplate->m_fFadeDistance = 1000.0f;
        pTemplate->m_materials.SetSize(1, cHandleT<eMaterial>(pLightMtl));
        for (int i = 0; i < kGeoms; ++i) {
            auto* pGeom = new (&pool) BenchPassGeom(nullptr);
            geoms.emplace_back(pGeom);
            pGeom->m_material = cHandleT<eMaterial>(pOwn);
            pGeom->m_fRadius = 0.3f;
            Place(pGeom, float(i % 20) - 9.5f, float(i / 20) - 4.5f, 0.0f);
        }
        eGeom* pGeom = nullptr;
        eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate, &pGeom);
        pLight = static_cast<eDynamicLight*>(pGeom);
        Place(pLight, 0.0f, 0.0f, 2.0f);
        // Out of the world's rings, so that the main view's queue holds the
        // 200 geometries alone and does not draw the light's pass inside it;
        // the light still culls its world.
        pLight->SetGeomFlagsOnOff(0, eGeom::FLAG_IN_WORLD);
        mOCS eye = mOCS::Identity();
        eye.position = mVec3(0.0f, -20.0f, 15.0f);
        eye.forward = mVec3(0.0f, 0.8f, -0.6f);
        eye.up = mVec3(0.0f, 0.6f, 0.8f);
        camera.SetCameraToWorld(eye, true);
        eCameraBins bins(0x01, nullptr);
        pLight->Cull(eWorld::GetNextCullId(), camera, camera.m_worldFrustum, &bins, 0, 0, nullptr, 1.0f);
        record = bins.GetDrawInfo(0);
    }
    void Place(eDynamicGeom* pGeom, float x, float y, float z)
    {
        mOCS frame = mOCS::Identity();
        frame.position = mVec3(x, y, z);
        pGeom->m_pWorld = &world;
        pGeom->ApplyLocalToWorld(frame);
        pGeom->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
        eGeom::CleanNeedsUpdateList();
    }
    void BeginFrame() { eDisplayList::s_pCurDisplayList->m_pCursor = eDisplayList::s_pCurDisplayList->m_pStart; }
    // How many records a pass put in its queue, for the counters.
    int MainView()
    {
        BeginFrame();
        pMain = std::make_unique<eCameraBins>(0x77, nullptr);
        world.Cull(camera, camera.m_worldFrustum, camera.m_cameraToWorld.position, pMain.get(), 0, nullptr, 1.0f);
        pMain->Draw(true);
        return pMain->GetNumDrawInfos();
    }
    void LightPass()
    {
        BeginFrame();
        pLight->Draw(record);
    }
};

Scene& TheScene()
{
    static Scene s_scene;
    return s_scene;
}

void BM_LightPass200(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.LightPass();
    state.counters["ratio_to_main_view"] =
        BenchSpeedVsReference([&] { scene.LightPass(); }, [&] { scene.MainView(); }, 20);
}

void BM_MainViewCull200(benchmark::State& state)
{
    Scene& scene = TheScene();
    int nRecords = 0;
    for (auto _ : state)
        nRecords = scene.MainView();
    state.counters["records"] = nRecords;
}

} // namespace

C_TYPE_DEFINE(BenchPassGeom, eDynamicGeom, .m_nTypeId = BenchPassGeom::s_nTypeId);

BENCHMARK(BM_LightPass200)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainViewCull200)->Apply(MinOfRuns)->Unit(benchmark::kMillisecond);
