// An entity's movement record or a partial controller's replication
// groups, read from outside bytes into the movement world
// (fuzz/entity_movement/MovementWorld.h).
//
// Input: a kind byte (modulo the kinds, MovementKind), a byte whose bit 0
// is the full-state flag, then the stream.
//
// The creatures' records, read by the current controller's ReadMovement (a
// player biped and a computer-driven biped, each with and without a
// character controller, and a computer-driven flyer): the read stays
// inside the bytes; no value that is not finite reaches the model, the
// common state or the character controller, before or after a frame of the
// controller (update, move, and for a biped the post-physics move); what
// the entity then writes, read by the kind's second entity placed far away
// (so that it snaps) and written again, gives the same values (the
// gravity's angles to their resolution, its heading away from the poles,
// where it is not defined).
//
// The rigid body's record (with and without a simulated controller) and
// the groups of a partial body, a look-at, a particle system and a
// geometry curve controller: no value that is not finite reaches a
// simulated body; the state is updated, written and read into entity 1,
// which (updated too) writes the same bits.
//
// Everything is deleted: the pool must be as it was.
#include "fuzz/entity_movement/MovementWorld.h"
#include "fuzz/support/FuzzSupport.h"
#include "tests/fixtures/TestFactory.h"

#include "core/cInStream.h"
#include "entity/controllers/gcCreatureController.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "entity/controllers/gcPartialEntityController.h"
#include "entity/controllers/gcRigidBodyController.h"
#include "net/gcReplicationVisitor.h"
#include "physics/dynamics/eBipedController.h"

#include <cmath>
#include <vector>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity movement", 8u << 20, 0);
    return s_pool;
}

