// Seeds of the entity-movement target, written by the controllers' own
// WriteMovement: each kind, with and without the full-state flag, at rest
// (a speed scale sent as 0, no move angles) and moving (placed, turned,
// heading somewhere), the bipeds' characters wall walking with a mask and a
// slanted gravity.
#include "fuzz/entity_movement/MovementWorld.h"

#include "core/cOutStream.h"
#include "entity/controllers/gcEntityControllerCommonState.h"
#include "physics/dynamics/eBipedController.h"

#include <string>

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz entity movement seeds", 4u << 20, 0);
    char const* const names[MovementNumKinds] = {"player", "player_bare", "npc", "npc_bare", "flyer"};
    for (int nKind = 0; nKind < MovementNumKinds; ++nKind) {
        for (bool bMoving : {false, true}) {
            for (bool bFull : {false, true}) {
                MovementWorld world(pool, static_cast<MovementKind>(nKind));
                gcEntity& entity = world.Entity(0);
                gcEntityControllerCommonState& common = *entity.GetCommonControllerState();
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
                if (auto* pBiped = dcast<eBipedController*>(entity.GetModel().GetCurrentPhysicsController());
                    pBiped && bMoving) {
                    pBiped->EnableWallWalk(true);
                    pBiped->SetCollisionMask(0x00010006u);
                    pBiped->m_gravityDir.Set(0.6f, 0.0f, -0.8f);
                }
                uint8_t buffer[64] = {};
                cOutStream out(buffer, sizeof(buffer));
                world.Controller(0).WriteMovement(out, bFull);
                FuzzBytes const stream(buffer, buffer + (out.m_nBitPos + 7) / 8);
                seeds.Add(std::string(names[nKind]) + (bMoving ? "_moving" : "_rest") + (bFull ? "_full" : ""),
                          FuzzPrefixed(static_cast<uint8_t>(nKind),
                                       FuzzPrefixed(bFull ? kMovementFullState : uint8_t{0}, stream)));
            }
        }
    }
}
