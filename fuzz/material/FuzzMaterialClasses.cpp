/*
 * Maps material type ids to the functions that exercise them: one that fills a material's fields
 * with chosen values, and one that draws with it. Callers walk the table or look up one row by id,
 * then call its functions on a material of that type. The functions take the base type and
 * downcast with static_cast, which checks nothing, so a row must pair an id only with functions
 * for that class or one of its bases.
 */
#include "fuzz/material/FuzzMaterialClasses.h"

#include "render/eCameraBins.h"
#include "render/eDynamicLightModelMtl.h"
#include "render/eGeomTrailMtl.h"
#include "render/eHeightmapMtl.h"
#include "render/eLightEmitModelMtl.h"
#include "render/eModelMtl.h"
#include "render/eOnePassModelMtl.h"
#include "render/eParticleSystemMtl.h"
#include "render/eProjectedDynamicMtl.h"
#include "render/eProjectedModelMtl.h"
#include "render/eReflectionModelMtl.h"
#include "render/eShadowFillModelMtl.h"
#include "render/eShadowVolumeModelMtl.h"
#include "render/eSilhouetteModelMtl.h"
#include "render/eStandardShaderModelMtl.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexCoordGen.h"
#include "render/eTwoPassModelMtl.h"
#include "render/eWeatherEffectMtl.h"

#include <iterator>

namespace {

// Model drawing: a record through the camera, draws that load the transform
// or not, lit or vertex-lit, at opacities inside and past 0..1.
void ApplyModelMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    auto const& model = static_cast<eModelMtl const&>(material);
    // The rows change opacity, flags and light together instead of covering every combination: 0x4
    // is tried only at opacity 1.0, and no flags at all only at 0.5.
    struct Draw {
        float fOpacity;
        unsigned int nFlags;
        uint32_t nLight;
    } const draws[] = {{1.0f, 0x1 | 0x4, 0xFFFFFFFF}, {0.5f, 0x0, 0xFF000000}, {2.0f, 0x1, 0xFF000000}};
    for (Draw const& draw : draws) {
        // A fresh record for each draw, so nothing one draw leaves in it reaches the next, and
        // fields not set below start from the type's defaults.
        eDrawInfo info{};
        info.m_pMaterial = &material;
        info.m_pGeom = &context.geom;
        info.m_pCamera = &context.camera;
        info.m_fOpacity = draw.fOpacity;
        // Models get their opacity through the record, while the other apply functions here pass
        // theirs, or a scale, as an argument.
        model.ApplyDynamic(info, context.frame, 1.0f / 128.0f, draw.nFlags, eColor(draw.nLight));
    }
}

// Terrain drawing: tiles that load the frame or not, lit or not, at
// opacities inside and past 0..1.
void ApplyHeightmapMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    auto const& heightmap = static_cast<eHeightmapMtl const&>(material);
    // Here the row without flags is the one at opacity 2.0, and 0x4 goes with 0.5, the reverse of
    // the model table's pairing of 0x4 with full opacity.
    struct Draw {
        float fOpacity;
        unsigned int nFlags;
    } const draws[] = {{1.0f, 0x1}, {0.5f, 0x1 | 0x4}, {2.0f, 0x0}};
    for (Draw const& draw : draws)
        heightmap.ApplyDynamic(context.camera, nullptr, context.frame, 1.0f / 128.0f, draw.fOpacity,
                               mVec3(0.0f, 0.0f, 0.0f), 0.0f, 0, nullptr, draw.nFlags);
}

void FillHeightmapMtl(eMaterial& material)
{
    // Three table rows share this fill, so it may touch only fields of the common eHeightmapMtl
    // base; a field of one derived class needs a fill of its own.
    auto& heightmap = static_cast<eHeightmapMtl&>(material);
    heightmap.m_nBlendMode = eMaterial::BLEND_SUBTRACTIVE;
    heightmap.m_nModeFlags = 0x11;
    heightmap.m_nCullMode = 1;
    heightmap.m_color = eColor(0x80FF8040u);
}

// Takes an eModelMtl, so it cannot stand in the table itself. The model fills call it right after
// their cast and set their own fields afterwards, because it overwrites the blend mode, mode
// flags, cull mode and colours.
void FillModelMtl(eModelMtl& material)
{
    material.m_nBlendMode = eMaterial::BLEND_ADDITIVE;
    material.m_nModeFlags = 0x19;
    material.m_nCullMode = 1;
    material.m_color = eColor(0x80FF8040u);
    material.m_ambientColor = eColor(0x00204060u);
}

