/*
 * Stores, loads, copies and walks the references of cinematics: a timed event, a cinematic that
 * owns a list of events, and an external wrapper that holds one cinematic by value. Write puts the
 * fields into a versioned block and Read takes them back in the same order, so the two must change
 * together. Many reads return nothing; errors show up in the file's failure count, which the event
 * and the cinematic compare with its value from before. A new field also needs a place in the
 * copying code and, if it refers to another object, in VisitReferences.
 */
#include "camera/gcCinematic.h"

#include "camera/gcCinematicInstance.h"
#include "camera/gcVoiceOver.h"
#include "core/cMemPool.h"
#include "core/cReferenceWalk.h"
#include "entity/gcEntityCustomAnimation.h"
#include "render/eNestedBlock.h"
#include "script/gcStateHandler.h"
#include "ui/gcUIDialog.h"

namespace {
constexpr unsigned int kEventVersion = 5;
// The cinematic's Read refuses a block with any other version, so raising this number makes files
// stored earlier unreadable unless Read learns to accept them.
constexpr unsigned int kCinematicVersion = 5;
constexpr unsigned int kExternalVersion = 1;

// Reads a stored element count: 0 or less reads as none, a count of more
// elements than the rest of the block holds at nMinBytes each fails the
// file (and skips the block) before anything is allocated.
bool ReadStoredCount(cReadBlock& block, unsigned int nMinBytes, int* pnCount)
{
    cFile const& file = block.GetFile();
    int nCount = 0;
    block.Read(nCount);
    // Measured after the count was read, so just the bytes left for the elements are counted. With
    // 40 bytes left and 4 per element, 10 passes and 11 fails. The product is taken in 64 bits,
    // since a large count could overflow an int and slip through.
    int64_t const nLeft = int64_t{block.GetEndOffset()} - file.GetCurrentPos();
    if (nCount > 0 && int64_t{nCount} * nMinBytes > nLeft) {
        cArrayFailRead(block);
        return false;
    }
    *pnCount = nCount > 0 ? nCount : 0;
    return true;
}
} // namespace

C_TYPE_DEFINE(gcCinematicEvent, cBase, .m_nTypeId = 356);
C_TYPE_DEFINE(gcCinematic, cObject, .m_nTypeId = 355, .m_pDataDir = "Cinematics", .m_pFileExt = "cin");
C_TYPE_DEFINE(gcExternalCinematic, cObject, .m_nTypeId = 521, .m_pDataDir = "Cinematics", .m_pFileExt = "ecn",
              .m_nFlags = 1);

// ---------------------------------------------------------------------------
// gcCinematicEvent

gcCinematicEvent::gcCinematicEvent(cBase* pOwner)
    : cBase(pOwner), m_onCinematicEvent(this, "OnCinematicEvent"), m_soundSlot(this)
{
}

// Everything goes into one nested block, including the parts written through file, which is the
// same stream the block stands in.
void gcCinematicEvent::Write(cFile& file) const
{
    eWriteNestedBlock(file, kEventVersion, [&](cWriteBlock& block) {
        // The note is stored as its length followed by its characters; Read takes the characters
        // in one go.
        int const nNote = m_note.GetSize();
        block.Write(nNote);
        for (int i = 0; i < nNote; ++i)
            block.Write(m_note[i]);
        block.Write(static_cast<int>(m_time.m_nTicks));
        m_onCinematicEvent.Write(file);
        m_voiceOver.Write(block);
        m_subtitle.Write(block);
        m_speaker.Write(block);
        m_speakerRelationship.Write(block);
        m_soundSlot.Write(block);
        block.Write(m_bUnattached);
        int const nAnimations = m_animations.GetSize();
        block.Write(nAnimations);
        for (int i = 0; i < nAnimations; ++i)
            m_animations[i].Write(block);
    });
}

