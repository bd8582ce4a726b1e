#pragma once
// What the tests of camera effects, their manager and lens flares share, on
// top of the material tests' pool, file helpers and recorder: a factory with
// groups for textures, materials, camera effects, lens flares and sprites,
// and registered, loaded objects made in it.
#include "core/cFactory.h"
#include "render/eCameraEffect.h"
#include "render/eStandardSpriteMtl.h"
#include "tests/render/EffectMtlFixture.h"

#include <gtest/gtest.h>

class CameraEffectTest : public ModelMtlTest {
protected:
    void SetUp() override
    {
        ModelMtlTest::SetUp();
        m_pFactory->Clean(false);
        m_pFactory.reset();
        m_pFactory.reset(TestFactory::Create(&m_pool, {s_nTextureGroup, s_nMaterialGroup, 433, 412, 62}));
    }

    // A registered object of class T in the factory, flagged loaded (the
    // streams resolve only loaded objects).
    template <class T>
    T* Create(uint32_t nId)
    {
        cObject* pObject = m_pFactory->CreateObject(T::Type(), cGUID(0x43460000u + nId, 0x97), false, 0, true);
        EXPECT_NE(pObject, nullptr);
        if (pObject)
            pObject->SetLoadResult(true);
        return static_cast<T*>(pObject);
    }
    eStandardSpriteMtl* SpriteMaterial(uint32_t nId) { return Create<eStandardSpriteMtl>(0x100 + nId); }
    eCameraEffect* Effect(uint32_t nId) { return Create<eCameraEffect>(0x200 + nId); }

    // A layer of the effect drawing material (none for null) in nDrawLayer.
    eCameraEffectLayer* AddLayer(eCameraEffect& effect, eMaterial const* pMaterial, int nDrawLayer)
    {
        auto* pLayer = static_cast<eCameraEffectLayer*>(eCameraEffectLayer::New(&m_pool, &effect));
        pLayer->m_material = cHandleT<eMaterial>(pMaterial);
        pLayer->m_nDrawLayer = nDrawLayer;
        EXPECT_TRUE(effect.m_layers.Add(pLayer));
        return pLayer;
    }
    // Clears every reference mark of the object.
    static void ClearMarks(cObject* pObject)
    {
        pObject->SetFlags(static_cast<uint16_t>(pObject->GetFlags() & ~cObject::FLAG_REFERENCE_MARKS));
    }
};
