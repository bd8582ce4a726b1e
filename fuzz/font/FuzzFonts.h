#pragma once
// What the font targets and their seeds share: the factory a font reads in
// (groups of textures, materials and fonts) with two page materials, the
// first with a texture (128 x 64 by default) and the second with none,
// under known GUIDs, so that a font's page handles resolve there; on
// request a sprite group too with one sprite in it.
#include "core/cGroup.h"
#include "effects/eFont.h"
#include "effects/eSprite.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"
#include "tests/fixtures/TestFactory.h"

// A texture with nothing to apply on the host.
class FuzzFontTexture : public eTexture {
public:
    C_TYPE(FuzzFontTexture)
    explicit FuzzFontTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

inline cGUID FuzzFontTextureGuid() { return cGUID(0x464E5400, 0x61); }
inline cGUID FuzzFontPageGuid(int i) { return cGUID(0x464E5401u + static_cast<uint32_t>(i), 0x61); }

// The factory in pPool with its groups, the texture (nTextureWidth x 64)
// and the two pages, each flagged loaded; null when it cannot be made. With
// ppPicture it has a sprite group as well and *ppPicture is a sprite made
// there, flagged loaded (null when it cannot be made).
inline TestFactory* FuzzFontFactory(cMemPool* pPool, uint16_t nTextureWidth = 128, eSprite** ppPicture = nullptr)
{
    if (ppPicture)
        *ppPicture = nullptr;
    TestFactory* pFactory =
        ppPicture ? TestFactory::Create(pPool, {11, 17, 62, 65}) : TestFactory::Create(pPool, {11, 17, 65});
    if (!pFactory)
        return nullptr;
    auto* pTexture =
        static_cast<eTexture*>(pFactory->CreateObject(FuzzFontTexture::Type(), FuzzFontTextureGuid(), false, 0, true));
    if (pTexture) {
        pTexture->SetLoadResult(true);
        pTexture->m_nWidth = nTextureWidth;
        pTexture->m_nHeight = 64;
    }
    for (int i = 0; i < 2; ++i) {
        auto* pPage = static_cast<eStandardSpriteMtl*>(
            pFactory->CreateObject(eStandardSpriteMtl::Type(), FuzzFontPageGuid(i), false, 0, true));
        if (!pPage)
            continue;
        pPage->SetLoadResult(true);
        if (i == 0)
            pPage->m_textures[0] = cHandleT<eTexture>(pTexture);
    }
    if (ppPicture) {
        *ppPicture =
            static_cast<eSprite*>(pFactory->CreateObject(eSprite::Type(), cGUID(0x54584D00, 0x61), false, 0, true));
        if (*ppPicture)
            (*ppPicture)->SetLoadResult(true);
    }
    return pFactory;
}
