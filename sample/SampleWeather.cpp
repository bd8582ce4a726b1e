#include "sample/SampleWeather.h"

#include "actions/gcDoCameraMode.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcRoomInstance.h"
#include "models/eStaticMesh.h"
#include "models/eStaticModelTemplate.h"
#include "render/eMaterialSet.h"
#include "render/eOnePassModelMtl.h"
#include "render/eTextureMap.h"
#include "render/eWeatherEffectMtl.h"
#include "sample/SampleParts.h"
#include "script/gcTimer.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/NearestNormal.h"
#include "tests/fixtures/StaticMeshFile.h"
#include "world/ePoint.h"
#include "world/eRoomEnvironment.h"
#include "world/eSky.h"
#include "world/eWeatherEffectTemplate.h"
#include "world/eWeatherSystem.h"

#include <array>
#include <cmath>
#include <vector>

namespace sample_game {
namespace {

constexpr uint32_t kFirstWord = 0x5A4D0000;
// The sky's texture, then its material (0xD02) and material set (0xD03).
constexpr cGUID kSkyTexture{kFirstWord, 0xD01};
constexpr cGUID kSkyMesh{kFirstWord, 0xD04};
constexpr cGUID kSkyModel{kFirstWord, 0xD05};
constexpr cGUID kSky{kFirstWord, 0xD06};
constexpr cGUID kRainTexture{kFirstWord, 0xD09};
constexpr cGUID kRainMaterial{kFirstWord, 0xD0A};
constexpr cGUID kRain{kFirstWord, 0xD0B};
constexpr cGUID kOpenRoomMesh{kFirstWord, 0xD0C};
constexpr cGUID kOpenRoomModel{kFirstWord, 0xD0D};
constexpr cGUID kRainView{kFirstWord, 0xD0E};
constexpr cGUID kRainTimer{kFirstWord, 0xD0F};

// The sky's material adds this much ambient: with the lights it saturates,
// so the sky shows its texture's colours whichever way a face turns.
constexpr uint32_t kSkyAmbient = 0x00C0C0C0u;
// The sky's texture coordinates run from its bottom row at the horizon to
// just short of its top row overhead (the texture repeats).
constexpr float kSkyTop = 15.5f / 16.0f;
// The rain: translucent pale blue; each drop's quad 3 cm wide, streaked
// by its fall, drawn from half a metre out, fading in over a metre and out
// over the last 4 m of its box.
constexpr uint32_t kRainColour = 0xA0E0E8FFu;
constexpr float kRainDropSize = 0.03f;
// The map's wind: from the north-east, blowing down at 60 degrees, 1.5 m/s,
// a new target drawn every two seconds.
constexpr float kWindHeading = 45.0f;
constexpr float kWindPitch = -60.0f;
constexpr float kWindSpeed = 1.5f;
constexpr int kWindPeriodTicks = 1200;

// The sky's drawing data: one display list of the box's four sides and
// top about the origin, each a quad facing in, the texture's rows rising
// up the sides from the horizon; the top takes the texture's top row.
static_mesh_file::Platform SkyPlatform()
{
    static_mesh_file::Platform p;
    std::vector<uint8_t> list;
    uint32_t nTriangles = 0;
    float const h = kSkyHalf;
    auto const quad = [&](mVec3 const& corner, mVec3 const& u, mVec3 const& v, float fBottom, float fTop) {
        mVec3 normal;
        normal.Cross(u, v);
        uint16_t const nNormal = NearestNormal(normal);
        std::vector<std::array<uint16_t, 4>> vertices;
        for (int k = 0; k < 4; ++k) {
            float const a = k & 1 ? 1.0f : 0.0f, b = k & 2 ? 1.0f : 0.0f;
            auto const index = static_cast<uint16_t>(p.positions.size() / 3);
            for (int nAxis = 0; nAxis < 3; ++nAxis)
                p.positions.push_back(
                    static_cast<int16_t>(std::lround((corner[nAxis] + a * u[nAxis] + b * v[nAxis]) * kPositionUnits)));
            p.texCoords.push_back(static_cast<int16_t>(std::lround(a * kTexCoordUnits)));
            p.texCoords.push_back(static_cast<int16_t>(std::lround((fBottom + b * (fTop - fBottom)) * kTexCoordUnits)));
            vertices.push_back({index, nNormal, 0, index});
        }
        std::vector<uint8_t> const strip = static_mesh_file::Strip(vertices);
        list.insert(list.end(), strip.begin(), strip.end());
        nTriangles += 2;
    };
    // The sides from a little below the horizon to the top, facing in.
    quad({-h, -h, -h / 4}, {0, 2 * h, 0}, {0, 0, 1.25f * h}, 0.0f, kSkyTop);
    quad({h, h, -h / 4}, {0, -2 * h, 0}, {0, 0, 1.25f * h}, 0.0f, kSkyTop);
    quad({h, -h, -h / 4}, {-2 * h, 0, 0}, {0, 0, 1.25f * h}, 0.0f, kSkyTop);
    quad({-h, h, -h / 4}, {2 * h, 0, 0}, {0, 0, 1.25f * h}, 0.0f, kSkyTop);
    quad({-h, -h, h}, {0, 2 * h, 0}, {2 * h, 0, 0}, kSkyTop, kSkyTop);
    p.lists.push_back({0x8000, nTriangles, list});
    return p;
}

// The sky's layer: its texture, material and set, the box's mesh and the
// static model template, each in a file of its own.
eStaticModelTemplate* BuildSkyModel(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    // Row 0 at the horizon, pale grey; overhead slate blue.
    auto const overcast = [](uint32_t, uint32_t y) {
        auto const mix = [y](int nLow, int nHigh) { return static_cast<uint8_t>(nLow + (nHigh - nLow) * int(y) / 15); };
        return GXColor{mix(205, 90), mix(210, 105), mix(215, 135), 255};
    };
    auto* pSet = Create<eModelMtlSet>(map, {kSkyTexture.m_nFirst, kSkyTexture.m_nSecond + 2}, "Sky");
    if (!pSet ||
        !AddMaterial(map, pool, folder, *pSet, kSkyTexture, {kSkyTexture.m_nFirst, kSkyTexture.m_nSecond + 1}, "Sky",
                     overcast, kSkyAmbient) ||
        !pSet->Save())
        return nullptr;
    auto* pMesh = Create<eStaticMesh>(map, kSkyMesh, nullptr);
    auto* pModel = pMesh ? Create<eStaticModelTemplate>(map, kSkyModel, "SkyBox") : nullptr;
    if (!pModel)
        return nullptr;
    static_mesh_file::Platform const platform = SkyPlatform();
    float const fReach = 1.25f * kSkyHalf;
    if (!WriteObjectFile(*pMesh,
                         [&](cFile& file) {
                             static_mesh_file::WriteStaticMesh(file, 6, {{0, 1, 0, {{0, 0, -fReach, fReach}}}},
                                                               &platform, nullptr, 0, {}, 2.0f * kSkyHalf);
                         }) ||
        !pMesh->Load())
        return nullptr;
    pModel->m_mesh = cHandleT<eMesh>(pMesh);
    pModel->m_materialSet = cHandleT<eMaterialSet>(pSet);
    pModel->Reset(&pool, false);
    return pModel->Save() ? pModel : nullptr;
}

// The rain's material on a white texture, the rain's template, and the
// map's weather system of that one effect.
bool AddRain(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    auto* pTexture = Create<eTextureMap>(map, kRainTexture, nullptr);
    auto* pMaterial = pTexture ? Create<eStandardWeatherEffectMtl>(map, kRainMaterial, "Rain") : nullptr;
    auto* pRain = pMaterial ? Create<eWeatherEffectTemplate>(map, kRain, "Rain") : nullptr;
    if (!pRain ||
        !GiveTexturePixels(*pTexture, pool, folder, 16, 16,
                           [](uint32_t, uint32_t) {
                               return GXColor{255, 255, 255, 255};
                           }) ||
        !pTexture->Save())
        return false;
    pMaterial->m_textures[0] = cHandleT<eTexture>(pTexture);
    pMaterial->m_color = eColor(kRainColour);
    if (!pMaterial->Save())
        return false;
    pRain->m_material = cHandleT<eMaterial>(pMaterial);
    pRain->m_nParticleCount = kRainDrops;
    pRain->m_fBoxSize = kRainBox;
    pRain->m_fFarFade = 4.0f;
    pRain->m_fNearDistance = 0.5f;
    pRain->m_fNearFade = 1.0f;
    pRain->m_fParticleSize = kRainDropSize;
    pRain->m_fFallSpeed = kRainSpeed;
    // A drop's streak is its fall in a frame relative to the camera, times
    // 12: a still camera sees quads 3.6 times as tall as wide.
    pRain->m_bStreaks = true;
    pRain->m_fStreakScale = 12.0f;
    pRain->m_fStreakMin = 0.5f;
    pRain->m_fStreakFull = 2.0f;
    if (!pRain->Save())
        return false;
    eWeatherSystem& weather = *map.m_pWeatherSystem;
    weather.m_effectTemplates.SetSize(1, cHandleT<eGeomTemplate>(pRain));
    weather.m_fWindHeading = kWindHeading;
    weather.m_fWindPitch = kWindPitch;
    weather.m_fWindSpeed = kWindSpeed;
    weather.m_nWindChangePeriod = kWindPeriodTicks;
    weather.Reset(&pool, false);
    return true;
}

} // namespace

eStaticModelTemplate* AddWeatherToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder,
                                      eSurfaceSet& surfaces)
{
    eStaticModelTemplate* pSkyModel = BuildSkyModel(map, pool, folder);
    auto* pSky = pSkyModel ? Create<eSky>(map, kSky, "RainSky") : nullptr;
    auto* pOutdoors = pSky ? Create<eRoomEnvironment>(map, kOutdoors, "Outdoors") : nullptr;
    eModelMtlSet* pRoomMaterials = RoomMaterials(map);
    if (!pOutdoors || !pRoomMaterials || !map.m_pWeatherSystem)
        return nullptr;
    pSky->m_layerTemplates.SetSize(1, cHandleT<eGeomTemplate>(pSkyModel));
    pSky->Reset(&pool, false);
    pOutdoors->m_sky = cHandleT<eSky>(pSky);
    pOutdoors->m_bWeatherShown = true;
    pOutdoors->m_transitionTime = kWeatherBlendTicks;
    auto* pView = Create<ePoint>(map, kRainView, "RainView");
    if (!pView)
        return nullptr;
    pView->m_frame.SetHPR(kRainViewHeading, kRainViewPitch, 0.0f);
    pView->m_frame.position = kRainViewEye;
    if (!pView->Save() || !pSky->Save() || !pOutdoors->Save() || !AddRain(map, pool, folder))
        return nullptr;
    return BuildRoomModel(map, pool, *pRoomMaterials, surfaces, kOpenRoomMesh, kOpenRoomModel, "OpenRoom", false);
}

bool AddWeatherToSouth(gcRegion& south, gcRoomInstance& room, gcMap& map, cMemPool& pool)
{
    auto* pOutdoors = static_cast<eRoomEnvironment*>(map.FindObject(eRoomEnvironment::Type(), kOutdoors, false));
    auto* pView = static_cast<ePoint*>(map.FindObject(ePoint::Type(), kRainView, false));
    auto* pTimer = pOutdoors && pView ? Create<gcTimer>(south, kRainTimer, "RainTimer") : nullptr;
    auto* pLook = pTimer ? new (&pool) gcDoCameraLookFromPoint(&pTimer->m_onCompleted) : nullptr;
    if (!pLook)
        return false;
    room.m_environment = cHandleT<eRoomEnvironment>(pOutdoors);
    pTimer->m_nFlags = gcTimer::FLAG_START_WITH_REGION;
    pTimer->m_duration = kRainViewTicks;
    // The point's own orientation: no entity to look at.
    pLook->m_camera.m_nMode = gcDesiredCamera::ModeMain;
    pLook->m_point.m_handle = cHandleT<ePoint>(pView);
    AppendStatement(pTimer->m_onCompleted.GetActions(), pLook);
    return true;
}

} // namespace sample_game
