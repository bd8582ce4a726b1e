#pragma once
// The sound channels and rumble effects an entity template lists: plain
// records owned by the template, stored as polymorphic members of its block.
//
// File blocks (a reader accepts exactly its version, else skips the block
// and fails):
// - gcEntitySoundConfig, version 2: soundData (handle), node (name),
//   startTime (s32), soundFlags (u16).
// - gcEntityRumbleConfig, version 1: rumbleStart (s32), endTime (s32),
//   radius, rumbleStrength, shakeStrength (f32). The listener is run-time
//   state and never stored.
#include "core/cBase.h"
#include "core/cHandle.h"
#include "core/cName.h"
#include "core/cTypeRegistration.h"
#include "platform/eSoundData.h"

#include <cstdint>

class gcEntity;

class gcEntitySoundConfig : public cBase {
    // Type id 161, parent cBase, created by New.
    C_TYPE(gcEntitySoundConfig)

public:
    // Bit of m_nSoundFlags: the play state is sent by the controlling peer.
    static constexpr uint16_t SOUND_REPLICATED = 0x1;

    explicit gcEntitySoundConfig(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The sound data's name as its handle gives it (gcHandleName).
    void GetName(char* pBuffer) const override;
    // Every field of a sound configuration (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the sound data.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cHandleT<eSoundData> m_soundData;
    // Model node the sound follows.
    cName m_node;
    // Entity age (ticks) at which the channel starts by itself.
    int32_t m_nStartTime = 0;
    uint16_t m_nSoundFlags = SOUND_REPLICATED;
};

class gcEntityRumbleConfig : public cBase {
    // Type id 162, parent cBase, created by New.
    C_TYPE(gcEntityRumbleConfig)

public:
    explicit gcEntityRumbleConfig(cBase* pOwner) : cBase(pOwner) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The stored fields and the listener of a rumble configuration (another
    // class is refused).
    void AssignCopy(cBase const* pSource) override;

    // Entity age (ticks) at which the effect starts at full strength.
    int32_t m_nRumbleStart = 0;
    // Age after which it stops, and the divisor of its time fade; 0:
    // endless, no time fade.
    int32_t m_nEndTime = 0;
    // Distance at which the effect has faded to nothing.
    float m_fRadius = 10.0f;
    float m_fRumbleStrength = 1.0f;
    float m_fShakeStrength = 0.0f;
    // Run-time only: when set, only the player whose entity this is feels
    // the effect. Held by handle: the entity may go before the template.
    cHandleT<gcEntity> m_listener;
};