// Returns false if a count or an allocation fails, or if the file's failure count has risen by the
// end. Fields read before a failure keep their new values, so a failed event may be partly filled.
bool gcCinematicEvent::Read(cFile& file, cMemPool* pPool)
{
    return eReadNestedBlock(file, kEventVersion, [&](cReadBlock& block) {
        uint32_t const nFailures = file.GetFailureCount();
        // References and text are read with the pool this event itself lives in, while the event
        // handler gets the pool passed by the caller.
        cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
        int nNote = 0;
        // A character takes at least 1 byte, which bounds the length by what the block still
        // holds.
        if (!ReadStoredCount(block, 1, &nNote))
            return false;
        if (!m_note.SetSize(nNote, '\0')) {
            cArrayFailRead(block);
            return false;
        }
        if (nNote > 0)
            block.Read(nNote, m_note.GetData());
        int nTime = 0;
        // The time is stored as a plain int of ticks and is read into one before it becomes a time
        // value.
        block.Read(nTime);
        m_time = nTime;
        m_onCinematicEvent.Read(file, pPool);
        m_voiceOver = {};
        m_voiceOver.Read(block, pOwnPool);
        m_subtitle.Read(block, pOwnPool);
        m_speaker = {};
        m_speaker.Read(block, pOwnPool);
        gcReadMessageKey(block, m_speakerRelationship, pOwnPool);
        m_soundSlot.Read(block);
        block.Read(m_bUnattached);
        int nAnimations = 0;
        // Each animation reference is counted as at least 4 bytes, so a damaged count is refused
        // before the array grows.
        if (!ReadStoredCount(block, 4, &nAnimations))
            return false;
        if (!m_animations.SetSize(nAnimations, {})) {
            cArrayFailRead(block);
            return false;
        }
        // Stops at the first failure; the entries after it keep the empty value SetSize gave them.
        for (int i = 0; i < nAnimations && file.GetFailureCount() == nFailures; ++i) {
            m_animations[i] = {};
            m_animations[i].Read(block, pOwnPool);
        }
        return file.GetFailureCount() == nFailures;
    });
}

// A source of another type, or the event itself, changes nothing. The fields are copied one by
// one, so a field missing from this list would keep its old value in the copy.
void gcCinematicEvent::AssignCopy(cBase const* pSource)
{
    auto const* pEvent = dcast<gcCinematicEvent const*>(pSource);
    if (!pEvent || pEvent == this)
        return;
    m_note = pEvent->m_note;
    m_time = pEvent->m_time;
    m_onCinematicEvent = pEvent->m_onCinematicEvent;
    m_voiceOver = pEvent->m_voiceOver;
    m_subtitle = pEvent->m_subtitle;
    m_speaker = pEvent->m_speaker;
    m_speakerRelationship = pEvent->m_speakerRelationship;
    m_soundSlot = pEvent->m_soundSlot;
    m_bUnattached = pEvent->m_bUnattached;
    m_animations = pEvent->m_animations;
}

