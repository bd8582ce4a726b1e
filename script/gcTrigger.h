#pragma once
// A trigger: a placed volume of the world that runs script when entities
// enter it, stay in it or leave it. The trigger does no work per frame: the
// entities' trigger query finds its volume and runs its three events.
// Enabling links the volume into the current map's world and tells the
// active entities (which run "OnEnter" and "OnInside" for those inside);
// disabling unlinks it and tells them again ("OnExit").
//
// The trigger block: version 4 (read: 3 and 4, with a readable object
// part), the object block, activeAtStart (u8, any non-zero byte true), the
// events "OnEnter", "OnInside", "OnExit", the volume's block, the kind
// (s32), the target's reference record, the category count (s32) and the
// keys (each the enumeration's reference record and the entry word, u32),
// then, from version 4, the reserved word (u32). A version-3 block leaves
// the reserved word as it was. A negative category count, or one with more
// keys than the rest of the block holds, fails the file and the read, at
// the block's end. A read trigger is disabled.
#include "core/cArray.h"
#include "core/cHandle.h"
#include "core/cObject.h"
#include "core/cTypeRegistration.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"
#include "world/eVolume.h"

#include <cstdint>

class cMemPool;

class gcTrigger : public cObject {
    // Type id 155, parent cObject, folder "Triggers", extension "trg", flags 0.
    C_TYPE(gcTrigger)

public:
    // Which entities an enabled trigger reacts to. The kind becomes the
    // volume's type bits: every entity's query carries bit 2, a player's
    // also bit 4, and no query carries bit 1. Any other kind leaves the
    // volume's type bits and target as they are.
    enum gcKind : int32_t {
        KindNone = 1,
        // Every entity, or only the object that the target names.
        KindEntity = 2,
        KindPlayer = 4,
    };

    // Owned by pOwner: the three empty events, no categories, reserved
    // 0xFFFFFFFF, active at start, kind 4, no target, and a new volume that
    // the trigger owns.
    explicit gcTrigger(cBase* pOwner);
    // The volume leaves its room or world.
    ~gcTrigger() override = default;

    void Write(cFile& file) const override;
    // Versions 3 and 4, else the block is skipped and the trigger keeps its
    // fields: false. The target is cleared before it is read; the events,
    // the target and the keys are read into the pool that owns the trigger.
    bool Read(cFile& file, cMemPool* pPool) override;
    // The object part, the events (deep copies), the categories, reserved,
    // activeAtStart, kind, target and the volume's settings.
    void AssignCopy(cBase const* pSource) override;
    // The object part, the statements of the events, the enumerations of
    // the keys, the target and the volume.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Enables (bOn) or disables the trigger; nothing when it already is so.
    // Enabling moves a volume of another world into the current map's world
    // (placed again at its own frame; kept where it is without a map), links
    // it and sets its type bits and target from the kind; disabling unlinks
    // it. Either way the active entities are told last.
    void Activate(bool bOn);
    // The volume: its flag byte's in-world bit is the enabled state.
    eVolume& GetVolume() { return m_volume; }
    eVolume const& GetVolume() const { return m_volume; }
    bool IsEnabled() const { return (m_volume.m_nVolumeFlags & eVolume::FLAG_IN_WORLD) != 0; }

    gcEvent m_onEnter;
    gcEvent m_onInside;
    gcEvent m_onExit;
    // The entity categories the trigger reacts to; empty: every entity.
    cArray<gcEnumerationKey> m_categories;
    // Stored from version 4 and copied; nothing reads it.
    uint32_t m_nReserved = 0xFFFFFFFF;
    // Enabled when its region enters the world.
    bool m_bActiveAtStart = true;
    int32_t m_nKind = KindPlayer;
    // With kind 2, the one object the trigger reacts to; resolved when the
    // trigger is enabled.
    cHandle m_target;

private:
    eVolume m_volume;
};
