#pragma once
// What the sprite target and its seeds share: the factory a sprite reads in
// (groups of textures, materials and sprites) with a sprite material whose
// first texture is 64 x 32 texels, under known GUIDs, so that a sprite's
// material handle resolves there and version 3 blocks convert their texels.
#include "core/cGroup.h"
#include "effects/eSprite.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"
#include "tests/fixtures/TestFactory.h"

// A texture with nothing to apply on the host.
class FuzzSpriteTexture : public eTexture {
public:
    C_TYPE(FuzzSpriteTexture)
    explicit FuzzSpriteTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

inline cGUID FuzzSpriteTextureGuid() { return cGUID(0x53505200, 0x61); }
inline cGUID FuzzSpriteMaterialGuid() { return cGUID(0x53505201, 0x61); }

// The factory in pPool with its groups, the texture and the material, each
// flagged loaded; null when it cannot be made.
inline TestFactory* FuzzSpriteFactory(cMemPool* pPool)
{
    TestFactory* pFactory = TestFactory::Create(pPool, {11, 17, 62});
    if (!pFactory)
        return nullptr;
    auto* pTexture = static_cast<eTexture*>(
        pFactory->CreateObject(FuzzSpriteTexture::Type(), FuzzSpriteTextureGuid(), false, 0, true));
    auto* pMaterial = static_cast<eStandardSpriteMtl*>(
        pFactory->CreateObject(eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid(), false, 0, true));
    if (pTexture) {
        pTexture->SetLoadResult(true);
        pTexture->m_nWidth = 64;
        pTexture->m_nHeight = 32;
    }
    if (pMaterial) {
        pMaterial->SetLoadResult(true);
        pMaterial->m_textures[0] = cHandleT<eTexture>(pTexture);
    }
    return pFactory;
}
