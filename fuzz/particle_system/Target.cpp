// A particle system template read from a data file into a loading pool,
// then an instance read from a second file.
//
// Input: the template's file, then (after a part separator) the instance's.
// Nothing in the template is range-checked, so a template that read is
// Reset, given an instance that is updated for a few steps (emitting,
// moving, dying, under the attractor), the live count checked against the
// array every step, culled and its quads drawn to the kit's recorder; it is
// copied, and written and read back to the same
// bytes. The instance file is read into a template-less instance, which
// then updates without effect. Everything is deleted: the pool must be as
// it was.
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "effects/eParticleSystem.h"
#include "effects/eParticleSystemTemplate.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "sdk/gx.h"

#include <memory>

namespace {

constexpr char const* kTemplatePath = "GeomTemplates/fuzz_particles.gt";
constexpr char const* kInstancePath = "GeomTemplates/fuzz_particles.bin";
constexpr char const* kWrittenPath = "GeomTemplates/fuzz_particles_written.gt";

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
    FuzzCheck(pCopy->m_particles.GetSize() == pSystem->m_particles.GetSize(), "a copy of another size");
    delete pCopy;
    delete pGeom;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    cDynamicMemPool& pool = GetPool();
    FuzzParts const parts(pData, nSize, 2);
    FuzzDisc::Put(kTemplatePath, parts.Part(0));
    FuzzDisc::Put(kInstancePath, parts.Part(1));
    {
        FuzzPoolCheck check(pool);
        auto* pTemplate = static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr));
        FuzzCheck(pTemplate != nullptr, "no template");
        if (FuzzDisc::Read(kTemplatePath, *pTemplate, &pool)) {
            FuzzCheck(!pTemplate->m_bSharedSimulation || pTemplate->m_bLocalSpace, "a shared template not local");
            Simulate(*pTemplate, pool);
            pTemplate->Reset(&pool, false);
            FuzzCheck(pTemplate->m_sharedUpdateInfo.nLiveCount == 0, "a reset left live particles");

            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pTemplate->Write(file); });
            auto* pRead = static_cast<eParticleSystemTemplate*>(eParticleSystemTemplate::New(&pool, nullptr));
            FuzzCheck(FuzzDisc::Read(kWrittenPath, *pRead, &pool), "a written template does not read");
            FuzzBytes const written = FuzzDisc::Get(kWrittenPath);
            FuzzDisc::Write(kWrittenPath, [&](cFile& file) { pRead->Write(file); });
            FuzzCheck(FuzzDisc::Get(kWrittenPath) == written, "a template reads back otherwise");
            delete pRead;
            FuzzDisc::Remove(kWrittenPath);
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
    }
    FuzzDisc::Remove(kTemplatePath);
    FuzzDisc::Remove(kInstancePath);
    return 0;
}
