// An entity's movement record read by its current controller's
// ReadMovement: a player biped and a computer-driven biped, each with and
// without a character controller, and a computer-driven flyer, on an
// entity of a fixed template.
//
// Input: a kind byte (modulo the kinds), a byte whose bit 0 is the
// full-state flag, then the stream. Checks: the read stays inside the
// bytes; no value that is not finite reaches the model, the common state or
// the character controller, before or after a frame of the controller
// (update, move, and for a biped the post-physics move); what the entity
// then writes, read by a second entity placed far away (so that it snaps)
// and written again, gives the same values (the gravity's angles to their
// resolution, its heading away from the poles, where it is not defined);
// the pool as it was.
#include "fuzz/entity_movement/MovementWorld.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "physics/dynamics/eBipedController.h"

#include <cmath>
#include <vector>

namespace {

cMemPool& Pool()
{
    static cDynamicMemPool s_pool("Fuzz entity movement", 4u << 20, 0);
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

// The values of a record as written: the creature record, then a biped's
// physics section.
std::vector<float> Values(uint8_t const* pBytes, int nBytes, int nBits, bool bBiped)
{
    cInStream in(pBytes, nBytes);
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

int Write(gcEntityController& controller, uint8_t* pBuffer, int nBytes, bool bFull)
{
    std::fill(pBuffer, pBuffer + nBytes, uint8_t{0});
    cOutStream out(pBuffer, nBytes);
    controller.WriteMovement(out, bFull);
    FuzzCheck(!out.m_bOverflow, "a record overflows its buffer");
    return out.m_nBitPos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    auto const eKind = static_cast<MovementKind>(pData[0] % MovementNumKinds);
    bool const bFull = (pData[1] & kMovementFullState) != 0;
    bool const bBiped = eKind != MovementFlyer;
    cMemPool& pool = Pool();
    {
        FuzzPoolCheck check(pool);
        MovementWorld world(pool, eKind);
        gcEntity& entity = world.Entity(0);
        gcEntityController& controller = world.Controller(0);
        cInStream in(pData + 2, static_cast<int>(nSize - 2));
        controller.ReadMovement(in, bFull);
        FuzzCheck(in.m_nBitPos >= 0, "the read went before the stream");
        CheckFinite(entity);
        controller.Update(20);
        entity.m_nFlags &= ~gcEntity::FLAG_SNAPPED;
        controller.Move(20);
        if (controller.IsPhysicsDriven())
            controller.PostPhysicsMove(20);
        CheckFinite(entity);

        uint8_t first[64];
        uint8_t second[64];
        int const nBits = Write(controller, first, sizeof(first), bFull);
        mOCS far = mOCS::Identity();
        far.position.Set(1.0e6f, -1.0e6f, 1.0e6f);
        world.Entity(1).GetModel().PlaceAt(far);
        cInStream back(first, sizeof(first));
        world.Controller(1).ReadMovement(back, false);
        FuzzCheck(back.m_nBitPos == nBits, "a record reads back to another length");
        CheckFinite(world.Entity(1));
        int const nBitsAgain = Write(world.Controller(1), second, sizeof(second), false);
        std::vector<float> const a = Values(first, sizeof(first), nBits, bBiped);
        std::vector<float> const b = Values(second, sizeof(second), nBitsAgain, bBiped);
        FuzzCheck(a.size() == b.size(), "a record reads back with other fields");
        // The second entity reads without the full-state flag, so it sends
        // the orientation it read; only a biped's gravity, its last two
        // values, goes through a direction and back.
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
    return 0;
}
