#pragma once
// What the entity-movement target and its seeds share: the kinds the
// input's first byte picks, and a world of entities of one template with a
// rigid-body controller, a partial body and a look-at controller on a model
// template of two partial layers and one look-at slot. Entities 0 and 1
// hold a rigid-body physics controller of two sub-bodies as their model's
// current one, entity 2 none; each entity has a particle system and a
// geometry curve controller standing alone.
#include "core/cMemPool.h"
#include "core/cOutStream.h"
#include "net/gcReplicationVisitor.h"
#include "entity/controllers/gcSubGeomController.h"
#include "entity/gcEntity.h"
#include "physics/collision/eSphereShape.h"
#include "physics/dynamics/eRigidBodyController.h"
#include "physics/dynamics/eRigidBodyState.h"

#include <cstdint>
#include <deque>
#include <vector>

class TestFactory;
class eDynamicModelTemplate;

// What the input's first byte picks (modulo their number); the second
// byte's bit 0 is the full-state flag.
enum MovementKind : int {
    MovementRigidBody = 0,
    MovementRigidBodyWithoutPhysics = 1,
    MovementPartialBody = 2,
    MovementLookAt = 3,
    MovementParticleSystem = 4,
    MovementGeomCurve = 5,
    MovementNumKinds = 6,
};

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

// The controller's movement record.
MovementBytes MovementOut(gcEntityController const& controller, bool bFull);

class MovementWorld {
public:
    static constexpr int s_nEntities = 3;
    static constexpr int s_nBodies = 2;

    explicit MovementWorld(cMemPool& pool);
    ~MovementWorld();
    MovementWorld(MovementWorld const&) = delete;
    MovementWorld& operator=(MovementWorld const&) = delete;

    gcEntity& Entity(int i) { return *m_pEntities[i]; }
    gcParticleSystemController& Particle(int i) { return *m_particles[i]; }
    gcGeomCurveController& Curve(int i) { return *m_curves[i]; }
    // Every sub-body's frame and velocities are finite.
    bool BodiesAreFinite() const;

private:
    cMemPool& m_pool;
    TestFactory* m_pFactory = nullptr;
    eDynamicModelTemplate* m_pModelTemplate = nullptr;
    gcEntity* m_pEntities[s_nEntities] = {};
    eSphereShape m_shape{nullptr};
    std::deque<eRigidBodyState> m_bodies;
    std::deque<eRigidBodyControllerConfig> m_configs;
    // Owned, in the pool.
    std::vector<gcParticleSystemController*> m_particles;
    std::vector<gcGeomCurveController*> m_curves;
};
