// A particle system template read from a data file into a loading pool,
// then an instance read from a second file.
//
// Input: the template's file, then (after a part separator) the instance's.
// Nothing in the template is range-checked, so a template that read is
// Reset, given an instance that is updated for a few steps (emitting,
// moving, dying, under the attractor), the live count checked against the
// array every step, culled and its quads drawn to the kit's recorder; it is
// copied (the copy, empty when the pool refuses its array, is updated once
// with its live count checked), and written and read back to the same
// bytes. The instance file is read into a template-less instance, which
// then updates without effect.
//
// A third part, after another separator, is a decal system's file: read
// into a decal system, which is then given decals of two materials (one of
// which goes away), aged, culled, drawn to the recorder, copied, and
// written and read back; its counts are held to the pool's 500 records.
// Everything is deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cManager.h"
#include "core/cMemPool.h"
#include "effects/eDecalSystem.h"
#include "effects/eParticleSystem.h"
#include "effects/eParticleSystemTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "render/eParticleSystemMtl.h"
#include "sdk/gx.h"

#include <memory>

namespace {

constexpr char const* kTemplatePath = "GeomTemplates/fuzz_particles.gt";
constexpr char const* kInstancePath = "GeomTemplates/fuzz_particles.bin";
constexpr char const* kDecalPath = "GeomTemplates/fuzz_decals.bin";

cDynamicMemPool& GetPool()
{
    static cDynamicMemPool s_pool{"Fuzz particles", 1u << 22, 0};
    static bool const s_bVideo = [] {
        eVideoPlatform::ConfigureVertexFormats();
        FuzzCheck(eDisplayList::Initialize(), "the display lists cannot be made");
        return true;
    }();
    (void)s_bVideo;
    return s_pool;
}

// Culls the system (the file's material does not resolve, so nothing may be
// queued) and writes its quads to the kit's recorder.
void DrawSystem(eParticleSystem const& system, eParticleSystemTemplate const& particleTemplate)
{
    static eCamera s_camera;
    static unsigned int s_nCullId = 0;
    s_camera.m_cameraToWorld = mOCS::Identity();
    s_camera.m_cameraToWorld.position.Set(0.5f, -8.0f, 1.0f);
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    system.Cull(++s_nCullId, s_camera, s_camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    FuzzCheck(pBins->GetNumDrawInfos() <= 1, "more than one record");
    bool const bShared = particleTemplate.m_bSharedSimulation;
    eDrawInfo info{};
    info.m_pCamera = &s_camera;
    info.m_pGeom = &system;
    info.m_fOpacity = 0.75f;
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    eDynamicVertChunk chunk;
    if (system.FillVertChunk(
            &chunk, info, &particleTemplate, bShared ? &particleTemplate.m_sharedParticles : &system.m_particles,
            bShared ? &particleTemplate.m_sharedUpdateInfo : &system.m_updateInfo, eColor(0xFF8040C0u)))
        chunk.Draw();
    GXHostClearRecord();
    GXHostSetRecording(false);
}

void CheckLive(eParticleSystem const& system)
{
    FuzzCheck(system.m_updateInfo.nLiveCount >= 0 && system.m_updateInfo.nLiveCount <= system.m_particles.GetSize(),
              "live particles beyond the array");
}

void Simulate(eParticleSystemTemplate& particleTemplate, cMemPool& pool)
{
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, &particleTemplate, &pGeom);
    FuzzCheck(pGeom != nullptr, "no instance");
    auto* pSystem = static_cast<eParticleSystem*>(pGeom);
    pSystem->SetAttractorPos({1.0f, -2.0f, 0.5f});
    for (int nStep : {1, 10, 0, 7}) {
        pSystem->Update(nStep);
        CheckLive(*pSystem);
        DrawSystem(*pSystem, particleTemplate);
        FuzzCheck(particleTemplate.m_sharedUpdateInfo.nLiveCount <= particleTemplate.m_sharedParticles.GetSize(),
                  "shared particles beyond the array");
    }
    auto* pCopy = static_cast<eParticleSystem*>(eParticleSystem::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "no copy");
    pCopy->AssignCopy(pSystem);
    // The pool may refuse a second array of a large size: the copy then
    // holds none, and counts none live.
    FuzzCheck(pCopy->m_particles.GetSize() == pSystem->m_particles.GetSize() || pCopy->m_particles.GetSize() == 0,
              "a copy of another size");
    CheckLive(*pCopy);
    pCopy->Update(1);
    CheckLive(*pCopy);
    delete pCopy;
    delete pGeom;
}

void CheckDecals(eDecalSystem const& decals)
{
    FuzzCheck(decals.GetLiveCount() >= 0 && decals.GetLiveCount() <= eDecalSystem::kPoolSize,
              "live decals beyond the pool");
    FuzzCheck(decals.GetRingStart() >= 0 && decals.GetRingStart() < eDecalSystem::kPoolSize,
              "ring start beyond the pool");
}

// A decal system read from a file, then run: spawns of a kept and of a
// vanishing material, ageing, a culling pass and the draws of its records.
void RunDecals(cMemPool& pool)
{
    auto* pDecals = static_cast<eDecalSystem*>(eDecalSystem::New(&pool, nullptr));
    FuzzCheck(pDecals != nullptr, "no decal system");
    bool const bRead = FuzzDisc::Read(kDecalPath, *pDecals, &pool);
    pDecals->Reset(&pool, true);
    FuzzCheck(pDecals->GetLiveCount() == 0, "a reset left decals");
    // Registered, so that their handles resolve until they are gone.
    eStandardParticleSystemMtl kept(nullptr);
    kept.SetGUID(cGUID(0x3E1D0000u, 1));
    FuzzCheck(cManager::Add(&kept), "the material cannot be registered");
    kept.m_nBinMask = 0xFF;
    {
        eStandardParticleSystemMtl gone(nullptr);
        gone.SetGUID(cGUID(0x3E1D0000u, 2));
        FuzzCheck(cManager::Add(&gone), "the material cannot be registered");
        for (int i = 0; i < 3; ++i) {
            mOCS frame = mOCS::Identity();
            frame.position.Set(static_cast<float>(i), 0.0f, 2.0f);
            pDecals->SpawnDecal(frame, 1.0f + static_cast<float>(i), i != 1, 0.0f, cHandleT<eMaterial>(&kept));
            pDecals->SpawnDecal(frame, 0.5f, true, 0.0f, cHandleT<eMaterial>(&gone));
        }
    }
    static eCamera s_camera;
    static unsigned int s_nCullId = 0;
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    for (int nStep : {5500, 300, 0, 250}) {
        pDecals->Update(nStep);
        CheckDecals(*pDecals);
        auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
        pDecals->Cull(++s_nCullId, s_camera, s_camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
        FuzzCheck(pBins->GetNumDrawInfos() <= 1, "a record for a dropped list");
        for (int i = 0; i < pBins->GetNumDrawInfos(); ++i)
            pDecals->Draw(pBins->GetDrawInfo(i));
        GXHostClearRecord();
    }
    GXHostSetRecording(false);
    auto* pCopy = static_cast<eDecalSystem*>(eDecalSystem::New(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "no decal copy");
    pCopy->AssignCopy(pDecals);
    delete pDecals;
    pCopy->Update(6000);
    CheckDecals(*pCopy);
    if (bRead) {
        auto* pRead = static_cast<eDecalSystem*>(eDecalSystem::New(&pool, nullptr));
        FuzzCheck(FuzzDisc::ReadBack(*pCopy, *pRead, &pool), "a written decal system does not read");
        delete pRead;
    }
    delete pCopy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cDynamicMemPool& pool = GetPool();
    FuzzParts const parts(pData, nSize, 3);
    FuzzDisc::Put(kTemplatePath, parts.Part(0));
    FuzzDisc::Put(kInstancePath, parts.Part(1));
    FuzzDisc::Put(kDecalPath, parts.Part(2));
    {
        FuzzPoolCheck check(pool);
        auto* pTemplate = static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr));
        FuzzCheck(pTemplate != nullptr, "no template");
        if (FuzzDisc::Read(kTemplatePath, *pTemplate, &pool)) {
            FuzzCheck(!pTemplate->m_bSharedSimulation || pTemplate->m_bLocalSpace, "a shared template not local");
            Simulate(*pTemplate, pool);
            pTemplate->Reset(&pool, false);
            FuzzCheck(pTemplate->m_sharedUpdateInfo.nLiveCount == 0, "a reset left live particles");

            auto* pRead = static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr));
            FuzzCheckReadsBack(FuzzDisc::Written(*pTemplate), *pRead, &pool);
            delete pRead;
        }
        delete pTemplate;

        auto* pSystem = static_cast<eParticleSystem*>(eParticleSystem::New(&pool, nullptr));
        FuzzCheck(pSystem != nullptr, "no instance");
        FuzzDisc::Read(kInstancePath, *pSystem, &pool);
        pSystem->Reset(&pool, true);
        pSystem->Update(10);
        pSystem->SetAttractorPos({3.0f, 0.0f, 0.0f});
        FuzzCheck(pSystem->m_particles.GetSize() == 0 && pSystem->GetRadius() == -1.0f,
                  "a template-less instance changed");
        delete pSystem;

        RunDecals(pool);
    }
    FuzzDisc::Remove(kTemplatePath);
    FuzzDisc::Remove(kDecalPath);
    FuzzDisc::Remove(kInstancePath);
    return 0;
}
