#pragma once
// How an entity plays one animation: the animation, the sounds of its
// start and the channel that plays them, the four state events, events tied
// to moments of the animation and switches the controllers read. Controller
// templates own configurations in sets keyed by an enumeration; a custom
// animation holds one.
//
// File blocks (each reader accepts exactly its version, else skips the
// block and fails; a member stored as none leaves the member empty):
// - gcEntityAnimationConfig, version 5: animation (handle), the sounds (s32
//   count, handles), animationFlags (u32), events (a polymorphic member,
//   written as none when empty or when all four action lists are empty),
//   timedEvents (owned array), then an inner block of version 1 holding
//   soundChannel (a polymorphic member).
// - gcAnimationEvents, version 1: the blocks of "OnStarted", "OnUpdated",
//   "OnCompleted" and "OnStopped".
// - gcAnimationEvent, version 1: time (s32), the event's block.
// - gcEntityAnimationConfigSet, version 1: the named-set block (the
//   enumeration), configs (owned array); the set is reset after reading.
#include "core/cArray.h"
#include "core/cBaseArray.h"
#include "core/cBasePtr.h"
#include "core/cHandle.h"
#include "core/cTypeRegistration.h"
#include "models/eAnimation.h"
#include "platform/eSoundData.h"
#include "script/gcEvent.h"
#include "script/gcNamedSet.h"
#include "script/values/gcValue.h"

#include <cstdint>

class gcAnimationEvents : public cBase {
    // Type id 419, parent cBase, created by New.
    C_TYPE(gcAnimationEvents)

public:
    explicit gcAnimationEvents(cBase* pOwner);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // Deep copies of the four events of another set of events (another
    // class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then each event.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Whether all four action lists are empty.
    bool IsEmpty() const;

    gcEvent m_onStarted;
    gcEvent m_onUpdated;
    gcEvent m_onCompleted;
    gcEvent m_onStopped;
};

class gcAnimationEvent : public cBase {
    // Type id 377, parent cBase, created by New.
    C_TYPE(gcAnimationEvent)

public:
    explicit gcAnimationEvent(cBase* pOwner) : cBase(pOwner), m_event(this, "Animation Event") {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The script text of the actions (the first one's GetTextRecursive) cut
    // to 79 characters; "<empty>" without actions.
    void GetName(char* pBuffer) const override;
    // The time and a deep copy of the event (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the event.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Ticks on the animation's clock.
    int32_t m_nTime = 0;
    gcEvent m_event;
};

class gcEntityAnimationConfig : public cBase {
    // Type id 176, parent cBase, created by New.
    C_TYPE(gcEntityAnimationConfig)

public:
    // Bits of m_nAnimationFlags (bits 0 and 1 belong to the player biped's
    // movement).
    enum : uint32_t {
        // Completes at the animation's end, not its end less the ease-out.
        ANIMATION_COMPLETE_AT_END = 0x04,
        // The model's animation state is reset before the animation starts.
        ANIMATION_RESET_STATE = 0x08,
        // The controller does not derive the heading from the movement.
        ANIMATION_KEEP_HEADING = 0x10,
        // The controller skips its heading, pitch and roll handling.
        ANIMATION_SKIP_ORIENTATION = 0x20,
    };

    explicit gcEntityAnimationConfig(cBase* pOwner)
        : cBase(pOwner), m_pSoundChannel(this), m_pEvents(this), m_timedEvents(this)
    {
    }
    // Deep copy: owned objects copied, arrays into this configuration's
    // pool.
    gcEntityAnimationConfig& operator=(gcEntityAnimationConfig const& source);

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The animation's name as its handle gives it (gcHandleName).
    void GetName(char* pBuffer) const override;
    // operator= from another configuration (another class is refused).
    void AssignCopy(cBase const* pSource) override;
    // The visitor call, then the animation, the sounds and the owned
    // objects.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    cHandleT<eAnimation> m_animation;
    // One of them is played when the animation starts.
    cArray<cHandleT<eSoundData>> m_sounds;
    // The entity sound channel that plays the start sound.
    cBasePtrT<gcValue> m_pSoundChannel;
    cBasePtrT<gcAnimationEvents> m_pEvents;
    uint32_t m_nAnimationFlags = 0;
    cBaseArrayT<gcAnimationEvent*> m_timedEvents;
};

class gcEntityAnimationConfigSet : public gcNamedSet {
    // Type id 177, parent gcNamedSet, created by New.
    C_TYPE(gcEntityAnimationConfigSet)

public:
    explicit gcEntityAnimationConfigSet(cBase* pOwner) : gcNamedSet(pOwner), m_configs(this) {}

    void Write(cFile& file) const override;
    bool Read(cFile& file, cMemPool* pPool) override;
    // The enumeration and deep copies of the configurations (another class
    // is refused).
    void AssignCopy(cBase const* pSource) override;
    // The named set's walk, then each configuration.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    // Resizes the configurations: kept below the old size, new slots empty.
    void SetSize(int nCount) override { m_configs.SetSize(nCount); }
    int GetSize() const override { return m_configs.GetSize(); }

    // One configuration per entry of the enumeration; a slot may be empty.
    cBaseArrayT<gcEntityAnimationConfig*> m_configs;
};
