#pragma once
// The scene a derived texture of the derived texture target resolves its
// handles in: a factory with texture and material groups in the given pool
// (whose video companion takes the render target's pixels) holding a 64 x 64
// render target with its pixels, two trail materials (the water filter's
// family) and a sprite material, under fixed GUIDs so that the seeds' handle
// records name them.
#include "core/cFile.h"
#include "core/cMemPool.h"
#include "core/cWriteBlock.h"
#include "fuzz/support/FuzzSupport.h"
#include "render/eGeomTrailMtl.h"
#include "render/eRenderTarget.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/fixtures/TestFactory.h"

namespace fuzz_derived_texture {

constexpr unsigned int kTextureGroup = 11;
constexpr unsigned int kMaterialGroup = 17;
constexpr char const* kTargetPath = "Textures/fuzz_target.bin";

struct Scene {
    TestFactory* m_pFactory = nullptr;
    eRenderTarget* m_pTarget = nullptr;
    eMaterial* m_pTrail1 = nullptr;
    eMaterial* m_pTrail2 = nullptr;
    eMaterial* m_pSprite = nullptr;

    explicit Scene(cMemPool& pool)
    {
        m_pFactory = TestFactory::Create(&pool, {kTextureGroup, kMaterialGroup});
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
        m_pTarget = static_cast<eRenderTarget*>(
            m_pFactory->CreateObject(eRenderTarget::Type(), cGUID(0x46445431, 1), false, 0, true));
        FuzzCheck(m_pTarget != nullptr, "the render target cannot be made");
        // Its pixels come as a file gives them: the target's block, then an
        // empty platform block.
        {
            eRenderTarget shape(nullptr);
            shape.m_nWidth = 64;
            shape.m_nHeight = 64;
            FuzzDisc::Write(kTargetPath, [&](cFile& file) {
                shape.Write(file);
                cWriteBlock platform(file, 1);
                platform.End();
            });
        }
        FuzzCheck(FuzzDisc::Read(kTargetPath, *m_pTarget, &pool) && m_pTarget->m_pData,
                  "the render target has no pixels");
        FuzzDisc::Remove(kTargetPath);
        m_pTrail1 = Material(eStandardGeomTrailMtl::Type(), 0x46445432);
        m_pTrail2 = Material(eStandardGeomTrailMtl::Type(), 0x46445433);
        m_pSprite = Material(eStandardSpriteMtl::Type(), 0x46445434);
    }
    ~Scene()
    {
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    Scene(Scene const&) = delete;
    Scene& operator=(Scene const&) = delete;

private:
    eMaterial* Material(cType const* pType, uint32_t nGuid)
    {
        auto* pMaterial = static_cast<eMaterial*>(m_pFactory->CreateObject(pType, cGUID(nGuid, 1), false, 0, true));
        FuzzCheck(pMaterial != nullptr, "a material cannot be made");
        return pMaterial;
    }
};

// The classes the input's first byte picks from.
constexpr int kNumClasses = 5;

} // namespace fuzz_derived_texture
