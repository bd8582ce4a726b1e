/*
 * Builds a small world of entities for movement records to be read into and written from, checks
 * it, and takes it down again. The constructor fills one template by hand, then makes three
 * entities from it and gives the first two a pair of simulated bodies each. Shape, bodies and
 * configurations are held by the world itself while the physics controllers only point at them, so
 * the entities are deleted in the destructor's body, before those members go. MovementOut needs no
 * world: it turns one controller's record into bytes.
 */
#include "fuzz/entity_bodies/MovementWorld.h"

#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "entity/controllers/gcRigidBodyController.h"
#include "fuzz/entity/EntityFuzz.h"
#include "models/eDynamicModelLookAtTemplate.h"
#include "models/eDynamicModelTemplate.h"
#include "net/gcReplicationVisitor.h"
#include "core/cOutStream.h"

#include <cmath>

namespace {

constexpr cGUID kModelTemplateGuid{0x4D4F5645u, 44};

// One NaN or infinity in any component fails the whole vector.
bool Finite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

MovementWorld::MovementWorld(cMemPool& pool) : m_pool(pool)
{
    FuzzEntityGlobals();
    m_shape.SetRadius(0.5f);
    gcEntityTemplate* pTemplate = nullptr;
    // The entity template comes back through the second argument; the code below fills it in
    // before any entity is reset.
    m_pFactory = FuzzEntityFactory(&pool, &pTemplate);
    m_pModelTemplate = static_cast<eDynamicModelTemplate*>(
        m_pFactory->CreateObject(eDynamicModelTemplate::Type(), kModelTemplateGuid, false, 0, true));
    FuzzCheck(m_pModelTemplate != nullptr, "the model template cannot be made");
    m_pModelTemplate->SetLoadResult(true);
    // Two layers keep the partial body's index 1 in range; each entity's model gets an array of
    // the same size below.
    m_pModelTemplate->m_nPartialControllerCount = 2;
    m_pModelTemplate->m_lookAtTemplates.Add(new (&pool) eDynamicModelLookAtTemplate(m_pModelTemplate));
    pTemplate->m_model = cHandleT<eGeomTemplate>(m_pModelTemplate);
    pTemplate->m_controllers.Add(
        static_cast<gcRigidBodyControllerTemplate*>(gcRigidBodyControllerTemplate::New(&pool, pTemplate)));
    auto* pBody = static_cast<gcPartialBodyControllerTemplate*>(gcPartialBodyControllerTemplate::New(&pool, pTemplate));
    pBody->m_nPartialAnimationIndex = 1;
    auto* pSet = static_cast<gcEntityAnimationConfigSet*>(gcEntityAnimationConfigSet::New(&pool, pBody));
    pSet->SetSize(2);
    for (int j = 0; j < 2; ++j)
        pSet->m_configs.Set(j, static_cast<gcEntityAnimationConfig*>(gcEntityAnimationConfig::New(&pool, pSet)));
    pBody->m_animationConfigSets.Add(pSet);
    auto* pAttacks = static_cast<gcEntityAttackSet*>(gcEntityAttackSet::New(&pool, pBody));
    pAttacks->m_attacks.Add(static_cast<gcEntityAttack*>(gcEntityAttack::New(&pool, pAttacks)));
    pBody->m_attackSets.Add(pAttacks);
    // The order of these additions matters: callers take the partial body as partial controller 0
    // and the look-at as 1, and cast accordingly.
    pTemplate->m_partialControllers.Add(pBody);
    auto* pLookAt = static_cast<gcLookAtControllerTemplate*>(gcLookAtControllerTemplate::New(&pool, pTemplate));
    pLookAt->m_nLookAtIndex = 0;
    pTemplate->m_partialControllers.Add(pLookAt);

    for (int i = 0; i < s_nEntities; ++i) {
        auto* pEntity = static_cast<gcEntity*>(gcEntity::New(&pool, nullptr));
        FuzzCheck(pEntity != nullptr, "an entity cannot be made");
        pEntity->m_template = cHandleT<gcEntityTemplate>(pTemplate);
        // Reset is passed no template, so the handle has to be in place first.
        pEntity->Reset(&pool, false);
        pEntity->SetPrimaryController(0, true);
        eDynamicModel& model = pEntity->GetModel();
        // As the model's reset sizes them from a template with a mesh.
        model.m_partialControllers.SetSize(2, eModelPartialAnimationController{});
        model.m_lookAtControllers.SetSize(1, eModelLookAtController{});
        if (i < 2) {
            auto* pPhysics = static_cast<eRigidBodyController*>(eRigidBodyController::New(&pool, &model));
            FuzzCheck(pPhysics != nullptr && pPhysics->SetSubBodyCount(s_nBodies), "no physics controller");
            pPhysics->m_pModel = &model;
            for (int k = 0; k < s_nBodies; ++k) {
                // A deque's emplace_back leaves earlier elements where they are, so the pointers
                // stored below stay valid as it grows. With two bodies per controller, entity 0
                // has elements 0 and 1, and entity 1 has 2 and 3.
                eRigidBodyState& body = m_bodies.emplace_back();
                body.m_pShape = &m_shape;
                body.m_pController = pPhysics;
                body.m_nIndex = static_cast<uint8_t>(k);
                body.m_nFlags = eRigidBodyState::FLAG_SIMULATED;
                pPhysics->GetState(k).m_pBody = &body;
                pPhysics->GetState(k).m_pConfig = &m_configs.emplace_back(nullptr);
            }
            model.m_physicsControllers.Add(pPhysics);
            model.m_nCurrentController = 0;
        }
        m_pEntities[i] = pEntity;
        m_particles.push_back(new (&pool) gcParticleSystemController(pEntity));
        m_curves.push_back(new (&pool) gcGeomCurveController(pEntity));
    }
}

// Controllers that stand alone were built on an entity and go before it; the factory goes last, as
// it made the model template that the entities' shared template refers to.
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
    m_pFactory->Clean(false);
    delete m_pFactory;
}

// Looks at all four bodies, whichever entity was read into, and stops at the first bad one.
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

MovementBytes MovementOut(gcEntityController const& controller, bool bFull)
{
    MovementBytes buffer(kMovementBufferBytes, 0);
    cOutStream out(buffer.data(), kMovementBufferBytes);
    controller.WriteMovement(out, bFull);
    // Rounds the bit count up to whole bytes: 13 bits keep 2 bytes, 16 bits also 2, and an empty
    // record none.
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}
