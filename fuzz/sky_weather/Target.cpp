// A sky, a weather system or a weather effect template read from its file
// (the input's last byte chooses which, the rest is the file) in the pool of
// a factory that holds a weather template and its material
// (fuzz/sky_weather/FuzzSkyWeather.h).
//
// What was read is exercised once: a sky is reset and culled; a weather
// system is added to a world, updated and its effects culled; a template
// gets an effect that is reset, updated and culled. Every record queued is
// drawn to the kit's recorder and must belong to the object's own
// geometry. Then the reference walk, a copy that writes the same bytes, and
// an object that read written and read back as the same bytes. Everything
// is deleted: the pool must be as it was.
#include "fuzz/sky_weather/FuzzSkyWeather.h"
#include "fuzz/support/FuzzSupport.h"

#include "math/mFrustum.h"
#include "platform/eDynamicVertChunk.h"
#include "platform/eVideoPlatform.h"
#include "render/eCamera.h"
#include "render/eCameraBins.h"
#include "sdk/gx.h"
#include "world/eSky.h"
#include "world/eSkyGeomTemplate.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherSystem.h"
#include "world/eWorld.h"

#include <memory>
#include <string>

using namespace fuzz_sky_weather;

namespace {

constexpr char const* kInputPath = "Skies/fuzz.bin";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz sky weather", 4u << 20, 0);
    static bool const s_bVideo = [] {
        eVideoPlatform::ConfigureVertexFormats();
        FuzzCheck(eDisplayList::Initialize(), "the display lists cannot be made");
        return true;
    }();
    (void)s_bVideo;
    return s_pool;
}

// The geometry a record may name: the sky's instances, the system's
// effects or the one effect of a template.
template <class Owns>
void DrawRecords(eCameraBins const& bins, Owns&& owns)
{
    GXHostSetRasterizing(false);
    GXHostSetRecording(true);
    for (int i = 0; i < bins.GetNumDrawInfos(); ++i) {
        eDrawInfo const& info = bins.GetDrawInfo(i);
        FuzzCheck(owns(info.m_pGeom), "a record of another geometry");
        info.m_pGeom->Draw(info);
    }
    GXHostClearRecord();
    GXHostSetRecording(false);
}

eCamera& Camera()
{
    static eCamera s_camera;
    s_camera.m_cameraToWorld = mOCS::Identity();
    s_camera.m_cameraToWorld.position.Set(-100.0f, 20.0f, 3.0f);
    s_camera.m_smoothedMotion.Set(0.5f, 0.0f, 0.0f);
    return s_camera;
}

unsigned int NextCullId()
{
    static unsigned int s_nCullId = 0;
    return ++s_nCullId;
}

bool InArray(cBaseArray const& array, eGeom const* pGeom)
{
    for (int i = 0; i < array.GetSize(); ++i)
        if (array[i] == pGeom)
            return pGeom != nullptr;
    return false;
}

// The copy writes what the object writes; a read object writes what reads
// back and writes the same.
void CheckCopyAndRoundTrip(cBase& object, cBase& copy, cBase& back, bool bRead, cMemPool& pool)
{
    FuzzBytes const written = FuzzDisc::Written(object);
    FuzzCheck(FuzzDisc::Written(copy) == written, "a copy writes other bytes");
    if (bRead)
        FuzzCheckReadsBack(written, back, &pool);
}

void Walk(cBase& object)
{
    object.VisitReferences(
        0x0200, nullptr, [](cBase*, cBase* pTo, void*) { FuzzCheck(pTo != nullptr, "a null edge"); }, nullptr, 0);
}

void RunSky(cMemPool& pool)
{
    auto* pSky = static_cast<eSky*>(eSky::New(&pool, nullptr));
    bool const bRead = FuzzDisc::Read(kInputPath, *pSky, &pool);
    pSky->Reset(&pool, true);
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    eCamera& camera = Camera();
    pSky->Cull(NextCullId(), camera, camera.m_worldFrustum, pBins.get());
    FuzzCheck(!pBins->IsForcingLayer() && pBins->GetForcedLayer() == 2, "the sky left the queue forcing a layer");
    DrawRecords(*pBins, [&](eGeom const* pGeom) {
        return InArray(pSky->m_layerInstances, pGeom) || InArray(pSky->m_placedInstances, pGeom);
    });
    Walk(*pSky);
    auto* pCopy = static_cast<eSky*>(eSky::New(&pool, nullptr));
    pCopy->AssignCopy(pSky);
    pCopy->SetFlags(pSky->GetFlags());
    auto* pBack = static_cast<eSky*>(eSky::New(&pool, nullptr));
    CheckCopyAndRoundTrip(*pSky, *pCopy, *pBack, bRead, pool);
    delete pBack;
    delete pSky;
    // The copy's instances are its own: they outlive the source.
    pCopy->Cull(NextCullId(), camera, camera.m_worldFrustum, pBins.get());
    delete pCopy;
}

