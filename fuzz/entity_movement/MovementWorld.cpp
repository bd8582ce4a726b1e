/*
 * Builds one world that holds a pair of creatures for each creature kind and three entities with
 * rigid-body, partial-body and look-at controllers. The constructor makes the factory first,
 * because both building steps create objects through it. Creatures come from the factory and the
 * body entities from gcEntity::New, so the destructor takes them down by different routes. The
 * creatures' model and the bodies' shape, states and configurations are members that the entities
 * point into, and they go only after the destructor's body has run. The two functions at the end
 * serve callers that check the bodies or need a record as bytes.
 */
#include "fuzz/entity_movement/MovementWorld.h"

#include "core/cGUID.h"
#include "entity/controllers/gcBipedController.h"
#include "entity/controllers/gcFlyingController.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcRigidBodyController.h"
#include "entity/gcEntityTemplate.h"
#include "fuzz/entity/EntityFuzz.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "tests/fixtures/TestFactory.h"
#include "tests/fixtures/physics/TestBiped.h"

#include <cmath>

namespace {

constexpr cGUID kModelTemplateGuid{0x4D4F5645u, 44};
constexpr cGUID kBodyTemplateGuid{0x4D4F5645u, 142};
// The creature templates' GUIDs follow on from this one, one per
// controller class.
constexpr uint32_t kCreatureTemplateKey = 0x4D4F5650u;
// The ten creatures take offsets 0 to 9 from this key, which stay clear of the template key 0x50
// above it.
constexpr uint32_t kCreatureEntityKey = 0x4D4F5600u;

bool Finite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Just kinds 0 and 2 get a character controller; the flyer is left without one, like the two kinds
// named for it.
bool HasPhysics(int nKind) { return nKind == MovementPlayerBiped || nKind == MovementComputerBiped; }

} // namespace

MovementWorld::MovementWorld(cMemPool& pool)
{
    FuzzEntityGlobals();
    m_pFactory = TestFactory::Create(&pool, {172, 183, 143, 141, 47, 31, 407, 462});
    FuzzCheck(m_pFactory != nullptr, "the factory cannot be made");
    auto* pBodyTemplate = static_cast<gcEntityTemplate*>(
        m_pFactory->CreateObject(gcEntityTemplate::Type(), kBodyTemplateGuid, false, 0, true));
    FuzzCheck(pBodyTemplate != nullptr, "the template cannot be made");
    // The template's fields are filled in by hand rather than loaded, so its load result is set by
    // hand too.
    pBodyTemplate->SetLoadResult(true);
    MakeCreatures(pool);
    MakeBodies(pool, *pBodyTemplate);
}

// Works in two passes: the three templates first, then two entities for each of the five kinds.
// All of them use the model template inside m_rig, so that member has to outlive every creature.
void MovementWorld::MakeCreatures(cMemPool& pool)
{
    // One template per controller class, shared by the kinds with and
    // without a character controller.
    gcEntityTemplate* templates[3] = {};
    for (int n = 0; n < 3; ++n) {
        auto* pTemplate = static_cast<gcEntityTemplate*>(
            m_pFactory->CreateObject(gcEntityTemplate::Type(), cGUID(kCreatureTemplateKey + n, 142), false, 0, true));
        FuzzCheck(pTemplate != nullptr, "the template cannot be made");
        pTemplate->SetLoadResult(true);
        pTemplate->m_model = cHandleT<eGeomTemplate>(&m_rig.modelTemplate);
        gcEntityControllerTemplate* pController = nullptr;
        // This order has to agree with the nKind / 2 lookup below: 0 is the player biped, 1 the
        // computer-driven biped and 2 the flyer.
        if (n == 0)
            pController = static_cast<gcEntityControllerTemplate*>(gcPCBipedControllerTemplate::New(&pool, pTemplate));
        else if (n == 1)
            pController = static_cast<gcEntityControllerTemplate*>(gcNPCBipedControllerTemplate::New(&pool, pTemplate));
        else
            pController =
                static_cast<gcEntityControllerTemplate*>(gcNPCFlyingControllerTemplate::New(&pool, pTemplate));
        FuzzCheck(pController != nullptr, "the controller template cannot be made");
        pTemplate->m_controllers.Add(pController);
        templates[n] = pTemplate;
    }
    for (int nKind = 0; nKind < kMovementNumCreatureKinds; ++nKind) {
        // Kinds 0 and 1 share template 0, kinds 2 and 3 template 1, and kind 4 has template 2 to
        // itself. A new kind put in the middle of the enum would shift this pairing.
        gcEntityTemplate* const pTemplate = templates[nKind / 2];
        for (int i = 0; i < 2; ++i) {
            // Each entity needs a GUID of its own: kind 3, entity 1 gets offset 2 * 3 + 1 = 7.
            auto* pEntity = static_cast<gcEntity*>(m_pFactory->CreateObject(
                gcEntity::Type(), cGUID(kCreatureEntityKey + 2 * nKind + i, 140), false, 0, true));
            FuzzCheck(pEntity != nullptr, "the entity cannot be made");
            pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
            pEntity->Reset(&pool, false);
            // Added after Reset and before the primary controller is set, so the model already
            // lists it when the entity is given its controller and activated.
            if (HasPhysics(nKind))
                pEntity->GetModel().m_physicsControllers.Add(new (&pool) TestBiped);
            pEntity->SetPrimaryController(0, true);
            pEntity->Activate(true);
            m_pCreatures[nKind][i] = pEntity;
        }
    }
}

