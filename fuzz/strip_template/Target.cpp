// Ribbon templates read from data files: a geometry curve's, a trail's and
// a wake's, then an instance of each that read updated and drawn for a few
// frames.
//
// Input: the curve template's file, then (after part separators) the
// trail's and the wake's.
//
// Nothing in the templates is range-checked, so each template that read is
// given an instance (CreateAndResetInstance) placed in a small world whose
// floor the rays can hit: the curve with a target across the floor and the
// collision search on, the trail and the wake moving over the floor (at
// rest once, jumping once) with several steps. Every frame the instance is
// culled (the file's material does not resolve, so nothing may be queued)
// and drawn straight with a registered trail material to the kit's
// recorder; live counts are held to their arrays. Each instance is copied,
// reset and updated again, and each template written and read back to the
// same bytes. A template-less instance of each class updates without
// effect. Everything made for the input is deleted: the pool must be as it
// was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemPool.h"
#include "effects/eGeomCurve.h"
#include "effects/eGeomTrail.h"
#include "effects/eGeomWake.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModel.h"
#include "models/eStaticModelTemplate.h"
#include "physics/collision/eMeshShape.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eGeomTrailMtl.h"
#include "sdk/gx.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "tests/physics/collision/MeshFixtures.h"
#include "world/eSurface.h"
#include "world/eSurfaceSet.h"
#include "world/eWorld.h"

#include <functional>
#include <memory>

namespace {

constexpr char const* kCurvePath = "GeomTemplates/fuzz_curve.gt";
constexpr char const* kTrailPath = "GeomTemplates/fuzz_trail.gt";
constexpr char const* kWakePath = "GeomTemplates/fuzz_wake.gt";
constexpr char const* kFloorPath = "Meshes/fuzz_strip_floor.msh";

class FuzzFloorSurface : public eSurface {
public:
    FuzzFloorSurface() : eSurface(nullptr) { m_collisionMask = 0xFFFFFFFFu; }
    void AssignCopy(cBase const*) override {}
};

// What lives for the whole run: the display lists, a trail material to draw
// with, and a world (no rooms) holding a collidable floor at height 0 from
// -20 to 20 on x and y.
struct FuzzStripScene {
    cDynamicMemPool pool{"Fuzz strip scene", 1u << 20, 0};
    eWorld world;
    eStandardGeomTrailMtl material{nullptr};
    FuzzFloorSurface surface;
    eSurfaceSet* pSurfaces = nullptr;
    eStaticMesh* pMesh = nullptr;
    eStaticModelTemplate* pTemplate = nullptr;
    eStaticModel* pFloor = nullptr;
    eCamera camera;

    FuzzStripScene()
    {
        eVideoPlatform::ConfigureVertexFormats();
        FuzzCheck(eDisplayList::Initialize(), "the display lists cannot be made");
        material.SetGUID(cGUID(0x57F00000u, 1));
        surface.SetGUID(cGUID(0x57F00000u, 2));
        FuzzCheck(cManager::Add(&material) && cManager::Add(&surface), "the scene cannot be registered");
        pSurfaces = new (&pool) eSurfaceSet(nullptr);
        pSurfaces->SetGUID(cGUID(0x57F00000u, 3));
        FuzzCheck(cManager::Add(pSurfaces), "the surface set cannot be registered");
        pSurfaces->m_surfaces.SetSize(1, cHandleT<eSurface>(&surface));

        eMeshShape shape(nullptr);
        BuildMesh(shape, Floor(-20.0f, -20.0f, 20.0f, 20.0f, 0.0f));
        FuzzDisc::Write(kFloorPath, [&](cFile& file) {
            static_mesh_file::Platform none;
            none.nPresent = 0;
            static_mesh_file::WriteStaticMesh(file, 6, {}, &none, &shape);
        });
        pMesh = new (&pool) eStaticMesh(nullptr);
        pMesh->SetGUID(cGUID(0x57F00000u, 4));
        FuzzCheck(cManager::Add(pMesh), "the mesh cannot be registered");
        FuzzCheck(FuzzDisc::Read(kFloorPath, *pMesh, &pool), "the floor's mesh does not read");
        FuzzDisc::Remove(kFloorPath);
        pTemplate = new (&pool) eStaticModelTemplate(nullptr);
        pTemplate->SetGUID(cGUID(0x57F00000u, 5));
        FuzzCheck(cManager::Add(pTemplate), "the floor's template cannot be registered");
        pTemplate->m_mesh = cHandleT<eMesh>(pMesh);
        pTemplate->m_surfaceSet = cHandleT<eSurfaceSet>(pSurfaces);
        pFloor = new (&pool) eStaticModel(nullptr);
        pFloor->m_pTemplate = pTemplate;
        pFloor->Reset(&pool, true);
        pFloor->m_fRadius = 30.0f;
        pFloor->ApplyLocalToWorld(mOCS::Identity());
        pFloor->m_pWorld = &world;
        pFloor->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD | eGeom::FLAG_COLLIDE, 0);
        eGeom::CleanNeedsUpdateList();
        camera.m_cameraToWorld = mOCS::Identity();
        camera.m_cameraToWorld.position.Set(0.5f, -8.0f, 1.0f);
    }
};

