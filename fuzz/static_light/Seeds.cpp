// Seeds of the static light target, written by the lights' own writers:
// every kind with its defaults and with placed, coloured values (a sun with
// no flare); and, laid out with the block writer, a version 3 base block
// with its extra word and a kind block of a version no reader accepts. The
// last byte of each seed picks the kind its file holds.
#include "fuzz/static_light/FuzzStaticLights.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "world/eWorldBlocks.h"

#include <string>

namespace {

FuzzBytes WithKind(FuzzBytes bytes, uint8_t nKind)
{
    bytes.push_back(nKind);
    return bytes;
}

// A spot light's block around a base block of nBaseVersion (version 3
// holds one more word after the colour).
FuzzBytes LaidSpot(unsigned int nSpotVersion, unsigned int nBaseVersion)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eStaticSpotLight const object(nullptr);
        cWriteBlock spot(file, nSpotVersion);
        cWriteBlock base(file, nBaseVersion);
        object.cObject::Write(file);
        base.Write(1.5f);
        base.Write(0xFF8040C0u);
        if (nBaseVersion == 3)
            base.Write(0x12345678u);
        mOCS frame = mOCS::Identity();
        frame.position = mVec3(0, 0, 8);
        eWriteFrame(base, frame);
        base.End();
        spot.Write(30.0f);
        spot.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz static light seeds", 256 * 1024, 0);
    for (uint8_t nKind = 0; nKind < kFuzzLightKinds; ++nKind) {
        auto* pLight = static_cast<eStaticLight*>(s_fuzzLightKinds[nKind](&pool, nullptr));
        std::string const name = pLight->GetType() == e3WayLight::Type() ? "3way" : std::to_string(nKind);
        seeds.Add("default_" + name, WithKind(FuzzSeeds::WriteFile([&](cFile& f) { pLight->Write(f); }), nKind));
        pLight->m_fIntensity = 2.0f;
        pLight->m_nColor = 0xFF20C040;
        pLight->m_frame.position = mVec3(4, -3, 10);
        pLight->m_frame.forward = mVec3(0, 0, -1);
        if (auto* pSpot = dcast<eStaticSpotLight*>(pLight))
            pSpot->m_fConeAngle = 60.0f;
        if (auto* pSurface = dcast<eStaticSurfaceLight*>(pLight))
            pSurface->m_fWidth = 3.0f;
        if (auto* pSky = dcast<eStaticSkyLight*>(pLight))
            pSky->m_fSpread = 120.0f;
        if (auto* pSun = dcast<eStaticSunLight*>(pLight)) {
            pSun->m_fHeading = 30.0f;
            pSun->m_fPitch = -45.0f;
        }
        if (auto* p3Way = dcast<e3WayLight*>(pLight)) {
            p3Way->m_nColors[1] = 0xFF0000FF;
            p3Way->m_vectors[2] = mVec3(1, 2, 3);
        }
        seeds.Add("placed_" + name, WithKind(FuzzSeeds::WriteFile([&](cFile& f) { pLight->Write(f); }), nKind));
        delete pLight;
    }
    seeds.Add("spot_base_3", WithKind(LaidSpot(1, 3), 1));
    seeds.Add("spot_2", WithKind(LaidSpot(2, 4), 1));
}