// Completes the shared template before the loop makes any entity from it. The template's counts
// and indices have to fit the array sizes given to each model in that loop.
void MovementWorld::MakeBodies(cMemPool& pool, gcEntityTemplate& bodyTemplate)
{
    m_shape.SetRadius(0.5f);
    m_pModelTemplate = static_cast<eDynamicModelTemplate*>(
        m_pFactory->CreateObject(eDynamicModelTemplate::Type(), kModelTemplateGuid, false, 0, true));
    FuzzCheck(m_pModelTemplate != nullptr, "the model template cannot be made");
    m_pModelTemplate->SetLoadResult(true);
    // Two layers make index 1, used by the partial body below, the last valid one.
    m_pModelTemplate->m_nPartialControllerCount = 2;
    m_pModelTemplate->m_lookAtTemplates.Add(new (&pool) eDynamicModelLookAtTemplate(m_pModelTemplate));
    bodyTemplate.m_model = cHandleT<eGeomTemplate>(m_pModelTemplate);
    bodyTemplate.m_controllers.Add(
        static_cast<gcRigidBodyControllerTemplate*>(gcRigidBodyControllerTemplate::New(&pool, &bodyTemplate)));
    auto* pBody =
        static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&pool, &bodyTemplate));
    pBody->m_nPartialAnimationIndex = 1;
    auto* pSet = static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&pool, pBody));
    // The set is sized before its entries are stored at 0 and 1; the seeds use both, one as
    // playing and one as queued.
    pSet->SetSize(2);
    for (int j = 0; j < 2; ++j)
        pSet->m_configs.Set(j, static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&pool, pSet)));
    pBody->m_animationConfigSets.Add(pSet);
    auto* pAttacks = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&pool, pBody));
    pAttacks->m_attacks.Add(static_cast<gcEntityAttack*>(gcEntityAttack::New(&pool, pAttacks)));
    pBody->m_attackSets.Add(pAttacks);
    // Partial body first, look-at second: callers pick them by these positions, 0 and 1, and the
    // seeds cast without a check.
    bodyTemplate.m_partialControllers.Add(pBody);
    auto* pLookAt = static_cast<gcLookAtControllerTemplate*>(gcLookAtControllerTemplate::New(&pool, &bodyTemplate));
    pLookAt->m_nLookAtIndex = 0;
    bodyTemplate.m_partialControllers.Add(pLookAt);

    for (int i = 0; i < s_nBodyEntities; ++i) {
        auto* pEntity = static_cast<gcEntity*>(gcEntity::New(&pool, nullptr));
        FuzzCheck(pEntity != nullptr, "an entity cannot be made");
        pEntity->m_template = cHandleT<gcEntityTemplate>(&bodyTemplate);
        pEntity->Reset(&pool, false);
        pEntity->SetPrimaryController(0, true);
        eDynamicModel& model = pEntity->GetModel();
        // As the model's reset sizes them from a template with a mesh.
        model.m_partialControllers.SetSize(2, eModelPartialAnimationController{});
        model.m_lookAtControllers.SetSize(1, eModelLookAtController{});
        // Entity 2 skips this block and so stands for a rigid-body controller whose model has no
        // physics.
        if (i < 2) {
            auto* pPhysics = static_cast<eRigidBodyController*>(eRigidBodyController::New(&pool, &model));
            FuzzCheck(pPhysics != nullptr && pPhysics->SetSubBodyCount(s_nBodies), "no physics controller");
            pPhysics->m_pModel = &model;
            for (int k = 0; k < s_nBodies; ++k) {
                // Physics states keep the addresses of these elements, so the container must not
                // move them as it grows. A deque's emplace_back guarantees that; a vector's would
                // not.
                eRigidBodyState& body = m_bodies.emplace_back();
                body.m_pShape = &m_shape;
                body.m_pController = pPhysics;
                body.m_nIndex = static_cast<uint8_t>(k);
                body.m_nFlags = eRigidBodyState::FLAG_SIMULATED;
                pPhysics->GetState(k).m_pBody = &body;
                pPhysics->GetState(k).m_pConfig = &m_configs.emplace_back(nullptr);
            }
            model.m_physicsControllers.Add(pPhysics);
            // Makes the first listed physics controller the current one; the destructor undoes
            // this with -1.
            model.m_nCurrentController = 0;
        }
        m_pEntities[i] = pEntity;
        m_particles.push_back(new (&pool) gcParticleSystemController(pEntity));
        m_curves.push_back(new (&pool) gcGeomCurveController(pEntity));
    }
}

