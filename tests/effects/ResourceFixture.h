#pragma once
// What the sprite and font tests share: the kit's recorder and a display
// list, a factory with texture, material, sprite and font groups, a sprite
// material with a 32 x 32 texture made in it, and file helpers that write a
// resource with its own writer and read bytes back.
#include "core/cFactory.h"
#include "core/cFile.h"
#include "platform/eDynamicVertChunk.h"
#include "render/eCamera.h"
#include "render/eStandardSpriteMtl.h"
#include "render/eTexture.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/platform/VideoFixture.h"

#include <gtest/gtest.h>

#include <vector>

// A texture of a given size; nothing to apply on the host.
class EffectsTestTexture : public eTexture {
public:
    C_TYPE(EffectsTestTexture)
    explicit EffectsTestTexture(cBase* pOwner) : eTexture(pOwner) {}
    void Apply(int, eCamera const*, eWorld const*) const override {}
};

class ResourceTest : public StateCacheTest {
protected:
    static constexpr char const* s_pFile = "Resources/test.bin";

    void SetUp() override
    {
        StateCacheTest::SetUp();
        ASSERT_TRUE(eDisplayList::Initialize());
        eMaterial::s_pLastMaterial = nullptr;
        m_pFactory.reset(TestFactory::Create(&m_pool, {11, 17, 62, 65}));
        m_pMaterial = Create<eStandardSpriteMtl>(1);
        m_pTexture = Create<EffectsTestTexture>(2);
        m_pTexture->m_nWidth = 32;
        m_pTexture->m_nHeight = 32;
        m_pMaterial->m_textures[0] = cHandleT<eTexture>(m_pTexture);
        GXHostClearRecord();
    }
    void TearDown() override
    {
        eMaterial::s_pLastMaterial = nullptr;
        m_pFactory->Clean(false);
        m_pFactory.reset();
        eDisplayList::Uninitialize();
        StateCacheTest::TearDown();
    }

    // A registered object of class T in the factory, flagged loaded.
    template <class T>
    T* Create(uint32_t nId)
    {
        cObject* pObject = m_pFactory->CreateObject(T::Type(), cGUID(0x53500000u + nId, 3), false, 0, true);
        EXPECT_NE(pObject, nullptr);
        if (pObject)
            pObject->SetLoadResult(true);
        return static_cast<T*>(pObject);
    }

    // The bytes object writes, without the file trailer.
    std::vector<uint8_t> Write(cBase const& object);
    // Reads the bytes (a trailer added) into object; the file must stand at
    // the block's end afterwards whether or not the block was taken, and
    // must not have failed.
    bool Read(std::vector<uint8_t> bytes, cBase& object);

    TestDisc m_disc;
    cDynamicMemPool m_pool{"EffectsTest", 256 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    eStandardSpriteMtl* m_pMaterial = nullptr;
    EffectsTestTexture* m_pTexture = nullptr;
    eCamera m_camera;
};
