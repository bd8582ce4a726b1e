/*
 * Saves, loads, copies and names animation configurations and walks their references. Data is held
 * in nested blocks with a version each, and a reader takes the members in exactly the order the
 * writer put them, so Write and Read must change together. A configuration's block encloses those
 * of its events, while a set leaves its file work and its walk to shared helpers. Copying starts
 * with a class check and then relies on the assignment of the owning members to duplicate what
 * they own. A walk visits the object itself first, then its members with that object as the
 * referrer.
 */
#include "entity/gcEntityAnimationConfig.h"

#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/gcHandleName.h"
#include "entity/gcOwnedNamedSet.h"
#include "render/eNestedBlock.h"
#include "script/gcExpression.h"

#include <cstring>

namespace {
// Raise a block's number when its members or their order change: members carry no names in the
// file and are found by position alone.
constexpr unsigned int kConfigVersion = 5;
constexpr unsigned int kSoundChannelVersion = 1;
constexpr unsigned int kEventsVersion = 1;
constexpr unsigned int kEventVersion = 1;
// The longest script text an animation event is named by.
constexpr size_t kEventNameLength = 79;

using EventMember = gcEvent gcAnimationEvents::*;
// Writing, reading, copying, visiting and the test for emptiness all go through this table. Its
// order is the order in the file, so moving or adding an entry changes the format of the events
// block.
constexpr EventMember s_events[] = {&gcAnimationEvents::m_onStarted, &gcAnimationEvents::m_onUpdated,
                                    &gcAnimationEvents::m_onCompleted, &gcAnimationEvents::m_onStopped};
} // namespace

C_TYPE_DEFINE(gcAnimationEvents, cBase, .m_nTypeId = 419);
C_TYPE_DEFINE(gcAnimationEvent, cBase, .m_nTypeId = 377);
C_TYPE_DEFINE(gcEntityAnimationConfig, cBase, .m_nTypeId = 176);
C_TYPE_DEFINE(gcEntityAnimationConfigSet, gcNamedSet, .m_nTypeId = 177);

// ---------------------------------------------------------------------------
// gcAnimationEvents

gcAnimationEvents::gcAnimationEvents(cBase* pOwner)
    : cBase(pOwner), m_onStarted(this, "OnStarted"), m_onUpdated(this, "OnUpdated"), m_onCompleted(this, "OnCompleted"),
      m_onStopped(this, "OnStopped")
{
}

void gcAnimationEvents::Write(cFile& file) const
{
    eWriteNestedBlock(file, kEventsVersion, [&](cWriteBlock&) {
        for (EventMember pEvent : s_events)
            (this->*pEvent).Write(file);
    });
}

bool gcAnimationEvents::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kEventsVersion, [&](cReadBlock&) {
        bool bRead = true;
        // Read stands to the left of && so that it runs even after an earlier failure. The other
        // way round, a failed OnStarted would leave the remaining three events unread and holding
        // their old contents.
        for (EventMember pEvent : s_events)
            bRead = (this->*pEvent).Read(file, pPool) && bRead;
        return bRead;
    });
}

void gcAnimationEvents::AssignCopy(cBase const* pSource)
{
    auto const* pEvents = dcast<gcAnimationEvents const*>(pSource);
    // Copying onto itself is left out, so an event's actions are not replaced while they are also
    // the source.
    if (!pEvents || pEvents == this)
        return;
    for (EventMember pEvent : s_events)
        (this->*pEvent) = pEvents->*pEvent;
}

void gcAnimationEvents::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The events are direct members, so their addresses are passed and cannot be null.
    for (EventMember pEvent : s_events)
        cVisitReference(nMask, this, &(this->*pEvent), pVisitor, pData, nFlags);
}

// The configuration's Write stores such an object as none, so it comes back from a file as a null
// pointer. Code that uses m_pEvents therefore has to test it first.
bool gcAnimationEvents::IsEmpty() const
{
    for (EventMember pEvent : s_events)
        if ((this->*pEvent).GetActions().GetFirst())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// gcAnimationEvent

void gcAnimationEvent::Write(cFile& file) const
{
    eWriteNestedBlock(file, kEventVersion, [&](cWriteBlock& block) {
        block.Write(m_nTime);
        m_event.Write(file);
    });
}

bool gcAnimationEvent::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kEventVersion, [&](cReadBlock& block) {
        block.Read(m_nTime);
        return m_event.Read(file, pPool);
    });
}

// The caller's buffer needs room for 80 bytes: up to 79 characters and the terminator.
void gcAnimationEvent::GetName(char* pBuffer) const
{
    gcExpression const* pFirst = m_event.GetActions().GetFirst();
    if (!pFirst) {
        std::strcpy(pBuffer, "<empty>");
        return;
    }
    // The text is built in a local buffer of the expression's own capacity, because it may be
    // longer than the caller's buffer. It starts empty, so an expression that adds nothing gives
    // an empty name.
    char text[gcExpression::s_nTextCapacity] = "";
    pFirst->GetTextRecursive(text);
    // A text of 200 characters is cut to 79, with the terminator at index 79; one of 12 is copied
    // whole. memcpy adds no terminator, hence the line after it.
    size_t const nLength = strnlen(text, kEventNameLength);
    std::memcpy(pBuffer, text, nLength);
    pBuffer[nLength] = '\0';
}

void gcAnimationEvent::AssignCopy(cBase const* pSource)
{
    auto const* pEvent = dcast<gcAnimationEvent const*>(pSource);
    if (!pEvent || pEvent == this)
        return;
    m_nTime = pEvent->m_nTime;
    m_event = pEvent->m_event;
}