// Takes things down from the outside in: controllers standing alone, then the entities they were
// built on, then the creatures, and the factory last. The class keeps no reference to its pool, so
// the pool is found again from the factory's address, which means the factory must still exist at
// that point.
MovementWorld::~MovementWorld()
{
    for (gcSubGeomController* pController : m_particles)
        delete pController;
    for (gcSubGeomController* pController : m_curves)
        delete pController;
    for (gcEntity* pEntity : m_pEntities) {
        pEntity->GetModel().m_nCurrentController = -1;
        delete pEntity;
    }
    // Runs for all ten creatures, including those of kinds that were given no character
    // controller.
    for (auto& pair : m_pCreatures)
        for (gcEntity* pEntity : pair)
            pEntity->GetModel().SetPhysicsController(nullptr);
    // The owner's part: off the active list and the attach tree first.
    gcEntity::DestroyAll(cMemPool::GetPoolFromPtr(m_pFactory));
    m_pFactory->Clean(false);
    delete m_pFactory;
}

// Covers the four rigid bodies only; the creatures' state is not examined. A frame counts as
// finite when its position and its three axes are.
bool MovementWorld::BodiesAreFinite() const
{
    for (eRigidBodyState const& body : m_bodies) {
        mOCS const& frame = body.m_localToWorld;
        if (!Finite(frame.position) || !Finite(frame.right) || !Finite(frame.forward) || !Finite(frame.up) ||
            !Finite(body.m_linearVelocity) || !Finite(body.m_angularVelocity))
            return false;
    }
    return true;
}

// The byte count hides the exact length, as records of 9 and of 16 bits both take 2 bytes, so
// callers that need the bit count pass pBits. Null skips it.
MovementBytes MovementOut(gcEntityController const& controller, bool bFull, int* pBits)
{
    MovementBytes buffer(kMovementBufferBytes, 0);
    cOutStream out(buffer.data(), kMovementBufferBytes);
    controller.WriteMovement(out, bFull);
    // Checked before the length is used, so a record cut short by the buffer is not handed on as a
    // complete one.
    FuzzCheck(!out.m_bOverflow, "a record overflows its buffer");
    if (pBits)
        *pBits = out.m_nBitPos;
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}