// Makes the generator in the pool the call finds for its owner, with the material as that owner.
// The result may be null, and the fills store it without a test.
eTexCoordGen* FlipBook(cBase* pOwner)
{
    auto* pGenerator = new (cMemPool::GetPoolFromPtrOrFallback(pOwner)) eTexCoordGen(pOwner);
    if (pGenerator) {
        pGenerator->m_nMode = eTexCoordGen::MODE_FLIP_BOOK;
        pGenerator->m_nColumns = 4;
        pGenerator->m_nRows = 2;
        // Frames count from 0, so the last one is columns times rows less one: 4 * 2 - 1 = 7.
        // Change it together with the grid.
        pGenerator->m_nLastFrame = 7;
    }
    return pGenerator;
}

void FillOnePass(eMaterial& material)
{
    auto& onePass = static_cast<eOnePassModelMtl&>(material);
    FillModelMtl(onePass);
    onePass.m_nTexCoordMode = 1;
    onePass.m_pTexCoordGen = FlipBook(&onePass);
}

void FillTwoPass(eMaterial& material)
{
    auto& twoPass = static_cast<eTwoPassModelMtl&>(material);
    FillModelMtl(twoPass);
    twoPass.m_nTexCoordMode = 3;
    twoPass.m_nLayerBlend = 4;
    // This generator is a member of the material, so unlike the flip book it needs no allocation,
    // only a wave for its rotation.
    twoPass.m_texCoordGen1.m_rotation = mWaveGen{0.0f, 1.0f, 0.0f, 0.5f, mWaveGen::kRampUp};
}

void FillStandardShader(eMaterial& material)
{
    auto& standard = static_cast<eStandardShaderModelMtl&>(material);
    FillModelMtl(standard);
    standard.m_nTexCoordMode = 2;
    standard.m_bShaderFlag = true;
    standard.m_nShaderWord = 0x5EED;
    standard.m_pTexCoordGen = FlipBook(&standard);
}

// Sprites, trails, particles and weather, each with an opacity or scale
// inside and one past 0..1.
void ApplySpriteMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    // The draw goes through the eSpriteMtl base, while FillSprite casts to eStandardSpriteMtl to
    // reach the fields it sets. The trail functions are split the same way.
    for (float fOpacity : {0.5f, 2.0f})
        static_cast<eSpriteMtl const&>(material).ApplyDynamic(context.camera, context.frame, eColor(0x80FF8040u),
                                                              fOpacity);
}

void ApplyTrailMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    for (float fOpacity : {0.5f, 2.0f})
        static_cast<eGeomTrailMtl const&>(material).ApplyDynamic(context.camera, context.frame, 2.0f, fOpacity);
}

void ApplyParticleMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    for (float fOpacity : {0.5f, 2.0f})
        static_cast<eParticleSystemMtl const&>(material).ApplyDynamic(context.camera, context.frame, 2.0f, fOpacity);
}

void ApplyWeatherMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    // Only the scale varies between the two draws; the remaining arguments stay fixed.
    for (float fScale : {0.5f, 2.0f})
        static_cast<eWeatherEffectMtl const&>(material).ApplyDynamic(context.camera, context.frame, fScale, 0.0f, 0.01f,
                                                                     9999.99f, 10000.0f);
}

void FillSprite(eMaterial& material)
{
    auto& sprite = static_cast<eStandardSpriteMtl&>(material);
    sprite.m_nSpriteFlags = 0x01;
    sprite.m_colour = eColor(0x80FF8040u);
    sprite.m_nTexCoordMode = 1;
    sprite.m_pTexCoordGen = FlipBook(&sprite);
}

void FillTrail(eMaterial& material)
{
    auto& trail = static_cast<eStandardGeomTrailMtl&>(material);
    trail.m_nCullMode = 1;
    trail.m_color = eColor(0x80FF8040u);
    trail.m_nTexCoordMode = 1;
    trail.m_pTexCoordGen = FlipBook(&trail);
}

// Projected and dynamic-light override materials, and the light-emit
// one-pass material with its stored emission fields.
void FillProjected(eMaterial& material) { FillModelMtl(static_cast<eProjectedModelMtl&>(material)); }

void FillDynamicLight(eMaterial& material)
{
    auto& light = static_cast<eDynamicLightModelMtl&>(material);
    FillModelMtl(light);
    // Must come after FillModelMtl, which has just set additive blending; in the other order the
    // alpha mode would be lost.
    light.m_nBlendMode = eMaterial::BLEND_ALPHA;
}

void FillLightEmit(eMaterial& material)
{
    // Casts the same object to eOnePassModelMtl, which is valid only while eLightEmitModelMtl
    // derives from it. The material also gets its flip book here.
    FillOnePass(material);
    auto& lightEmit = static_cast<eLightEmitModelMtl&>(material);
    lightEmit.m_fEmissionFactor = 2.5f;
    lightEmit.m_emissionColor = eColor(0x80102030u);
}

