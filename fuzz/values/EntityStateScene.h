#pragma once
// The fixed scene the values target evaluates the family values in: a
// factory (enumerations, entity templates, entities) in the target's pool,
// so that handles the input stores may name its objects; the enumeration
// "Keys" (entries "A", "B", "C"); a template over it whose variable and
// constant sets hold fewer values than Keys has entries (as a damaged file
// leaves them), with Keys counted as time since, a simple primary
// controller, a partial-body and a look-at controller; one active entity of
// it with its controller selected and one sound slot; and a running frame
// whose initiator, first participant and iterator are the entity and whose
// key slots hold Keys, so that out-of-range selectors, kinds and entry
// indexes meet live data.
#include "fuzz/support/FuzzSupport.h"

#include "core/cMemPool.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcSimpleController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "platform/eSound.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"
#include "tests/fixtures/TestFactory.h"

class EntityStateScene {
public:
    static constexpr unsigned int s_nEnumerationGroup = 172;
    static constexpr unsigned int s_nEntityGroup = 141;
    static constexpr unsigned int s_nTemplateGroup = 143;

    EntityStateScene()
    {
        m_pFactory = TestFactory::Create(&m_pool, {s_nEnumerationGroup, s_nEntityGroup, s_nTemplateGroup});
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
        m_pKeys = static_cast<gcEnumeration*>(Create(gcEnumeration::Type(), {0x56414C00, 1}));
        for (char const* pName : {"A", "B", "C"}) {
            auto* const pEntry = Make<gcEnumerationEntry>(nullptr);
            cName name;
            name.Set("%s", pName);
            pEntry->SetName(name);
            gcEnumerationKey key;
            m_pKeys->AddNew(pEntry, &key);
        }
        m_pTemplate = static_cast<gcEntityTemplate*>(Create(gcEntityTemplate::Type(), {0x56414C00, 2}));
        for (cBaseArrayT<gcFloatSet*>* pSets : {&m_pTemplate->m_variableSets, &m_pTemplate->m_constantSets}) {
            auto* const pSet = Make<gcFloatSet>(m_pTemplate);
            pSet->m_enumeration = cHandleT<gcEnumeration>(m_pKeys);
            pSet->SetSize(2);
            pSet->m_values[0] = 1.5f;
            pSet->m_values[1] = -2.0f;
            FuzzCheck(pSets->Add(pSet), "a set cannot be added");
        }
        FuzzCheck(m_pTemplate->m_timeSinceEnumerations.SetSize(1, cHandleT<gcEnumeration>(m_pKeys)),
                  "the timers cannot be sized");
        FuzzCheck(m_pTemplate->m_controllers.Add(Make<gcSimpleControllerTemplate>(m_pTemplate)),
                  "a controller cannot be added");
        auto* const pBody = Make<gcPartialBodyControllerTemplate>(m_pTemplate);
        pBody->m_key = m_pKeys->Get(0);
        auto* const pLook = Make<gcLookAtControllerTemplate>(m_pTemplate);
        pLook->m_key = m_pKeys->Get(1);
        pLook->m_nLookAtIndex = 0;
        FuzzCheck(m_pTemplate->m_partialControllers.Add(pBody) && m_pTemplate->m_partialControllers.Add(pLook),
                  "a partial controller cannot be added");

        m_pEntity = static_cast<gcEntity*>(Create(gcEntity::Type(), {0x56414C00, 3}));
        m_pEntity->m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
        m_pEntity->Reset(&m_pool, false);
        m_pEntity->SetPrimaryController(0, true);
        m_pEntity->Activate(true);
        FuzzCheck(m_pEntity->m_sounds.Add(Make<eSound>(m_pEntity)), "a sound slot cannot be added");

        m_params.m_pInitiator = m_pEntity;
        m_params.m_pParticipants[0] = m_pEntity;
        m_params.m_pParticipants[1] = m_pKeys;
        m_data.m_pIterator = m_pEntity;
        m_data.m_enumParams[0] = m_pKeys->Get(2);
        m_data.m_enumParams[1] = {cHandleT<gcEnumeration>(m_pKeys), {}};
    }
    ~EntityStateScene()
    {
        // The owner's part: off the active list first.
        gcEntity::DestroyAll(&m_pool);
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    EntityStateScene(EntityStateScene const&) = delete;
    EntityStateScene& operator=(EntityStateScene const&) = delete;

    gcEnumeration* m_pKeys = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pEntity = nullptr;
    // The frame's contents; a gcEvent::gcScope over them makes it run.
    gcEventParams m_params;
    gcEventStackData m_data;

private:
    cObject* Create(cType const* pType, cGUID const& guid)
    {
        cObject* const pObject = m_pFactory->CreateObject(pType, guid, false, 0, true);
        FuzzCheck(pObject != nullptr, "an object cannot be made");
        pObject->SetLoadResult(true);
        return pObject;
    }
    template <class T>
    T* Make(cBase* pOwner)
    {
        auto* const pObject = static_cast<T*>(T::New(&m_pool, pOwner));
        FuzzCheck(pObject != nullptr, "an object cannot be made");
        return pObject;
    }

    // A pool of its own: taking the scene down destroys every entity of its
    // pool, and the target's fixed world keeps entities in the target's.
    cDynamicMemPool m_pool{"Fuzz entity-state scene", 4 * 1024 * 1024, 0};
    TestFactory* m_pFactory = nullptr;
};