void gcCinematicEvent::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                       void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_voiceOver.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_subtitle.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_speaker.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_speakerRelationship.Get(), pVisitor, pData, nFlags);
    for (int i = 0; i < m_animations.GetSize(); ++i)
        cVisitReference(nMask, this, m_animations[i].Get(), pVisitor, pData, nFlags);
    // The handler is part of the event and so is passed by address, whereas the voice-over,
    // subtitle and the rest are objects referred to.
    cVisitReference(nMask, this, &m_onCinematicEvent, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_soundSlot.Get(), pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcCinematic

gcCinematic::gcCinematic(cBase* pOwner) : cObject(pOwner), m_events(this), m_onEnded(this, "OnEnded") {}

// The instances go first, while the events and the other members still exist; members are
// destroyed after this body has run. The loop ends because deleting an instance moves
// m_pFirstInstance on.
gcCinematic::~gcCinematic()
{
    // Each instance's destructor takes it off this list.
    while (m_pFirstInstance)
        delete m_pFirstInstance;
}

// The list of instances is deliberately not part of the copy: running instances stay with the
// cinematic they were made from.
gcCinematic& gcCinematic::operator=(gcCinematic const& source)
{
    if (&source == this)
        return *this;
    cObject::operator=(source);
    m_events = source.m_events;
    m_bOption1 = source.m_bOption1;
    m_bInterruptible = source.m_bInterruptible;
    m_bFullscreenSubtitles = source.m_bFullscreenSubtitles;
    m_subtitleWidget = source.m_subtitleWidget;
    m_speakerNameWidget = source.m_speakerNameWidget;
    m_onEnded = source.m_onEnded;
    return *this;
}

void gcCinematic::Write(cFile& file) const
{
    eWriteNestedBlock(file, kCinematicVersion, [&](cWriteBlock& block) {
        // The base writes inside the cinematic's block, which lets Read pass over base and fields
        // together when the version does not match.
        cObject::Write(file);
        m_events.Write(block);
        block.Write(m_bOption1);
        block.Write(m_bInterruptible);
        block.Write(m_bFullscreenSubtitles);
        m_subtitleWidget.Write(block);
        m_speakerNameWidget.Write(block);
        m_onEnded.Write(file);
    });
}

bool gcCinematic::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kCinematicVersion, true);
    if (block.GetVersion() != kCinematicVersion || !cObject::Read(file, pPool)) {
        // Skipping to the block's end leaves the file at whatever follows, so the caller can go on
        // reading after a refused cinematic.
        block.Skip();
        return false;
    }
    // Taken after the base was read, whose own failure is reported by its return value above.
    uint32_t const nFailures = file.GetFailureCount();
    cMemPool* const pOwnPool = cMemPool::GetPoolFromPtrOrFallback(this);
    m_events.Read(block);
    block.Read(m_bOption1);
    block.Read(m_bInterruptible);
    block.Read(m_bFullscreenSubtitles);
    m_subtitleWidget.Read(block, pOwnPool);
    m_speakerNameWidget.Read(block, pOwnPool);
    m_onEnded.Read(file, pPool);
    // Done on success as well, so the file ends up behind the block even if the fields did not use
    // all of it.
    block.Skip();
    return file.GetFailureCount() == nFailures;
}

// A source of another type is ignored; the assignment itself deals with copying onto itself.
void gcCinematic::AssignCopy(cBase const* pSource)
{
    if (auto const* pCinematic = dcast<gcCinematic const*>(pSource))
        *this = *pCinematic;
}

void gcCinematic::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                  void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    for (int i = 0; i < m_events.GetSize(); ++i)
        cVisitReference(nMask, this, m_events[i], pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_subtitleWidget.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, m_speakerNameWidget.Get(), pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_onEnded, pVisitor, pData, nFlags);
}

// ---------------------------------------------------------------------------
// gcExternalCinematic

void gcExternalCinematic::Write(cFile& file) const
{
    // The block is not needed by name, since both parts write through file. The cinematic opens a
    // block of its own inside this one.
    eWriteNestedBlock(file, kExternalVersion, [&](cWriteBlock&) {
        cObject::Write(file);
        m_cinematic.Write(file);
    });
}

// The result covers the wrapper's version and base. A cinematic that could not be read does not
// make this false; its return value is not used.
bool gcExternalCinematic::Read(cFile& file, cMemPool* pPool)
{
    cReadBlock block(file, kExternalVersion, true);
    if (block.GetVersion() != kExternalVersion || !cObject::Read(file, pPool)) {
        block.Skip();
        return false;
    }
    // The inner block skips to its end whatever it holds.
    m_cinematic.Read(file, pPool);
    block.Skip();
    return true;
}

void gcExternalCinematic::Reset(cMemPool*, bool)
{
    // The inner cinematic takes over the wrapper's name, replacing any name it was stored with.
    // The name has to be set before OnNameChanged is called, so that the call sees the new one.
    m_cinematic.SetName(GetNameRecord());
    m_cinematic.OnNameChanged();
}

void gcExternalCinematic::AssignCopy(cBase const* pSource)
{
    auto const* pExternal = dcast<gcExternalCinematic const*>(pSource);
    if (!pExternal || pExternal == this)
        return;
    cObject::operator=(*pExternal);
    // Uses the cinematic's own assignment, so the instances of the inner cinematic stay where they
    // are here too.
    m_cinematic = pExternal->m_cinematic;
}

void gcExternalCinematic::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                          void* pData, unsigned int nFlags)
{
    cObject::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    cVisitReference(nMask, this, &m_cinematic, pVisitor, pData, nFlags);
}
