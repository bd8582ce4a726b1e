#pragma once
// What the entity-movement target and its seeds share: the kinds the
// input's first byte picks, and one world holding a pair of entities for
// each kind.
//
// The creatures: for each of a player biped, a computer-driven biped (each
// with and without a character controller) and a computer-driven flyer,
// two active entities of a template of that controller on an animated
// model, the model listing a character controller when the kind has one.
//
// The bodies: three entities of one template with a rigid-body controller,
// a partial body and a look-at controller on a model template of two
// partial layers and one look-at slot. Entities 0 and 1 hold a rigid-body
// physics controller of two sub-bodies as their model's current one,
// entity 2 none; each has a particle system and a geometry curve controller
// standing alone.
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntity.h"
#include "net/gcReplicationVisitor.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eRigidBodyState.h"
#include "tests/fixtures/models/ModelAnimationFixture.h"

#include <cstdint>
#include <deque>
#include <vector>

class TestFactory;
class eDynamicModelTemplate;
class gcEntityTemplate;

// What the input's first byte picks (modulo their number).
enum MovementKind : int {
    MovementPlayerBiped = 0,
    MovementPlayerBipedWithoutPhysics = 1,
    MovementComputerBiped = 2,
    MovementComputerBipedWithoutPhysics = 3,
    MovementFlyer = 4,
    MovementRigidBody = 5,
    MovementRigidBodyWithoutPhysics = 6,
    MovementPartialBody = 7,
    MovementLookAt = 8,
    MovementParticleSystem = 9,
    MovementGeomCurve = 10,
    MovementNumKinds = 11,
};

// The kinds whose record is a creature's (a biped's or the flyer's).
inline constexpr int kMovementNumCreatureKinds = MovementFlyer + 1;

// Bit of the input's second byte: the record is a full-state one.
inline constexpr uint8_t kMovementFullState = 0x1;

using MovementBytes = std::vector<uint8_t>;

// The most a written record or group takes.
inline constexpr int kMovementBufferBytes = 4096;

// One replication pass of T into bytes: a saved game in full state, else a
// network update of connection 0.
template <class T>
inline MovementBytes ReplicateOut(T& object, bool bFull)
{
    MovementBytes buffer(kMovementBufferBytes, 0);
    cOutStream out(buffer.data(), kMovementBufferBytes);
    gcReplicationVisitor visitor(bFull ? gcReplicationVisitor::MODE_SAVE_WRITE
                                       : gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
    if (bFull)
        visitor.SetMemCardStream(&out);
    else
        visitor.SetNetStream(&out, 0, false, false);
    object.Replicate(&visitor);
    buffer.resize(static_cast<size_t>((out.m_nBitPos + 7) / 8));
    return buffer;
}

// The controller's movement record; its length in bits into *pBits.
MovementBytes MovementOut(gcEntityController const& controller, bool bFull, int* pBits = nullptr);

class MovementWorld {
public:
    static constexpr int s_nBodyEntities = 3;
    static constexpr int s_nBodies = 2;

    explicit MovementWorld(cMemPool& pool);
    ~MovementWorld();
    MovementWorld(MovementWorld const&) = delete;
    MovementWorld& operator=(MovementWorld const&) = delete;

    // Entity i (0 or 1) of a creature kind.
    gcEntity& Creature(MovementKind eKind, int i) { return *m_pCreatures[eKind][i]; }
    // Entity i of the bodies' template.
    gcEntity& Entity(int i) { return *m_pEntities[i]; }
    gcParticleSystemController& Particle(int i) { return *m_particles[i]; }
    gcGeomCurveController& Curve(int i) { return *m_curves[i]; }
    // Every sub-body's frame and velocities are finite.
    bool BodiesAreFinite() const;

private:
    void MakeCreatures(cMemPool& pool);
    void MakeBodies(cMemPool& pool, gcEntityTemplate& bodyTemplate);

    model_animation::AnimatedModel m_rig{2};
    TestFactory* m_pFactory = nullptr;
    gcEntity* m_pCreatures[kMovementNumCreatureKinds][2] = {};
    eDynamicModelTemplate* m_pModelTemplate = nullptr;
    gcEntity* m_pEntities[s_nBodyEntities] = {};
    eSphereShape m_shape{nullptr};
    std::deque<eRigidBodyState> m_bodies;
    std::deque<eRigidBodyControllerConfig> m_configs;
    // Owned, in the pool.
    std::vector<gcParticleSystemController*> m_particles;
    std::vector<gcGeomCurveController*> m_curves;
};
