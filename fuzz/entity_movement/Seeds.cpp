// Seeds of the entity-movement target, written by the controllers' own
// writers in the movement world: each creature kind, at rest (a speed scale
// sent as 0, no move angles) and moving (placed, turned, heading
// somewhere), the bipeds' characters wall walking with a mask and a
// slanted gravity; a rigid body's record quantised and in full state
// (moving, turned bodies, one asleep) and one without physics; the partial
// body's group playing a configuration with an attack state; the look-at's
// group in each mode; the particle system's and the curve's target groups
// in node and point mode; each kind in both flags.
#include "fuzz/entity_movement/MovementWorld.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

#include "entity/controllers/gcEntityController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcLookAtController.h"
#include "entity/controllers/gcPartialBodyController.h"
#include "physics/dynamics/eBipedController.h"

#include <string>

namespace {

// Builds the input from the inside out, the flag byte in front of the stream and then the kind in
// front of both. A full-state rigid body record thus starts with bytes 5 and 1.
void Add(FuzzSeeds& seeds, std::string const& name, MovementKind eKind, bool bFull, MovementBytes const& stream)
{
    seeds.Add(name + (bFull ? "_full" : "_net"),
              FuzzPrefixed(static_cast<uint8_t>(eKind), FuzzPrefixed(bFull ? kMovementFullState : uint8_t{0}, stream)));
}

// Gives 20 seeds: five kinds, at rest and moving, each in both flags.
void AddCreatures(FuzzSeeds& seeds, cMemPool& pool)
{
    // Indexed by kind, so the names have to stay in the enum's order.
    char const* const names[kMovementNumCreatureKinds] = {"player", "player_bare", "npc", "npc_bare", "flyer"};
    for (int nKind = 0; nKind < kMovementNumCreatureKinds; ++nKind) {
        auto const eKind = static_cast<MovementKind>(nKind);
        for (bool bMoving : {false, true}) {
            for (bool bFull : {false, true}) {
                // A fresh world for each seed keeps the placement and biped settings of one from
                // showing up in the next. It is gone by the end of the pass, before another is
                // built in the same pool.
                MovementWorld world(pool);
                gcEntity& entity = world.Creature(eKind, 0);
                gcEntityControllerCommonState& common = *entity.GetCommonControllerState();
                // Set in both cases; the moving one replaces it with 0.75 below.
                common.m_fMoveSpeedScale = 0.0f;
                if (bMoving) {
                    mOCS frame = mOCS::Identity();
                    frame.SetHPR(35.0f, -10.0f, 5.0f);
                    frame.position.Set(12.5f, -300.25f, 7.0f);
                    entity.GetModel().PlaceAt(frame);
                    common.m_desiredHPR[0] = 120.0f;
                    common.m_fMoveSpeedScale = 0.75f;
                    common.m_fDesiredMoveHeading = -45.0f;
                    common.m_fDesiredMovePitch = 20.0f;
                }
                // The cast gives null when the current physics controller is not a biped's or
                // there is none, so the bare kinds and the flyer pass over this block even when
                // moving.
                if (auto* pBiped = dcast<eBipedController*>(entity.GetModel().GetCurrentPhysicsController());
                    pBiped && bMoving) {
                    pBiped->EnableWallWalk(true);
                    pBiped->SetCollisionMask(0x00010006u);
                    // Slanted but still of unit length: 0.36 + 0.64 = 1.
                    pBiped->m_gravityDir.Set(0.6f, 0.0f, -0.8f);
                }
                Add(seeds, std::string(names[nKind]) + (bMoving ? "_moving" : "_rest"), eKind, bFull,
                    MovementOut(*entity.GetCurrentController(), bFull));
            }
        }
    }
}

// One world serves all these seeds. Entity 0 is the one written from, entity 1 is only what
// handles point to, and entity 2 gives the record without physics. The parts set up different
// controllers in turn, so what is set for one stays in place while the next is written.
void AddBodies(FuzzSeeds& seeds, cMemPool& pool)
{
    MovementWorld world(pool);
    gcEntity& entity = world.Entity(0);
    mOCS frame = mOCS::Identity();
    frame.SetHPR(30.0f, 10.0f, 0.0f);
    frame.position.Set(12.5f, -3.0f, 40.0f);
    entity.GetModel().PlaceAt(frame);
    auto* pPhysics = dcast<eSimulatedController*>(entity.GetModel().GetCurrentPhysicsController());
    for (int k = 0; k < MovementWorld::s_nBodies; ++k) {
        eRigidBodyState& body = *pPhysics->GetState(k).m_pBody;
        // Both bodies get the model's frame but different speeds along x, 1.5 for body 0 and 3.0
        // for body 1.
        body.m_localToWorld = frame;
        body.m_linearVelocity.Set(1.5f * static_cast<float>(k + 1), 0.0f, -9.8f);
        body.m_angularVelocity.Set(0.0f, 0.25f, 0.0f);
    }
    // Adds the flag to those already set, so body 1 stays simulated and keeps its velocities while
    // marked asleep.
    pPhysics->GetState(1).m_pBody->m_nFlags |= eRigidBodyState::FLAG_ASLEEP;
    for (bool bFull : {false, true}) {
        Add(seeds, "rigid_body", MovementRigidBody, bFull, MovementOut(*entity.m_controllers[0], bFull));
        Add(seeds, "rigid_body_without_physics", MovementRigidBodyWithoutPhysics, bFull,
            MovementOut(*world.Entity(2).m_controllers[0], bFull));
    }

    // The unchecked cast relies on the template listing the partial body first and the look-at
    // second.
    auto& body = static_cast<gcPartialBodyController&>(*entity.m_partialControllers[0]);
    body.Activate(true);
    // Entry 1 plays while entry 0 is queued; these are the only two in the set.
    body.m_pAnimationConfig = body.GetBodyTemplate()->m_animationConfigSets[0]->m_configs[1];
    body.m_pQueuedAnimationConfig = body.GetBodyTemplate()->m_animationConfigSets[0]->m_configs[0];
    body.m_nAnimationCounter = 3;
    body.m_fWeight = 0.5f;
    for (bool bFull : {false, true})
        Add(seeds, "partial_body", MovementPartialBody, bFull, ReplicateOut(body, bFull));

    auto& lookAt = static_cast<gcLookAtController&>(*entity.m_partialControllers[1]);
    lookAt.Activate(true);
    entity.GetModel().m_lookAtControllers[0].m_target.Set(45.0f, -20.0f, 0.0f);
    lookAt.m_lookAtEntity = cHandle(&world.Entity(1));
    for (uint16_t nMode : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        lookAt.m_nLookAtMode = nMode;
        // Mode 3 alone names a node, 2; the others carry -1.
        lookAt.m_nLookAtNode = static_cast<int16_t>(nMode == 3 ? 2 : -1);
        for (bool bFull : {false, true})
            Add(seeds, "look_at_mode" + std::to_string(nMode), MovementLookAt, bFull, ReplicateOut(lookAt, bFull));
    }

    for (uint16_t nMode : {gcSubGeomTarget::MODE_NODE, gcSubGeomTarget::MODE_POINT}) {
        std::string const name = nMode == gcSubGeomTarget::MODE_NODE ? "_node" : "_point";
        // Both controllers are cast to their common base, since a braced list in a range loop
        // needs one element type; the target fields can then be set in one place.
        for (gcSubGeomTarget* pTarget :
             {static_cast<gcSubGeomTarget*>(&world.Particle(0)), static_cast<gcSubGeomTarget*>(&world.Curve(0))}) {
            pTarget->m_nTargetMode = nMode;
            pTarget->m_nTargetNode = 3;
            pTarget->m_targetEntity = cHandleT<gcEntity>(&world.Entity(1));
        }
        // Only the particle system is given an opacity step; the curve has just its target set.
        world.Particle(0).m_fOpacityStep = 0.125f;
        for (bool bFull : {false, true}) {
            Add(seeds, "particle" + name, MovementParticleSystem, bFull, ReplicateOut(world.Particle(0), bFull));
            Add(seeds, "curve" + name, MovementGeomCurve, bFull, ReplicateOut(world.Curve(0), bFull));
        }
    }
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FileSettings settings;
    // Declared outside both calls, so it outlives every world they build; 8u << 20 is 8,388,608
    // bytes.
    cDynamicMemPool pool("Fuzz entity movement seeds", 8u << 20, 0);
    AddCreatures(seeds, pool);
    AddBodies(seeds, pool);
}