void RunSystem(cMemPool& pool)
{
    auto* pSystem = static_cast<eWeatherSystem*>(eWeatherSystem::New(&pool, nullptr));
    bool const bRead = FuzzDisc::Read(kInputPath, *pSystem, &pool);
    eWorld world;
    pSystem->AddToWorld(&world);
    for (int nStep : {20, 600, 0})
        pSystem->Update(cTimeValue(nStep));
    auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
    eCamera& camera = Camera();
    unsigned int const nCullId = NextCullId();
    for (int i = 0; i < pSystem->m_effects.GetSize(); ++i)
        if (eWeatherEffect const* pEffect = pSystem->m_effects[i])
            pEffect->Cull(nCullId, camera, camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
    DrawRecords(*pBins, [&](eGeom const* pGeom) { return InArray(pSystem->m_effects, pGeom); });
    pSystem->RemoveFromWorld();
    FuzzCheck(world.GetBinRing(eWorld::BIN_WEATHER) == nullptr, "an effect stayed in the weather bin");
    eGeom::CleanNeedsUpdateList();
    Walk(*pSystem);
    auto* pCopy = static_cast<eWeatherSystem*>(eWeatherSystem::New(&pool, nullptr));
    pCopy->AssignCopy(pSystem);
    auto* pBack = static_cast<eWeatherSystem*>(eWeatherSystem::New(&pool, nullptr));
    CheckCopyAndRoundTrip(*pSystem, *pCopy, *pBack, bRead, pool);
    delete pBack;
    delete pCopy;
    delete pSystem;
    FuzzCheck(eWeatherSystem::s_pWeatherSystem == nullptr, "a deleted system is still the live one");
}

void RunTemplate(cMemPool& pool)
{
    auto* pTemplate = static_cast<eWeatherEffectTemplate*>(eWeatherEffectTemplate::New(&pool, nullptr));
    bool const bRead = FuzzDisc::Read(kInputPath, *pTemplate, &pool);
    eGeom* pGeom = nullptr;
    eGeomTemplate::CreateAndResetInstance(&pool, nullptr, pTemplate, &pGeom);
    auto* pEffect = dcast<eWeatherEffect*>(pGeom);
    FuzzCheck(pEffect != nullptr || pGeom == nullptr, "a weather template made another geometry");
    if (pEffect) {
        pEffect->Update(cTimeValue(20), mVec3(0.1f, -0.2f, 0.0f));
        auto pBins = std::make_unique<eCameraBins>(0xFFFF, nullptr);
        eCamera& camera = Camera();
        pEffect->Cull(NextCullId(), camera, camera.m_worldFrustum, pBins.get(), 0, 0, nullptr, 1.0f);
        DrawRecords(*pBins, [&](eGeom const* p) { return p == pEffect; });
        delete pEffect;
    }
    Walk(*pTemplate);
    auto* pCopy = static_cast<eWeatherEffectTemplate*>(eWeatherEffectTemplate::New(&pool, nullptr));
    pCopy->AssignCopy(pTemplate);
    pCopy->SetFlags(pTemplate->GetFlags());
    auto* pBack = static_cast<eWeatherEffectTemplate*>(eWeatherEffectTemplate::New(&pool, nullptr));
    CheckCopyAndRoundTrip(*pTemplate, *pCopy, *pBack, bRead, pool);
    delete pBack;
    delete pCopy;
    delete pTemplate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    cMemPool& pool = Pool();
    uint8_t const nKind = pData[nSize - 1] % NUM_KINDS;
    FuzzDisc::Put(kInputPath, pData, nSize - 1);
    {
        FuzzPoolCheck check(pool);
        Scene scene(pool);
        if (nKind == KIND_SKY)
            RunSky(pool);
        else if (nKind == KIND_SYSTEM)
            RunSystem(pool);
        else
            RunTemplate(pool);
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
