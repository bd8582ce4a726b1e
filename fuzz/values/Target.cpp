// A list of script values: child value blocks whose members are created by
// their stored type ids; among them the values of the family tables
// (gcValueClass::All), each of which is checked on its own.
//
// Each family value is evaluated outside a script (nothing resolves there:
// no entity may be made) under a game with profiles, save slots and capture
// buffers (fuzz/values/ValueGame.h), a settable one also set to what it
// read; inside the frame of a fixed world of placed entities, a point and a
// navigation mesh (fuzz/values/PlacedEntities.h); inside the running frame
// of a scene of one entity with short variable sets, timers, controllers and
// a sound slot (fuzz/values/EntityStateScene.h), a settable one set there to
// its own result and to numbers out of every range; copied (the copy renders
// and writes the same), walked (the walk reports it first), rendered (inside
// its buffer) and written and read back into a new value as the same bytes;
// the whole list too. Then each family value runs inside a frame over live
// widgets (fuzz/values/WidgetScene.h): evaluated and set. Everything is
// deleted: the pool must be as it was.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/values/EntityStateScene.h"
#include "fuzz/values/ValueGame.h"
#include "fuzz/values/Values.h"
#include "fuzz/values/PlacedEntities.h"
#include "fuzz/values/WidgetScene.h"

#include "core/cMemPool.h"
#include "entity/gcEntity.h"
#include "values/gcValuePattern.h"

#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr char const* kInputPath = "Scripts/values.val";

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz values", 4u << 20, 0);
    return s_pool;
}

bool IsFamilyValue(gcValue const& value)
{
    for (gcValueClass const* pEntry : gcValueClass::All())
        if (value.GetType() == pEntry->m_pType())
            return true;
    return false;
}

std::string Render(gcExpression const& value)
{
    char buffer[gcExpression::s_nTextCapacity] = {};
    value.GetTextRecursive(buffer);
    FuzzCheck(std::strlen(buffer) < gcExpression::s_nTextCapacity, "a text ran past its buffer");
    return buffer;
}

struct WalkRecord {
    cBase* m_pValue;
    int m_nVisits = 0;
    bool m_bFirst = false;
};

void Visit(cBase* pFrom, cBase* pObject, void* pData)
{
    auto* const pRecord = static_cast<WalkRecord*>(pData);
    if (pRecord->m_nVisits++ == 0)
        pRecord->m_bFirst = pFrom == nullptr && pObject == pRecord->m_pValue;
    FuzzCheck(pObject != nullptr, "the walk reported nothing");
}

// In the scene's frame: evaluated, a settable value set to its result and
// to numbers outside any property's range, then evaluated again.
void EvaluateInFrame(gcValue& value, EntityStateScene& scene)
{
    gcEvent::gcScope scope(nullptr, &scene.m_params, &scene.m_data);
    float const fValue = value.Evaluate();
    if (auto* const pSettable = dcast<gcLValue*>(&value)) {
        for (float f : {fValue, -1.0e9f, 1.0e9f, std::numeric_limits<float>::quiet_NaN(), 0.0f})
            pSettable->Set(f);
        (void)value.Evaluate();
    }
}

void CheckValue(gcValue& value, cMemPool& pool, PlacedEntities& world, EntityStateScene& scene)
{
    std::string const text = Render(value);

    WalkRecord record{&value};
    value.VisitReferences(0, nullptr, Visit, &record, 0);
    FuzzCheck(record.m_bFirst, "the walk does not report the value first");

    auto* const pCopy = static_cast<gcValue*>(value.GetType()->GetNewFunc()(&pool, nullptr));
    FuzzCheck(pCopy != nullptr, "a value cannot be made");
    pCopy->AssignCopy(&value);
    FuzzCheck(Render(*pCopy) == text, "a copy renders otherwise");
    FuzzCheck(FuzzDisc::Written(*pCopy) == FuzzDisc::Written(value), "a copy writes otherwise");
    delete pCopy;

    // Outside a frame no reference resolves: nothing to act on.
    gcEntity* const pFirstEntity = gcEntity::s_pFirstEntity;
    float const fValue = value.Evaluate();
    if (value.IsA(gcLValue::Type()))
        static_cast<gcLValue&>(value).Set(fValue);
    FuzzCheck(gcEntity::s_pFirstEntity == pFirstEntity, "a value outside a frame made an entity");
    (void)world.Evaluate(value);
    FuzzCheck(gcEntity::s_pFirstEntity == pFirstEntity, "a value in the world made an entity");
    EvaluateInFrame(value, scene);

    FuzzCheckReadsBackAsNew(value, &pool);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    FuzzValueGame();
    cMemPool& pool = Pool();
    FuzzDisc::Put(kInputPath, pData, nSize);
    {
        FuzzPoolCheck check(pool);
        PlacedEntities world(pool);
        EntityStateScene entityScene;
        auto* const pList = new (&pool) FuzzValueList();
        FuzzCheck(pList != nullptr, "the list cannot be made");
        if (FuzzDisc::Read(kInputPath, *pList, &pool)) {
            FuzzWidgetScene scene;
            for (int i = 0; i < pList->m_nCount; ++i) {
                gcValue* const pValue = pList->m_values[i].Get();
                if (!pValue)
                    continue;
                FuzzCheck(pValue->GetOwner() == pList, "a value has another owner");
                if (IsFamilyValue(*pValue)) {
                    CheckValue(*pValue, pool, world, entityScene);
                    scene.Run(*pValue);
                }
            }
            auto* const pBack = new (&pool) FuzzValueList();
            FuzzCheckReadsBack(FuzzDisc::Written(*pList), *pBack, &pool);
            delete pBack;
        }
        delete pList;
    }
    FuzzDisc::Remove(kInputPath);
    return 0;
}
