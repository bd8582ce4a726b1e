// A sprite read from its file in the pool of a factory holding a sprite
// material with a 64 x 32 texture (fuzz/sprite/FuzzSprites.h).
//
// A sprite that read is drawn plainly, shadowed and tiled, at its own size
// and at a given one, to the kit's recorder; its texture coordinates are
// taken in texels; it is copied, and written and read back with the same
// fields (compared bit for bit). Everything is deleted: the pool must be as
// it was.
#include "fuzz/sprite/FuzzSprites.h"
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/FuzzVideo.h"

#include "core/cMemPool.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "sdk/gx.h"

#include <cstring>

C_TYPE_DEFINE(FuzzSpriteTexture, eTexture, .m_nTypeId = 962);

namespace {

constexpr char const* kInputPath = "Sprites/fuzz.spr";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz sprites", 1u << 20, 0);
    return s_pool;
}

bool SameFields(eSprite const& a, eSprite const& b)
{
    return a.m_nTexRotation == b.m_nTexRotation && a.m_material.Get() == b.m_material.Get() &&
        std::memcmp(&a.m_size, &b.m_size, sizeof a.m_size) == 0 &&
        std::memcmp(&a.m_texCoord1, &b.m_texCoord1, sizeof a.m_texCoord1) == 0 &&
        std::memcmp(&a.m_texCoord2, &b.m_texCoord2, sizeof a.m_texCoord2) == 0 &&
        std::memcmp(&a.m_centreOffset, &b.m_centreOffset, sizeof a.m_centreOffset) == 0;
}

void DrawAll(eSprite const& sprite)
{
    eCamera camera;
    mVec2 const size(100.0f, 60.0f);
    mVec2 const offset(3.0f, -2.0f);
    for (mVec2 const* pSize : {static_cast<mVec2 const*>(nullptr), &size}) {
        sprite.Draw(camera, mOCS::Identity(), pSize, &offset, 1.0f);
        sprite.DrawShadowed(camera, mOCS::Identity(), pSize, nullptr, 0.5f);
        sprite.DrawTiled(camera, mOCS::Identity(), pSize, nullptr, 1.0f);
        eDisplayList::Flip();
    }
    eMaterial::Flip();
    GXHostClearRecord();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzPrepareVideo();
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        TestFactory* pFactory = FuzzSpriteFactory(&pool);
        FuzzCheck(pFactory != nullptr, "the factory cannot be made");
        auto* pSprite = static_cast<eSprite*>(eSprite::New(&pool, nullptr));
        FuzzCheck(pSprite != nullptr, "the sprite cannot be made");
        if (FuzzDisc::Read(kInputPath, *pSprite, &pool)) {
            DrawAll(*pSprite);
            mVec2 const t1 = pSprite->GetTexCoord1(), t2 = pSprite->GetTexCoord2();
            (void)t1;
            (void)t2;

            eSprite copy(nullptr);
            copy.AssignCopy(pSprite);
            FuzzCheck(SameFields(copy, *pSprite), "a copy holds other fields");

            auto* pBack = static_cast<eSprite*>(eSprite::New(&pool, nullptr));
            FuzzCheck(FuzzDisc::ReadBack(*pSprite, *pBack, &pool), "a sprite that read does not read back");
            FuzzCheck(SameFields(*pBack, *pSprite), "a sprite read back holds other fields");
            delete pBack;
        }
        delete pSprite;
        pFactory->Clean(false);
        delete pFactory;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