void gcAnimationEvent::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // The event is part of this object, so the visitor gets this object, not pFrom, as the one
    // that refers to it.
    cVisitReference(nMask, this, &m_event, pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcEntityAnimationConfig

gcEntityAnimationConfig& gcEntityAnimationConfig::operator=(gcEntityAnimationConfig const& source)
{
    // Assigning a configuration to itself must change nothing; without this test the owned objects
    // and arrays would be both source and target.
    if (&source == this)
        return *this;
    m_animation = source.m_animation;
    m_sounds = source.m_sounds;
    // The channel, the events and the timed events were constructed with this configuration as
    // owner, and assignment keeps that owner while the contents are copied.
    m_pSoundChannel = source.m_pSoundChannel;
    m_pEvents = source.m_pEvents;
    m_nAnimationFlags = source.m_nAnimationFlags;
    m_timedEvents = source.m_timedEvents;
    return *this;
}

void gcEntityAnimationConfig::Write(cFile& file) const
{
    eWriteNestedBlock(file, kConfigVersion, [&](cWriteBlock& block) {
        m_animation.Write(block);
        m_sounds.Write(block);
        block.Write(m_nAnimationFlags);
        gcAnimationEvents const* pEvents = m_pEvents.Get();
        // An object whose one action sits in OnStopped is written in full; one with four empty
        // lists leaves the same mark in the file as a null pointer.
        block.WriteBase(pEvents && !pEvents->IsEmpty() ? pEvents : nullptr);
        m_timedEvents.Write(block);
        // The sound channel has a version of its own, apart from the one of the enclosing block.
        eWriteNestedBlock(file, kSoundChannelVersion, [&](cWriteBlock& inner) { m_pSoundChannel.Write(inner); });
    });
}

bool gcEntityAnimationConfig::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kConfigVersion, [&](cReadBlock& block) {
        // The count is compared with its value at the start, so failures from earlier parts of the
        // file are not blamed on this configuration. If it stands at 2 before and after, the read
        // succeeds; at 3 it fails.
        uint32_t const nFailures = file.GetFailureCount();
        // The animation handle is read with the pool this object lives in, or the fallback, while
        // the owned events and channel use the pool passed in.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
        // Reading into a configuration that was used before must not leave the old animation
        // behind, so the handle is emptied first.
        m_animation = cHandleT<eAnimation>();
        m_animation.Read(block, pOwnPool);
        m_sounds.Read(block);
        block.Read(m_nAnimationFlags);
        // Members of another class are left out (the slot stays empty); only
        // a damaged file fails the configuration.
        m_pEvents.Read(block, pPool);
        m_timedEvents.Read(block);
        // The result of the inner block is not used; a problem there counts through the failure
        // count, as with the members above.
        eReadNestedBlock(file, kSoundChannelVersion, [&](cReadBlock& inner) {
            m_pSoundChannel.Read(inner, pPool);
            return true;
        });
        return file.GetFailureCount() == nFailures;
    });
}

// The name is copied whole, without the cut that gcAnimationEvent::GetName makes, so the buffer
// must hold its full length and the terminator.
void gcEntityAnimationConfig::GetName(char* pBuffer) const { std::strcpy(pBuffer, gcHandleName(m_animation)); }

void gcEntityAnimationConfig::AssignCopy(cBase const* pSource)
{
    // A source that is this same object is caught in operator=.
    if (auto const* pConfig = dcast<gcEntityAnimationConfig const*>(pSource))
        *this = *pConfig;
}

void gcEntityAnimationConfig::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                              void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    // Handles are resolved to the objects they name, so the visitor receives the animation and the
    // sounds themselves, not the handles.
    cVisitReference(nMask, this, m_animation.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_sounds.GetSize(); ++i)
        cVisitReference(nMask, this, m_sounds[i].Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pSoundChannel.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_pEvents.Get(), pVisitor, pData, nFlags);
    // Timed events are visited in array order, the same order in which the entity runs them.
    for (int i = 0; i < m_timedEvents.GetSize(); ++i)
        cVisitReference(nMask, this, m_timedEvents[i], pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcEntityAnimationConfigSet

void gcEntityAnimationConfigSet::Write(cFile& file) const { gcWriteOwnedNamedSet(*this, m_configs, file); }

bool gcEntityAnimationConfigSet::Read(cFile& file, cMemPool* pPool)
{
    // The set and its array go to the helper together, since the slots have meaning only alongside
    // the enumeration that is read with them.
    return gcReadOwnedNamedSet(*this, m_configs, file, pPool);
}

void gcEntityAnimationConfigSet::AssignCopy(cBase const* pSource)
{
    auto const* pSet = dcast<gcEntityAnimationConfigSet const*>(pSource);
    if (!pSet || pSet == this)
        return;
    // Both members must be copied: slot i belongs to entry i of the enumeration, so configurations
    // under another enumeration would answer to the wrong keys.
    m_enumeration = pSet->m_enumeration;
    m_configs = pSet->m_configs;
}

void gcEntityAnimationConfigSet::VisitReferences(unsigned int nMask, cBase* pFrom,
                                                 void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                                                 unsigned int nFlags)
{
    // The helper takes pFrom too and covers the named set's own walk, so a call to the base class
    // here would visit the set twice.
    gcVisitOwnedNamedSet(*this, m_configs, nMask, pFrom, pVisitor, pData, nFlags);
}