bool Finite(mVec3 const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckFinite(gcEntity& entity)
{
    mOCS const& frame = gcCreatureController::UpToDateFrame(entity.GetModel());
    FuzzCheck(Finite(frame.position) && Finite(frame.right) && Finite(frame.forward) && Finite(frame.up),
              "the model's frame is not finite");
    gcEntityControllerCommonState const* const pCommon = entity.GetCommonControllerState();
    FuzzCheck(pCommon != nullptr, "the entity has no common state");
    for (float f : pCommon->m_desiredHPR)
        FuzzCheck(std::isfinite(f), "a desired angle is not finite");
    for (float f : pCommon->m_snapPosition)
        FuzzCheck(std::isfinite(f), "the snap position is not finite");
    FuzzCheck(std::isfinite(pCommon->m_fMoveSpeedScale) && std::isfinite(pCommon->m_fDesiredMoveHeading) &&
                  std::isfinite(pCommon->m_fDesiredMovePitch) && Finite(pCommon->m_velocity),
              "the common state's movement is not finite");
    FuzzCheck(pCommon->m_nRemoteBlendCountdown >= 0 && pCommon->m_nRemoteBlendCountdown <= 3,
              "the blend countdown is out of range");
    if (auto const* pBiped = dcast<eBipedController const*>(entity.GetModel().GetCurrentPhysicsController())) {
        FuzzCheck(Finite(pBiped->m_gravityDir) && Finite(pBiped->m_desiredVelocity), "the character is not finite");
        FuzzCheck(Finite(pBiped->m_desiredOrientation.right) && Finite(pBiped->m_desiredOrientation.forward) &&
                      Finite(pBiped->m_desiredOrientation.up),
                  "the character's orientation is not finite");
    }
}

// The values of a creature's record as written: the creature record, then
// a biped's physics section.
std::vector<float> Values(MovementBytes const& bytes, int nBits, bool bBiped)
{
    cInStream in(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<float> values;
    auto fixed = [&](int nInt, int nFrac, bool bShortcut) {
        float f = 0.0f;
        in.Read(f, nInt, nFrac, bShortcut);
        values.push_back(f);
        return f;
    };
    for (int i = 0; i < 3; ++i)
        fixed(14, 11, false);
    for (int i = 0; i < 3; ++i)
        fixed(9, 2, true);
    if (fixed(3, 8, true) != 0.0f) {
        fixed(9, 2, true);
        fixed(9, 2, true);
    }
    if (bBiped) {
        unsigned int nBit = 0;
        in.Read(nBit, 1, false);
        values.push_back(static_cast<float>(nBit));
        if (nBit) {
            unsigned int nWallWalk = 0;
            int nShape = 0;
            unsigned int nMask = 0;
            in.Read(nWallWalk, 1, false);
            in.Read(nShape, 4, true);
            in.Read(nMask, 32, true);
            values.push_back(static_cast<float>(nWallWalk));
            values.push_back(static_cast<float>(nShape));
            values.push_back(static_cast<float>(nMask & 0xFFFF));
            values.push_back(static_cast<float>(nMask >> 16));
            fixed(9, 2, true);
            fixed(9, 2, true);
        }
    }
    FuzzCheck(in.m_nBitPos == nBits, "a record does not read back to its length");
    return values;
}

void CheckCreature(MovementWorld& world, MovementKind eKind, bool bFull, uint8_t const* pData, int nSize)
{
    bool const bBiped = eKind != MovementFlyer;
    gcEntity& entity = world.Creature(eKind, 0);
    gcEntityController& controller = *entity.GetCurrentController();
    cInStream in(pData, nSize);
    controller.ReadMovement(in, bFull);
    FuzzCheck(in.m_nBitPos >= 0, "the read went before the stream");
    CheckFinite(entity);
    controller.Update(20);
    entity.m_nFlags &= ~gcEntity::FLAG_SNAPPED;
    controller.Move(20);
    if (controller.IsPhysicsDriven())
        controller.PostPhysicsMove(20);
    CheckFinite(entity);

    int nBits = 0;
    MovementBytes const first = MovementOut(controller, bFull, &nBits);
    gcEntity& other = world.Creature(eKind, 1);
    mOCS far = mOCS::Identity();
    far.position.Set(1.0e6f, -1.0e6f, 1.0e6f);
    other.GetModel().PlaceAt(far);
    cInStream back(first.data(), static_cast<int>(first.size()));
    other.GetCurrentController()->ReadMovement(back, false);
    FuzzCheck(back.m_nBitPos == nBits, "a record reads back to another length");
    CheckFinite(other);
    int nBitsAgain = 0;
    MovementBytes const second = MovementOut(*other.GetCurrentController(), false, &nBitsAgain);
    std::vector<float> const a = Values(first, nBits, bBiped);
    std::vector<float> const b = Values(second, nBitsAgain, bBiped);
    FuzzCheck(a.size() == b.size(), "a record reads back with other fields");
    // The second entity reads without the full-state flag, so it sends the
    // orientation it read; only a biped's gravity, its last two values,
    // goes through a direction and back.
    size_t const nGravity = bBiped && a.size() > 10 ? a.size() - 2 : a.size();
    for (size_t i = 0; i < nGravity; ++i)
        FuzzCheck(a[i] == b[i], "a value reads back changed");
    if (nGravity < a.size()) {
        FuzzCheck(std::fabs(a[nGravity + 1] - b[nGravity + 1]) <= 0.5f, "the gravity's pitch reads back changed");
        // At the poles the heading is not defined.
        if (std::fabs(a[nGravity + 1]) < 89.0f)
            FuzzCheck(std::fabs(std::remainder(a[nGravity] - b[nGravity], 360.0f)) <= 0.5f,
                      "the gravity's heading reads back changed");
    }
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

// Read from the input into from, updated, written, read into to, written
// again: the same bytes.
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
    auto const eKind = static_cast<MovementKind>(pData[0] % MovementNumKinds);
    bool const bFull = (pData[1] & kMovementFullState) != 0;
    uint8_t const* const pStream = pData + 2;
    int const nStream = static_cast<int>(nSize - 2);
    {
        FuzzPoolCheck check(pool);
        MovementWorld world(pool);
        switch (eKind) {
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
        case MovementGeomCurve: CheckGroups(world.Curve(0), world.Curve(1), bFull, pStream, nStream); break;
        default: CheckCreature(world, eKind, bFull, pStream, nStream); break;
        }
    }
    return 0;
}
