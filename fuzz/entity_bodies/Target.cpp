// The movement records and replication groups of the rigid-body, partial
// body, look-at, particle system and geometry curve controllers, read from
// outside bytes: the first byte picks the kind (MovementKind), bit 0 of the
// second the full-state flag, the rest is the stream, read into entity 0 of
// the movement world (fuzz/entity_bodies/MovementWorld.h), or entity 2
// for a rigid body without physics. Its state is then updated, written and
// read into entity 1, which (updated too) writes the same bits; no value that is not
// finite reaches a simulated body. Everything is deleted: the pool must be
// as it was.
#include "fuzz/entity_bodies/MovementWorld.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

#include "core/cInStream.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcRigidBodyController.h"
#include "net/gcReplicationVisitor.h"

#include <cstring>
#include <vector>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity movement", 1u << 20, 0);
    return s_pool;
}

template <class T>
void In(T& object, bool bFull, uint8_t const* pData, int nSize)
{
    cInStream in(pData, nSize);
    gcReplicationVisitor visitor(bFull ? gcReplicationVisitor::MODE_SAVE_READ
                                       : gcReplicationVisitor::MODE_NET_UPDATE_READ);
    if (bFull)
        visitor.SetMemCardStream(&in);
    else
        visitor.SetNetStream(&in, 0, false, false);
    object.Replicate(&visitor);
}

void Update(gcPartialEntityController& controller) { controller.Update(20); }
void Update(gcSubGeomController& controller) { controller.Update(20); }

// Read from the input into from, updated, written, read into to, written again: the
// same bytes.
template <class T>
void CheckGroups(T& from, T& to, bool bFull, uint8_t const* pData, int nSize)
{
    In(from, bFull, pData, nSize);
    Update(from);
    MovementBytes const sent = ReplicateOut(from, bFull);
    In(to, bFull, sent.data(), static_cast<int>(sent.size()));
    // A network read queues what a full-state read starts: the receiver's
    // update starts it too.
    Update(to);
    FuzzCheck(ReplicateOut(to, bFull) == sent, "a copy sends other bits");
}

void CheckRigidBody(MovementWorld& world, int nFrom, bool bFull, uint8_t const* pData, int nSize)
{
    gcEntityController& from = *world.Entity(nFrom).m_controllers[0];
    gcEntityController& to = *world.Entity(1).m_controllers[0];
    {
        cInStream in(pData, nSize);
        from.ReadMovement(in, bFull);
    }
    FuzzCheck(world.BodiesAreFinite(), "a value that is not finite reached a body");
    from.Move(20);
    MovementBytes const sent = MovementOut(from, bFull);
    {
        cInStream in(sent.data(), static_cast<int>(sent.size()));
        to.ReadMovement(in, bFull);
    }
    FuzzCheck(world.BodiesAreFinite(), "a written value that is not finite reached a body");
    FuzzCheck(nFrom == 2 || MovementOut(to, bFull) == sent, "a copy sends another record");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 2 || nSize > 8192)
        return 0;
    FileSettings settings;
    cMemPool& pool = Pool();
    int const nKind = pData[0] % MovementNumKinds;
    bool const bFull = (pData[1] & 1) != 0;
    uint8_t const* const pStream = pData + 2;
    int const nStream = static_cast<int>(nSize - 2);
    {
        FuzzPoolCheck check(pool);
        MovementWorld world(pool);
        switch (nKind) {
        case MovementRigidBody: CheckRigidBody(world, 0, bFull, pStream, nStream); break;
        case MovementRigidBodyWithoutPhysics: CheckRigidBody(world, 2, bFull, pStream, nStream); break;
        case MovementPartialBody:
            CheckGroups(*world.Entity(0).m_partialControllers[0], *world.Entity(1).m_partialControllers[0], bFull,
                        pStream, nStream);
            break;
        case MovementLookAt:
            CheckGroups(*world.Entity(0).m_partialControllers[1], *world.Entity(1).m_partialControllers[1], bFull,
                        pStream, nStream);
            break;
        case MovementParticleSystem: CheckGroups(world.Particle(0), world.Particle(1), bFull, pStream, nStream); break;
        default: CheckGroups(world.Curve(0), world.Curve(1), bFull, pStream, nStream); break;
        }
    }
    return 0;
}
