/*
 * Builds weather systems in memory for a test and takes them down again. A test asks for
 * templates, each given a recording material by default, and passes them to System, which stores
 * their handles and resets the system so that it comes back ready to update. Calls of ApplyDynamic
 * append to the material's list, which the test reaches through Material. The pool and factory
 * belong to one test, and the random stream is put back at the end.
 */
#pragma once
// What the weather tests share: a factory of geometry templates and
// materials, a weather material that records its per-draw set-up, a
// material of another family, and the file helpers.
#include "core/cFile.h"
#include "core/cRand.h"
#include "core/cMemPool.h"
#include "render/eCamera.h"
#include "render/eWeatherEffectMtl.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/world/eSkyTestFiles.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/TestFactory.h"
#include "world/eWeatherEffect.h"
#include "world/eWeatherEffectTemplate.h"
#include "world/eWeatherSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One ApplyDynamic call.
struct WeatherApplied {
    mOCS frame;
    float fGeomScale, f1, f2, f3, f4;
};

class TestWeatherMtl : public eWeatherEffectMtl {
public:
    C_TYPE(TestWeatherMtl)
    explicit TestWeatherMtl(cBase* pOwner) : eWeatherEffectMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
    void ApplyDynamic(eCamera const&, mOCS const& frame, float fGeomScale, float f1, float f2, float f3,
                      float f4) const override
    {
        m_applied.push_back({frame, fGeomScale, f1, f2, f3, f4});
    }
    // Mutable because ApplyDynamic is const. Entries stay in call order and nothing here clears
    // them, so a test that counts draws in stages must clear the list itself.
    mutable std::vector<WeatherApplied> m_applied;
};

// A geometry material that is not a weather material.
class TestPlainMtl : public eGeomMtl {
public:
    C_TYPE(TestPlainMtl)
    explicit TestPlainMtl(cBase* pOwner) : eGeomMtl(pOwner) {}
    void AssignCopy(cBase const*) override {}
    void Apply(eCamera const*, eWorld const*) const override {}
    void Unapply() const override {}
};

class WeatherTest : public testing::Test {
protected:
    static constexpr unsigned int kMaterials = 17;
    static constexpr unsigned int kGeomTemplates = 31;

    void SetUp() override
    {
        m_pFactory.reset(TestFactory::Create(&m_pool, {kMaterials, kGeomTemplates}));
        cGetRandomSeed(&m_nSavedSeed, &m_nSavedCounter);
    }
    void TearDown() override
    {
        // The factory goes before the seed is restored, so a draw made during its teardown cannot
        // leak into the next test.
        m_pFactory.reset();
        cSetRandomSeed(m_nSavedSeed, m_nSavedCounter);
    }

    template <class T>
    T* Create(uint32_t n)
    {
        // The GUID depends on n alone, not on T, so objects of different types need different
        // numbers too.
        return static_cast<T*>(m_pFactory->CreateObject(T::Type(), cGUID(0x3E000000u + n, 2), false, 0, false));
    }
    // A template with a weather material (bin mask 0x05) unless another
    // material is given.
    eWeatherEffectTemplate* Template(uint32_t n, eMaterial* pMaterial = nullptr)
    {
        eWeatherEffectTemplate* pTemplate = Create<eWeatherEffectTemplate>(n);
        if (!pMaterial) {
            // The offset of 100 keeps material GUIDs apart from template ones: Template(1) takes
            // numbers 1 and 101. Template numbers in one test should therefore stay below 100.
            TestWeatherMtl* pWeather = Create<TestWeatherMtl>(100 + n);
            pWeather->m_nBinMask = 0x05;
            pMaterial = pWeather;
        }
        pTemplate->m_material = cHandleT<eMaterial>(pMaterial);
        return pTemplate;
    }
    static TestWeatherMtl* Material(eWeatherEffectTemplate const* pTemplate)
    {
        // The cast is unchecked: pass only templates whose material is a TestWeatherMtl, as when
        // Template was called without a material.
        return static_cast<TestWeatherMtl*>(pTemplate->m_material.Get());
    }
    // A system in the factory's pool with one template per entry.
    Owned<eWeatherSystem> System(std::vector<eGeomTemplate*> const& templates)
    {
        Owned<eWeatherSystem> pSystem(static_cast<eWeatherSystem*>(eWeatherSystem::New(&m_pool, nullptr)));
        pSystem->m_effectTemplates.SetSize(static_cast<int>(templates.size()), cHandleT<eGeomTemplate>());
        for (size_t i = 0; i < templates.size(); ++i)
            pSystem->m_effectTemplates[static_cast<int>(i)] = cHandleT<eGeomTemplate>(templates[i]);
        // Must follow the handles, because Reset makes the effects from them. A null entry keeps
        // its place as an empty slot, so effect indices match the list passed in.
        pSystem->Reset(&m_pool, false);
        return pSystem;
    }
    static void WriteFile(char const* pName, std::function<void(cFile&)> const& write)
    {
        WriteWithMarker(pName, write);
    }
    bool ReadFile(char const* pName, cBase& object) { return ReadBeforeMarker(pName, object, &m_pool); }

    TestDisc m_disc;
    // Declared before the factory, so it is destroyed after it.
    cDynamicMemPool m_pool{"WeatherTest", 1024 * 1024, 0};
    Owned<TestFactory> m_pFactory;
    unsigned int m_nSavedSeed = 0, m_nSavedCounter = 0;
};
