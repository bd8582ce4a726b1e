// Seeds of the sky and weather target, each a file followed by the kind
// byte: skies written by their own writer (layers and placed and unplaced
// pieces of the scene's template) and laid out with the block writer at
// versions 4 (a second list) and 3 (stored instances); weather systems
// written with the scene's template, a missing one and a change period;
// weather effect templates written with and without streaks, fades and a
// particle count past what one draw shows.
#include "fuzz/sky_weather/FuzzSkyWeather.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cWriteBlock.h"
#include "world/eSky.h"
#include "world/eSkyGeomTemplate.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherSystem.h"

using namespace fuzz_sky_weather;

namespace {

// Builds one scene in a static pool, then has three functions set fields on a sky, a weather
// system and a weather template, turn each into file bytes and add them under a name. The kind
// byte is pushed last because the target takes the input's final byte as the kind and the rest as
// the file; without it, the file's own last byte would be used up as the kind. Systems and
// templates reuse one object for several seeds, so a field set for one seed carries into the next
// and the order of the statements matters.
FuzzBytes WithKind(FuzzBytes bytes, Kind kind)
{
    bytes.push_back(kind);
    return bytes;
}

cDynamicMemPool& SeedPool()
{
    // Made on the first call and shared by later ones; the scene and the sky's pieces are
    // allocated here.
    static cDynamicMemPool s_pool("Fuzz sky weather seeds", 1u << 20, 0);
    return s_pool;
}

void AddSkies(FuzzSeeds& seeds, Scene& scene)
{
    cHandleT<eGeomTemplate> const hTemplate(scene.m_pTemplate);
    cMemPool& pool = SeedPool();
    {
        eSky sky(nullptr);
        sky.m_layerTemplates.SetSize(2, hTemplate);
        for (bool bPlaced : {true, false}) {
            auto* pPiece = new (&pool) eSkyGeomTemplate(&sky);
            pPiece->m_template = hTemplate;
            pPiece->m_bPlaced = bPlaced;
            pPiece->m_position.Set(10.0f, 200.0f, 50.0f);
            pPiece->m_fHeading = 30.0f;
            pPiece->m_fPitch = 12.0f;
            // The placed piece gets scale 0 and the unplaced one 4, so a single file holds both
            // cases.
            pPiece->m_fScale = bPlaced ? 0.0f : 4.0f;
            sky.m_placedTemplates.Add(pPiece);
        }
        seeds.Add("sky_written", WithKind(FuzzSeeds::WriteFile([&](cFile& file) { sky.Write(file); }), KIND_SKY));
    }
    eSky const empty(nullptr);
    cArray<cHandleT<eGeomTemplate>> handles;
    handles.SetSize(2, hTemplate);
    seeds.Add("sky_v4",
              WithKind(FuzzSeeds::WriteFile([&](cFile& file) {
                           cWriteBlock block(file, 4);
                           // The qualified call writes the cObject part alone; a plain Write would
                           // go to the sky's own writer instead of the layout built here by hand.
                           empty.cObject::Write(file);
                           block.Write(2.5f);
                           handles.Write(block);
                           handles.Write(block);
                           block.End();
                       }),
                       KIND_SKY));
    seeds.Add("sky_v3",
              WithKind(FuzzSeeds::WriteFile([&](cFile& file) {
                           cWriteBlock block(file, 3);
                           empty.cObject::Write(file);
                           block.Write(0u);
                           handles.Write(block);
                           eWeatherEffect const instance(nullptr);
                           // The count must match the WriteBase calls after it: 2 stands for one
                           // effect and one null entry.
                           block.Write(2);
                           block.WriteBase(&instance);
                           block.WriteBase(nullptr);
                           block.End();
                       }),
                       KIND_SKY));
}

void AddSystems(FuzzSeeds& seeds, Scene& scene)
{
    eWeatherSystem system(nullptr);
    system.m_effectTemplates.SetSize(2, cHandleT<eGeomTemplate>(scene.m_pTemplate));
    // The first entry still names the scene's template, while this one names nothing.
    system.m_effectTemplates[1] = cHandleT<eGeomTemplate>();
    seeds.Add("system_written", WithKind(FuzzSeeds::WriteFile([&](cFile& file) { system.Write(file); }), KIND_SYSTEM));
    // Both effect entries stay as they were and just the wind fields change. The period has the
    // same number as the 600 step that the target passes to Update.
    system.m_nWindChangePeriod = 600;
    system.m_fWindSpeedVariation = 50.0f;
    system.m_fWindPitch = 80.0f;
    system.m_fWindHeading = 170.0f;
    seeds.Add("system_period", WithKind(FuzzSeeds::WriteFile([&](cFile& file) { system.Write(file); }), KIND_SYSTEM));
}

void AddTemplates(FuzzSeeds& seeds, Scene& scene)
{
    eWeatherEffectTemplate weather(nullptr);
    weather.m_material = cHandleT<eMaterial>(scene.m_pMaterial);
    weather.m_nParticleCount = 60;
    weather.m_fNearDistance = 1.0f;
    weather.m_fNearFade = 4.0f;
    seeds.Add("template_plain",
              WithKind(FuzzSeeds::WriteFile([&](cFile& file) { weather.Write(file); }), KIND_TEMPLATE));
    weather.m_bStreaks = true;
    weather.m_fStreakMin = 0.1f;
    weather.m_fStreakFull = 0.2f;
    seeds.Add("template_streaks",
              WithKind(FuzzSeeds::WriteFile([&](cFile& file) { weather.Write(file); }), KIND_TEMPLATE));
    // The streak values 0.1 and 0.2 stay stored with the flag off, and the near distance and fade
    // also carry over from the first seed.
    weather.m_bStreaks = false;
    weather.m_nParticleCount = 3000;
    weather.m_fBoxSize = 5.0f;
    weather.m_fFarFade = 0.0f;
    seeds.Add("template_crowded",
              WithKind(FuzzSeeds::WriteFile([&](cFile& file) { weather.Write(file); }), KIND_TEMPLATE));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    // The scene must exist before the three calls, which take its template and material, and it
    // lives until the last has written its bytes.
    Scene scene(SeedPool());
    AddSkies(seeds, scene);
    AddSystems(seeds, scene);
    AddTemplates(seeds, scene);
}
