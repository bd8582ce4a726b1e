// Seeds of the sprite target: sprites written by their own writer (the
// defaults; every field set with the factory's material; a mirrored tiling
// rectangle), and a version 3 block with its coordinates in texels.
#include "fuzz/sprite/FuzzSprites.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz sprite seeds", 1u << 20, 0);
    TestFactory* pFactory = FuzzSpriteFactory(&pool);
    auto const* pMaterial = static_cast<eSpriteMtl const*>(
        pFactory->FindObject(eStandardSpriteMtl::Type(), FuzzSpriteMaterialGuid(), false));
    {
        eSprite sprite(nullptr);
        seeds.Add("defaults", FuzzSeeds::WriteFile([&](cFile& file) { sprite.Write(file); }));

        sprite.m_material = cHandleT<eSpriteMtl>(pMaterial);
        sprite.m_nTexRotation = 1;
        sprite.m_size = mVec2(16.0f, 8.0f);
        sprite.m_texCoord1 = mVec2(0.25f, 0.0f);
        sprite.m_texCoord2 = mVec2(0.75f, 0.5f);
        sprite.m_centreOffset = mVec2(2.0f, -1.0f);
        seeds.Add("material", FuzzSeeds::WriteFile([&](cFile& file) { sprite.Write(file); }));

        sprite.m_texCoord1 = mVec2(1.0f, 0.0f);
        sprite.m_texCoord2 = mVec2(0.0f, 1.0f);
        sprite.m_size = mVec2(0.01f, 0.01f);
        seeds.Add("mirrored_tiny", FuzzSeeds::WriteFile([&](cFile& file) { sprite.Write(file); }));

        // Version 3: the same fields, coordinates in texels of the texture.
        sprite.m_size = mVec2(24.0f, 12.0f);
        sprite.m_texCoord1 = mVec2(8.0f, 4.0f);
        sprite.m_texCoord2 = mVec2(56.0f, 28.0f);
        seeds.Add("version3", FuzzSeeds::WriteFile([&](cFile& file) {
                      cWriteBlock block(file, 3);
                      sprite.cObject::Write(file);
                      block.Write(sprite.m_nTexRotation);
                      block.Write(sprite.m_size.x);
                      block.Write(sprite.m_size.y);
                      sprite.m_material.Write(block);
                      float const rest[6] = {8.0f, 4.0f, 56.0f, 28.0f, 0.0f, 0.0f};
                      for (float f : rest)
                          block.Write(f);
                      block.End();
                  }));
    }
    pFactory->Clean(false);
    delete pFactory;
}
