// Seeds of the camera effect target, written by the classes' own writers:
// a default effect; one of four layers (the factory's sprite material in
// layer 3, its model material in layer 9, a cropped sprite layer in layer
// -2, a null slot) that follows the camera's motion; a drawn-layers-only
// effect without quads; an effect whose layer block is of version 3; an
// effect holding an object of another class among its layers; a default
// flare, one of three entries (the factory's sprite, none, a rolling one)
// and one holding an object of another class. Each seed's last byte picks
// an effect (0) or a flare (1).
#include "fuzz/camera_effect/FuzzCameraEffects.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "render/eCameraEffect.h"
#include "render/eLensFlare.h"

namespace {

FuzzBytes WithChoice(FuzzBytes bytes, uint8_t nChoice)
{
    bytes.push_back(nChoice);
    return bytes;
}

FuzzBytes Written(cBase const& object, uint8_t nChoice)
{
    return WithChoice(FuzzSeeds::WriteFile([&](cFile& file) { object.Write(file); }), nChoice);
}

eCameraEffectLayer* AddLayer(eCameraEffect& effect, cMemPool* pPool, eMaterial const* pMaterial, int nDrawLayer)
{
    auto* pLayer = static_cast<eCameraEffectLayer*>(eCameraEffectLayer::New(pPool, &effect));
    pLayer->m_material = cHandleT<eMaterial>(pMaterial);
    pLayer->m_nDrawLayer = nDrawLayer;
    effect.m_layers.Add(pLayer);
    return pLayer;
}

eLensFlareSprite* AddEntry(eLensFlare& flare, cMemPool* pPool, eSprite const* pSprite, float fOffset)
{
    auto* pEntry = static_cast<eLensFlareSprite*>(eLensFlareSprite::New(pPool, &flare));
    pEntry->m_sprite = cHandleT<eSprite>(pSprite);
    pEntry->m_fOffset = fOffset;
    flare.m_sprites.Add(pEntry);
    return pEntry;
}

// An effect block of version 4 holding one layer block of version 3 (no
// crop byte) naming the sprite material.
FuzzBytes LaidVersion3Layer(eMaterial const* pMaterial)
{
    return FuzzSeeds::WriteFile([&](cFile& file) {
        eCameraEffect const effect(nullptr);
        cWriteBlock block(file, 4);
        effect.cObject::Write(file);
        block.Write(1);
        block.Write(eCameraEffectLayer::Type()->GetTypeId());
        {
            cWriteBlock layer(file, 3);
            layer.Write(5);
            cHandleT<eMaterial>(pMaterial).Write(layer);
            layer.End();
        }
        for (int i = 0; i < 3; ++i)
            block.Write(false);
        for (float f : {0.0f, 1.0f, 10.0f, 30.0f})
            block.Write(f);
        block.End();
    });
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    cDynamicMemPool pool("Fuzz camera effect seeds", 256 * 1024, 0);
    TestFactory* pFactory = FuzzCameraEffectFactory(&pool);
    auto const* pSprite = static_cast<eMaterial const*>(
        pFactory->FindObject(eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid(), false));
    auto const* pModel =
        static_cast<eMaterial const*>(pFactory->FindObject(eOnePassModelMtl::Type(), FuzzModelMaterialGuid(), false));
    auto const* pFlareSprite =
        static_cast<eSprite const*>(pFactory->FindObject(eSprite::Type(), FuzzFlareSpriteGuid(), false));

    {
        eCameraEffect effect(nullptr);
        seeds.Add("effect_default", Written(effect, 0));
        AddLayer(effect, &pool, pSprite, 3);
        AddLayer(effect, &pool, pModel, 9);
        AddLayer(effect, &pool, pSprite, -2)->m_bCropToViewport = true;
        effect.m_layers.Add(nullptr);
        effect.m_bMotionDriven = true;
        effect.m_fRestIntensity = 0.25f;
        seeds.Add("effect_layers", Written(effect, 0));
        effect.m_bMotionDriven = false;
        effect.m_bDrawnLayersOnly = true;
        effect.m_bNoQuad = true;
        seeds.Add("effect_drawn_layers_only", Written(effect, 0));
        effect.m_layers.cBaseArray::Add(eLensFlareSprite::New(&pool, &effect));
        seeds.Add("effect_wrong_member", Written(effect, 0));
        effect.m_layers.RemoveAll();
    }
    seeds.Add("effect_layer_v3", WithChoice(LaidVersion3Layer(pSprite), 0));
    {
        eLensFlare flare(nullptr);
        seeds.Add("flare_default", Written(flare, 1));
        AddEntry(flare, &pool, pFlareSprite, 1.0f)->m_fScale = 2.0f;
        AddEntry(flare, &pool, nullptr, 0.0f);
        eLensFlareSprite* pRolling = AddEntry(flare, &pool, pFlareSprite, -1.0f);
        pRolling->m_nFlags = eLensFlareSprite::FLAG_ROTATE;
        pRolling->m_fRotation = 90.0f;
        flare.m_nOcclusionFlags = 0x3;
        seeds.Add("flare_entries", Written(flare, 1));
        flare.m_sprites.cBaseArray::Add(eCameraEffectLayer::New(&pool, &flare));
        seeds.Add("flare_wrong_member", Written(flare, 1));
        flare.m_sprites.RemoveAll();
    }

    pFactory->Clean(false);
    delete pFactory;
}