FuzzStripScene& Scene()
{
    static FuzzStripScene* s_pScene = new FuzzStripScene;
    return *s_pScene;
}

cDynamicMemPool& GetPool()
{
    static cDynamicMemPool s_pool{"Fuzz strips", 1u << 22, 0};
    return s_pool;
}

mOCS At(float x, float y, float z)
{
    mOCS frame = mOCS::Identity();
    frame.position.Set(x, y, z);
    return frame;
}

// One frame of an instance: the cull (nothing may be queued: the file's
// material handle does not resolve) and a draw with the scene's material.
void CullAndDraw(eGeom const& geom)
{
    FuzzStripScene& scene = Scene();
    static unsigned int s_nCullId = 0;
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    geom.Cull(++s_nCullId, scene.camera, scene.camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    FuzzCheck(pBins->GetNumDrawInfos() == 0, "a record for a material that does not resolve");
    eDrawInfo info{};
    info.m_pMaterial = &scene.material;
    info.m_pCamera = &scene.camera;
    info.m_pGeom = &geom;
    info.m_fOpacity = 0.75f;
    geom.Draw(info);
    GXHostClearRecord();
    eDisplayList::Flip();
}

void CheckTrail(eGeomTrail const& trail)
{
    FuzzCheck(trail.m_nLiveCount >= 0 && trail.m_nLiveCount <= trail.m_records.GetSize(),
              "live records beyond the array");
}

void CheckWake(eGeomWake const& wake)
{
    FuzzCheck(wake.m_nCurrentSegment >= -1 && wake.m_nCurrentSegment < wake.m_segments.GetSize(),
              "a current segment beyond the array");
    for (int i = 0; i < wake.m_segments.GetSize(); ++i) {
        eGeomWakeSegment const& segment = wake.m_segments[i];
        FuzzCheck(segment.m_nLiveCount >= 0 && segment.m_nLiveCount <= segment.m_particles.GetSize(),
                  "live particles beyond a segment");
    }
}

// Moves the instance along a path over the floor: smooth steps, a rest, a
// jump and steps of several sizes, one frame each.
template <class T>
void Run(T& geom, std::function<void(T&)> const& check)
{
    struct Step {
        float x, y, z;
        int nTicks;
    } const steps[] = {{0, 0, 0, 10},        {0.2f, 0, 0, 10},   {0.4f, 0, 0.05f, 20}, {0.4f, 0, 0.05f, 10},
                       {0.6f, 0.1f, 0, 0},   {0.8f, 0.2f, 0, 1}, {6.0f, 0.2f, 0, 10},  {6.2f, 0.3f, 2.0f, 10},
                       {6.4f, 0.3f, 0, 600}, {6.6f, 0.4f, 0, 10}};
    for (Step const& s : steps) {
        geom.ApplyLocalToWorld(At(s.x, s.y, s.z));
        geom.Update(cTimeValue(s.nTicks));
        check(geom);
        CullAndDraw(geom);
    }
}

// Places the instance in the scene's world for its run, and out again.
template <class T>
void Exercise(eGeomTemplate const& geomTemplate, cMemPool& pool, std::function<void(T&)> const& setUp,
              std::function<void(T&)> const& check)
{
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &geomTemplate, &pGeom);
    FuzzCheck(pGeom != nullptr, "no instance");
    auto* pInstance = static_cast<T*>(pGeom);
    pInstance->m_pWorld = &Scene().world;
    pInstance->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    setUp(*pInstance);
    check(*pInstance);
    Run(*pInstance, check);

    // A template's sizes may take most of the pool: then there is no room
    // for a copy, which is no finding.
    auto* pCopy = static_cast<T*>(T::New(&pool, nullptr));
    if (!pCopy) {
        delete pInstance;
        eGeom::CleanNeedsUpdateList();
        return;
    }
    pCopy->AssignCopy(pInstance);
    check(*pCopy);
    pCopy->m_pWorld = &Scene().world;
    pCopy->SetGeomFlagsOnOff(eGeom::FLAG_IN_WORLD, 0);
    pCopy->Reset(&pool, true);
    check(*pCopy);
    Run(*pCopy, check);
    delete pCopy;
    delete pInstance;
    eGeom::CleanNeedsUpdateList();
}

