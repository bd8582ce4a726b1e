#pragma once
// What the class-records target and its seeds share: the classes it reads,
// their pool, and the factory their handles resolve in.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "physics/dynamics/eBipedController.h"
#include "platform/eSound.h"
#include "render/eSpriteMtlSet.h"
#include "tests/fixtures/TestFactory.h"

enum class FuzzRecordClass : uint8_t { SpriteMtlSet, Sound, Biped };

// The factory's groups: materials, material sets.
inline constexpr unsigned int kFuzzRecordMaterialGroup = 17;
inline constexpr unsigned int kFuzzRecordMaterialSetGroup = 40;

inline cMemPool& FuzzRecordPool()
{
    static cDynamicMemPool s_pool("Fuzz class records", 1u << 20, 0);
    return s_pool;
}

// A fresh object of the class, in the pool.
inline cBase* FuzzNewRecord(FuzzRecordClass kind, cMemPool& pool)
{
    cBase* pObject = nullptr;
    switch (kind) {
    case FuzzRecordClass::SpriteMtlSet: pObject = new (&pool) eSpriteMtlSet(nullptr); break;
    case FuzzRecordClass::Sound: pObject = new (&pool) eSound(nullptr); break;
    case FuzzRecordClass::Biped: pObject = new (&pool) eBipedController(nullptr); break;
    }
    FuzzCheck(pObject != nullptr, "the object cannot be made");
    return pObject;
}

// The factory of the pool for as long as it lives; cleaned and deleted at
// the end.
class FuzzRecordFactory {
public:
    FuzzRecordFactory()
        : m_pFactory(TestFactory::Create(&FuzzRecordPool(), {kFuzzRecordMaterialGroup, kFuzzRecordMaterialSetGroup}))
    {
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    }
    ~FuzzRecordFactory()
    {
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    FuzzRecordFactory(FuzzRecordFactory const&) = delete;
    FuzzRecordFactory& operator=(FuzzRecordFactory const&) = delete;
    TestFactory* Get() const { return m_pFactory; }

private:
    TestFactory* m_pFactory;
};