void ApplyProjectedDynamicMtl(eMaterial const& material, FuzzDrawContext const& context)
{
    for (float fOpacity : {0.5f, 2.0f})
        static_cast<eProjectedDynamicMtl const&>(material).ApplyDynamic(context.camera, context.frame, 2.0f, fOpacity);
}

void FillProjectedDynamic(eMaterial& material)
{
    // Sets its fields directly instead of through FillModelMtl, and leaves the blend mode as the
    // constructor made it.
    auto& projected = static_cast<eProjectedDynamicMtl&>(material);
    projected.m_nModeFlags = 0x18;
    projected.m_nCullMode = 1;
    projected.m_color = eColor(0x80FF8040u);
}

// Reflection and refraction with coordinate 0 projected, the additive
// layer and an animated generator; shadow volumes drawing back faces into
// the late layer; a silhouette with a short ramp.
void FillScreenTexture(eMaterial& material)
{
    auto& screen = static_cast<eScreenTextureModelMtl&>(material);
    FillModelMtl(screen);
    screen.m_nProjectionMode = 0;
    screen.m_nLayerBlend = 3;
    screen.m_secondColor = eColor(0x80402010u);
    screen.m_texCoordGen.m_rotation = mWaveGen{0.0f, 1.0f, 0.0f, 0.5f, mWaveGen::kRampUp};
    // Two rows share this fill, so the refraction factor is set only when the checked cast finds a
    // refraction material; for another type it gives null and the step is skipped.
    if (auto* pRefraction = dcast<eRefractionModelMtl*>(&screen))
        pRefraction->m_fRefractionFactor = 1.5f;
}

void FillShadowVolume(eMaterial& material)
{
    // Used by the rows for ids 531 and 92, so both must be eShadowVolumeModelMtl or derive from
    // it.
    auto& volume = static_cast<eShadowVolumeModelMtl&>(material);
    FillModelMtl(volume);
    volume.m_bFrontFaces = false;
    volume.m_bEarlyLayer = false;
}

void FillSilhouette(eMaterial& material)
{
    auto& silhouette = static_cast<eSilhouetteModelMtl&>(material);
    FillModelMtl(silhouette);
    // The far distance stays above the near one, giving a ramp 2.0 - 1.0 = 1.0 wide; equal values
    // would leave it no width.
    silhouette.m_fNearDistance = 1.0f;
    silhouette.m_fFarDistance = 2.0f;
}

// A null fill, as for 51, 404 and 298, means the material is drawn without chosen values, so
// callers must test for it before calling. Ids must stay unique, since a lookup stops at the first
// match.
constexpr FuzzMaterialClass kClasses[] = {
    {27, ApplyModelMtl, FillOnePass},
    {73, ApplyModelMtl, FillTwoPass},
    {631, ApplyModelMtl, FillStandardShader},
    {82, ApplyHeightmapMtl, FillHeightmapMtl},
    {9, ApplyHeightmapMtl, FillHeightmapMtl},
    {95, ApplyHeightmapMtl, FillHeightmapMtl},
    {66, ApplySpriteMtl, FillSprite},
    {55, ApplyTrailMtl, FillTrail},
    {51, ApplyParticleMtl, nullptr},
    {404, ApplyWeatherMtl, nullptr},
    {94, ApplyModelMtl, FillProjected},
    {588, ApplyProjectedDynamicMtl, FillProjectedDynamic},
    {96, ApplyModelMtl, FillDynamicLight},
    {83, ApplyModelMtl, FillLightEmit},
    {287, ApplyModelMtl, FillScreenTexture},
    {314, ApplyModelMtl, FillScreenTexture},
    {531, ApplyModelMtl, FillShadowVolume},
    {92, ApplyModelMtl, FillShadowVolume},
    {298, ApplyModelMtl, nullptr},
    {128, ApplyModelMtl, FillSilhouette},
};

} // namespace

// The span views a table with static storage, so it and pointers to its rows stay valid for the
// whole run.
std::span<FuzzMaterialClass const> FuzzMaterialClasses() { return kClasses; }

// Searches the rows in order: 631 gives the third row, while an id not in the table, such as 100,
// gives null. The row belongs to the table and must not be deleted.
FuzzMaterialClass const* FuzzFindMaterialClass(unsigned int nTypeId)
{
    for (FuzzMaterialClass const& row : kClasses)
        if (row.nTypeId == nTypeId)
            return &row;
    return nullptr;
}