// Writes the template and reads it back into a new one: the same bytes.
template <class T>
void RoundTrip(T const& geomTemplate, cMemPool& pool)
{
    auto* pRead = static_cast<T*>(T::New(&pool, nullptr));
    FuzzCheckReadsBack(FuzzDisc::Written(geomTemplate), *pRead, &pool);
    delete pRead;
}

// Reads a template of class T from pPath and, when it read, exercises an
// instance and the round trip.
template <class T, class I>
void ReadAndRun(char const* pPath, cMemPool& pool, std::function<void(I&)> const& setUp,
                std::function<void(I&)> const& check)
{
    auto* pTemplate = static_cast<T*>(T::New(&pool, nullptr));
    FuzzCheck(pTemplate != nullptr, "no template");
    if (FuzzDisc::Read(pPath, *pTemplate, &pool)) {
        Exercise<I>(*pTemplate, pool, setUp, check);
        RoundTrip(*pTemplate, pool);
    }
    delete pTemplate;
    // An instance without a template (made by New) updates and draws
    // nothing.
    auto* pBare = static_cast<I*>(I::New(&pool, nullptr));
    pBare->Reset(&pool, true);
    pBare->Update(cTimeValue(10));
    check(*pBare);
    CullAndDraw(*pBare);
    FuzzCheck(pBare->GetRadius() == -1.0f, "a template-less instance changed");
    delete pBare;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    Scene();
    cDynamicMemPool& pool = GetPool();
    FuzzParts const parts(pData, nSize, 3);
    FuzzDisc::Put(kCurvePath, parts.Part(0));
    FuzzDisc::Put(kTrailPath, parts.Part(1));
    FuzzDisc::Put(kWakePath, parts.Part(2));
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    {
        FuzzPoolCheck check(pool);
        ReadAndRun<eGeomCurveTemplate, eGeomCurve>(
            kCurvePath, pool,
            [](eGeomCurve& curve) {
                curve.m_endFrame = At(3.0f, 1.0f, -0.5f);
                curve.m_bTarget = true;
                curve.m_bCollide = true;
                curve.m_nRaySteps = 2;
                curve.m_nCollisionMask = 0xFFFFFFFFu;
            },
            [](eGeomCurve& curve) { FuzzCheck(!curve.m_bHit || curve.m_bCollide, "a hit without the search"); });
        ReadAndRun<eGeomTrailTemplate, eGeomTrail>(
            kTrailPath, pool, [](eGeomTrail&) {}, [](eGeomTrail& trail) { CheckTrail(trail); });
        ReadAndRun<eGeomWakeTemplate, eGeomWake>(
            kWakePath, pool, [](eGeomWake&) {}, [](eGeomWake& wake) { CheckWake(wake); });
    }
    GXHostClearRecord();
    GXHostSetRecording(false);
    FuzzDisc::Remove(kCurvePath);
    FuzzDisc::Remove(kTrailPath);
    FuzzDisc::Remove(kWakePath);
    return 0;
}
