#include "sample/SampleEffects.h"

#include "actions/gcDoPortalActivate.h"
#include "effects/eDynamicLight.h"
#include "effects/eParticleSystemTemplate.h"
#include "entity/controllers/gcEntityGeomConfig.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntityTemplate.h"
#include "game/gcMap.h"
#include "game/gcRegion.h"
#include "game/gcSurface.h"
#include "models/eDynamicModelTemplate.h"
#include "render/eDynamicLightModelMtl.h"
#include "render/eGeomMtl.h"
#include "render/eMaterialSet.h"
#include "render/eParticleSystemMtl.h"
#include "render/eTextureMap.h"
#include "sample/SampleParts.h"
#include "tests/fixtures/DynamicMeshFile.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "world/eSurfaceSet.h"

#include <cmath>
#include <functional>

namespace sample_game {
namespace {

constexpr uint32_t kFirstWord = 0x5A4D0000;
constexpr cGUID kLampMaterial{kFirstWord, 0xE81};
constexpr cGUID kLampLight{kFirstWord, 0xE82};
// The lamp's texture, then its material (0xE84), material set (0xE85),
// mesh (0xE86), skin (0xE87) and model (0xE88), and its entity template.
constexpr cGUID kLampTexture{kFirstWord, 0xE83};
constexpr cGUID kLampTemplate{kFirstWord, 0xE89};
constexpr cGUID kSplashTexture{kFirstWord, 0xEA0};
constexpr cGUID kSplashMaterial{kFirstWord, 0xEA1};
constexpr cGUID kSplashes{kFirstWord, 0xEA2};
// The puddle's texture, then its material (0xEA4), material set (0xEA5),
// mesh (0xEA6), skin (0xEA7) and model (0xEA8), and its entity template.
constexpr cGUID kPuddleTexture{kFirstWord, 0xEA3};
constexpr cGUID kPuddleTemplate{kFirstWord, 0xEA9};
constexpr cGUID kMudTexture{kFirstWord, 0xEB0};
constexpr cGUID kMudMaterial{kFirstWord, 0xEB1};
constexpr cGUID kMudFloor{kFirstWord, 0xEB2};
constexpr cGUID kOpenFloor{kFirstWord, 0xEB3};

// The bin bit of the materials whose static models a dynamic light's pass
// draws again.
constexpr uint8_t kLitByLamps = 0x10;
// The lamp's light: warm white.
constexpr uint32_t kLampColour = 0xFFFFD8A0u;
// The lamp's glass box, on the wall's face.
mVec3 const kLampHalf{0.12f, 0.1f, 0.18f};
// The round marks (splashes, footprints) on textures of this side, clear
// outside the circle.
constexpr uint16_t kMarkSide = 16;
constexpr GXColor kMudColour{70, 45, 25, 255};
constexpr uint32_t kMudTint = 0xD0FFFFFFu;
// A splash: thrown up at 2 m/s (30% either way) within 25 degrees of the
// vertical, living 0.3 s under gravity, 8 cm across, fading from
// translucent white.
constexpr int kSplashLifeTicks = 180;
constexpr float kSplashSpeed = 2.0f;
constexpr float kSplashSpread = 25.0f;
constexpr float kSplashSize = 0.08f;
constexpr uint32_t kSplashStart = 0xC0F0F8FFu;
constexpr uint32_t kSplashEnd = 0x00F0F8FFu;

// The alpha of a round mark: opaque inside the circle of the texture.
uint8_t MarkAlpha(uint32_t x, uint32_t y)
{
    float const fMiddle = (kMarkSide - 1) / 2.0f;
    return std::hypot(static_cast<float>(x) - fMiddle, static_cast<float>(y) - fMiddle) < fMiddle ? 255 : 0;
}

// A standard particle material (GUID material, named pName) on a new round
// mark of the colour given (GUID texture), tinted by nTint; each in a file
// of its own.
eStandardParticleSystemMtl* BuildMarkMaterial(gcMap& map, cMemPool& pool, std::filesystem::path const& folder,
                                              cGUID const& texture, cGUID const& material, char const* pName,
                                              GXColor colour, uint32_t nTint)
{
    auto* pTexture = Create<eTextureMap>(map, texture, nullptr);
    auto* pMaterial = pTexture ? Create<eStandardParticleSystemMtl>(map, material, pName) : nullptr;
    if (!pMaterial ||
        !GiveTexturePixels(
            *pTexture, pool, folder, kMarkSide, kMarkSide, [colour](uint32_t, uint32_t) { return colour; },
            MarkAlpha) ||
        !pTexture->Save())
        return nullptr;
    pMaterial->m_textures[0] = cHandleT<eTexture>(pTexture);
    pMaterial->m_color = eColor(nTint);
    return pMaterial->Save() ? pMaterial : nullptr;
}

// An entity template (GUID entity, named pName) of a one-node model, the
// box of half extents half standing on the root (BuildSkinnedModel's parts
// from model on), with a simple controller, carrying the geometry of
// effect at offset from its root from its first frame.
bool BuildEffectCarrier(gcMap& map, cMemPool& pool, std::filesystem::path const& folder, cGUID const& model,
                        cGUID const& entity, char const* pName, mBox const& box,
                        std::function<GXColor(uint32_t, uint32_t)> const& texel, eGeomTemplate& effect,
                        mVec3 const& offset, float fPitch)
{
    dynamic_mesh_file::Mesh mesh;
    mesh.nSlotCount = 1;
    mesh.fRadius = mVec3(0, 0, 0).Distance(box.max) + mVec3(0, 0, 0).Distance(box.min);
    mesh.nodes = {{-1, "root"}};
    mesh.nBones = 0;
    mesh.lookAts = {};
    mesh.platform = BoxesPlatform({{0, box}});
    eDynamicModelTemplate* pModel = BuildSkinnedModel(map, pool, folder, model, pName, texel, mesh);
    if (!pModel)
        return false;
    pModel->Reset(&pool, false);
    auto* pTemplate = pModel->Save() ? Create<gcEntityTemplate>(map, entity, pName) : nullptr;
    auto* pController = pTemplate
        ? static_cast<gcSimpleControllerTemplate*>(gcSimpleControllerTemplate::New(&pool, pTemplate))
        : nullptr;
    auto* pConfig = pController ? static_cast<gcEntityGeomConfig*>(gcEntityGeomConfig::New(&pool, pTemplate)) : nullptr;
    if (!pConfig)
        return false;
    pTemplate->m_model = cHandleT<eGeomTemplate>(pModel);
    pTemplate->m_nTemplateFlags |= gcEntityTemplate::TEMPLATE_LIGHTING_FOLLOWS;
    pTemplate->m_controllers.Add(pController);
    pConfig->m_geomTemplate = cHandleT<eGeomTemplate>(&effect);
    pConfig->m_node = Named("root");
    for (int i = 0; i < 3; ++i)
        pConfig->m_offset[i] = offset[i];
    pConfig->m_orientation[1] = fPitch;
    pTemplate->m_geomConfigs.Add(pConfig);
    pTemplate->Reset(&pool, false);
    return pTemplate->Save();
}

// The lamp: its light's override material and template, and the lamp's
// entity template carrying the light.
bool AddLamp(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    auto* pMaterial = Create<eDynamicLightModelMtl>(map, kLampMaterial, "LampLight");
    auto* pLight = pMaterial ? Create<eDynamicLightTemplate>(map, kLampLight, "LampLight") : nullptr;
    if (!pLight)
        return false;
    pMaterial->m_color = eColor(kLampColour);
    if (!pMaterial->Save())
        return false;
    pLight->m_materials.SetSize(1, cHandleT<eMaterial>(pMaterial));
    pLight->m_fRadius = kLampRadius;
    if (!pLight->Save())
        return false;
    // A light's pass draws a static model's lists only where their own
    // material takes its queue: the rooms' floors, walls and ceilings do.
    eModelMtlSet* pRoom = RoomMaterials(map);
    if (!pRoom)
        return false;
    for (int i = 0; i < pRoom->m_materials.GetSize(); ++i) {
        auto* pRoomMaterial = dcast<eGeomMtl*>(pRoom->m_materials[i].Get());
        if (!pRoomMaterial)
            return false;
        pRoomMaterial->m_nBinMask |= kLitByLamps;
        if (!pRoomMaterial->Save())
            return false;
    }
    // Yellow glass in a dark frame, its back against the wall (+y is into
    // North).
    auto const glass = [](uint32_t x, uint32_t y) {
        return x < 2 || x > 13 || y < 2 || y > 13 ? GXColor{60, 50, 40, 255} : GXColor{255, 230, 140, 255};
    };
    mBox const box{{-kLampHalf.x, 0.0f, -kLampHalf.z}, {kLampHalf.x, 2 * kLampHalf.y, kLampHalf.z}};
    return BuildEffectCarrier(map, pool, folder, kLampTexture, kLampTemplate, "Lamp", box, glass, *pLight,
                              {0.0f, kLampReach, 0.0f}, 0.0f);
}

// The splashes: their material and particle system template, and the
// puddle's entity template carrying them.
bool AddPuddle(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    eStandardParticleSystemMtl* pMaterial = BuildMarkMaterial(map, pool, folder, kSplashTexture, kSplashMaterial,
                                                              "Splash", GXColor{255, 255, 255, 255}, 0xFFFFFFFFu);
    auto* pSplashes = pMaterial ? Create<eParticleSystemTemplate>(map, kSplashes, "Splashes") : nullptr;
    if (!pSplashes)
        return false;
    pSplashes->m_material = cHandleT<eMaterial>(pMaterial);
    pSplashes->m_nMaxParticles = kSplashesPerSecond * kSplashLifeTicks / 600 + 4;
    pSplashes->m_nEmissionRate = kSplashesPerSecond;
    pSplashes->m_particleLife = kSplashLifeTicks;
    // The emitter is pitched up: its forward axis is the vertical, its
    // box's second extent lies flat along the puddle's length.
    pSplashes->m_emissionBox = mVec3(kPuddleSize.x, 0.0f, kPuddleSize.y);
    pSplashes->m_fHeadingSpread = kSplashSpread;
    pSplashes->m_fPitchSpread = kSplashSpread;
    pSplashes->m_fStartSpeed = kSplashSpeed;
    pSplashes->m_fEndSpeed = kSplashSpeed;
    pSplashes->m_fSpeedTolerance = 30.0f;
    pSplashes->m_fMaxSpeed = 2.0f * kSplashSpeed;
    pSplashes->m_fGravityScale = 1.0f;
    pSplashes->m_fStartSize = kSplashSize;
    pSplashes->m_fEndSize = kSplashSize / 2;
    pSplashes->m_startColor = eColor(kSplashStart);
    pSplashes->m_endColor = eColor(kSplashEnd);
    if (!pSplashes->Save())
        return false;
    // Dark water, rippled.
    auto const water = [](uint32_t x, uint32_t y) {
        return (x + 2 * y) % 7 == 0 ? GXColor{90, 100, 120, 255} : GXColor{40, 50, 70, 255};
    };
    mBox const box{{-kPuddleSize.x / 2, -kPuddleSize.y / 2, 0.0f}, {kPuddleSize.x / 2, kPuddleSize.y / 2, 0.03f}};
    return BuildEffectCarrier(map, pool, folder, kPuddleTexture, kPuddleTemplate, "Puddle", box, water, *pSplashes,
                              {0.0f, 0.0f, 0.04f}, 90.0f);
}

// The footprints' material, South's floor surface that leaves them, and
// its surface set.
eSurfaceSet* AddFootprints(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    eStandardParticleSystemMtl* pMaterial =
        BuildMarkMaterial(map, pool, folder, kMudTexture, kMudMaterial, "Mud", kMudColour, kMudTint);
    auto* pSurface = pMaterial ? Create<gcSurface>(map, kMudFloor, "MudFloor") : nullptr;
    auto* pSurfaces = pSurface ? Create<eSurfaceSet>(map, kOpenFloor, "OpenFloor") : nullptr;
    auto* pSpawn = pSurfaces ? new (&pool) gcDoDecalSpawn(&pSurface->m_onTouched) : nullptr;
    if (!pSpawn)
        return nullptr;
    pSpawn->m_fSize = kFootprintSize;
    pSpawn->m_material = cHandleT<eMaterial>(pMaterial);
    AppendStatement(pSurface->m_onTouched.GetActions(), pSpawn);
    if (!pSurface->Save())
        return nullptr;
    pSurfaces->m_surfaces.SetSize(1, cHandleT<eSurface>(pSurface));
    return pSurfaces->Save() ? pSurfaces : nullptr;
}

} // namespace

eSurfaceSet* AddEffectsToMap(gcMap& map, cMemPool& pool, std::filesystem::path const& folder)
{
    return AddLamp(map, pool, folder) && AddPuddle(map, pool, folder) ? AddFootprints(map, pool, folder) : nullptr;
}

bool AddEffectsToRegion(gcRegion& region, gcMap& map, cMemPool& pool, bool bSouth)
{
    auto* pTemplate = static_cast<gcEntityTemplate*>(
        map.FindObject(gcEntityTemplate::Type(), bSouth ? kPuddleTemplate : kLampTemplate, false));
    return pTemplate &&
        PlaceEntity(region, pool, bSouth ? kPuddleEntity : kLampEntity, bSouth ? "Puddle" : "Lamp", pTemplate,
                    bSouth ? kPuddlePosition : kLampPosition);
}

} // namespace sample_game
