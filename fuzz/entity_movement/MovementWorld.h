#pragma once
// What the entity-movement target and its seeds share: the kinds the
// input's first byte picks, and a world of two entities of one template
// whose controller is of that kind, on an animated model that lists a
// character controller when the kind has one.
#include "core/cGUID.h"
#include "core/cMemPool.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcFlyingController.h"
#include "entity/gcEntity.h"
#include "entity/gcEntityTemplate.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/gcGameGlobals.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"
#include "tests/fixtures/physics/TestBiped.h"

#include <cstdint>

// What the input's first byte picks (modulo their number).
enum MovementKind : int {
    MovementPlayerBiped = 0,
    MovementPlayerBipedWithoutPhysics = 1,
    MovementComputerBiped = 2,
    MovementComputerBipedWithoutPhysics = 3,
    MovementFlyer = 4,
    MovementNumKinds = 5,
};

// Bit of the input's second byte: the record is a full-state one.
inline constexpr uint8_t kMovementFullState = 0x1;

class MovementWorld {
public:
    MovementWorld(cMemPool& pool, MovementKind eKind) : m_pool(pool), m_rig(2)
    {
        static cDynamicMemPool s_globals("Fuzz movement globals", 64 * 1024, 0);
        if (!gcGameGlobals::s_pInstance)
            FuzzCheck(gcGameGlobals::New(&s_globals, nullptr) != nullptr, "the game globals cannot be made");
        m_pFactory = TestFactory::Create(&pool, {172, 183, 143, 141, 47, 31});
        FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
        m_pTemplate = static_cast<gcEntityTemplate*>(
            m_pFactory->CreateObject(gcEntityTemplate::Type(), cGUID(0x4D4F5645u, 142), false, 0, true));
        FuzzCheck(m_pTemplate != nullptr, "the template cannot be made");
        m_pTemplate->SetLoadResult(true);
        m_pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        gcEntityControllerTemplate* pController = nullptr;
        switch (eKind) {
        case MovementPlayerBiped:
        case MovementPlayerBipedWithoutPhysics:
            pController =
                static_cast<gcEntityControllerTemplate*>(gcPCBipedControllerTemplate::New(&pool, m_pTemplate));
            break;
        case MovementComputerBiped:
        case MovementComputerBipedWithoutPhysics:
            pController =
                static_cast<gcEntityControllerTemplate*>(gcNPCBipedControllerTemplate::New(&pool, m_pTemplate));
            break;
        default:
            pController =
                static_cast<gcEntityControllerTemplate*>(gcNPCFlyingControllerTemplate::New(&pool, m_pTemplate));
            break;
        }
        FuzzCheck(pController != nullptr, "the controller template cannot be made");
        m_pTemplate->m_controllers.Add(pController);
        bool const bPhysics = eKind == MovementPlayerBiped || eKind == MovementComputerBiped;
        for (int i = 0; i < 2; ++i) {
            m_pEntities[i] = static_cast<gcEntity*>(
                m_pFactory->CreateObject(gcEntity::Type(), cGUID(0x4D4F5600u + i, 140), false, 0, true));
            FuzzCheck(m_pEntities[i] != nullptr, "the entity cannot be made");
            gcEntity& entity = *m_pEntities[i];
            entity.m_template = cHandleT<gcEntityTemplate>(m_pTemplate);
            entity.Reset(&pool, false);
            if (bPhysics)
                entity.GetModel().m_physicsControllers.Add(new (&pool) TestBiped);
            entity.SetPrimaryController(0, true);
            entity.Activate(true);
        }
    }
    ~MovementWorld()
    {
        for (gcEntity* pEntity : m_pEntities)
            pEntity->GetModel().SetPhysicsController(nullptr);
        // The owner's part: off the active list and the attach tree first.
        gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(m_pFactory));
        m_pFactory->Clean(false);
        delete m_pFactory;
    }
    MovementWorld(MovementWorld const&) = delete;
    MovementWorld& operator=(MovementWorld const&) = delete;

    gcEntity& Entity(int i) { return *m_pEntities[i]; }
    gcEntityController& Controller(int i) { return *m_pEntities[i]->GetCurrentController(); }

private:
    cMemPool& m_pool;
    model_animation::AnimatedModel m_rig;
    TestFactory* m_pFactory = nullptr;
    gcEntityTemplate* m_pTemplate = nullptr;
    gcEntity* m_pEntities[2] = {};
};
