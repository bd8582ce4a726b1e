/*
 * Runs events, stores them in blocks and carries their parameters over bit streams. Run makes a
 * gcScope, which links an item onto a global chain; the action list finds its frame through that
 * chain and leaves its result in the caller's stack data. Nested runs share one depth and one
 * statement budget, kept in statics. Scopes must end in the reverse order of their making, since
 * each restores the item that was current before it.
 */
#include "script/gcEvent.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cReadBlock.h"
#include "core/cWriteBlock.h"
#include "math/mOCS.h"

#include <cstring>

C_TYPE_DEFINE(gcEvent, cBase, .m_nTypeId = 105);

gcEvent::gcStack* gcEvent::gcStack::s_pCurStackItem = nullptr;
int gcEvent::gcStack::s_nDepth = 0;
int gcEvent::gcStack::s_nStatementsLeft = gcEvent::s_nRunStatementBudget;
int gcEvent::s_nEnableEvents = 1;

namespace {

constexpr unsigned int kEventVersion = 2;
constexpr uint32_t kStopBits = gcEventStackData::s_nReturn | gcEventStackData::s_nBreak;

} // namespace

// pName is kept as a pointer, so the text must outlive the event. A GUID of zero stands for none
// given yet.
gcEvent::gcEvent(cBase* pOwner, char const* pName) : cBase(pOwner), m_actions(this), m_pName(pName), m_guid{} {}

gcEvent& gcEvent::operator=(gcEvent const& source)
{
    m_actions = source.m_actions;
    m_pName = source.m_pName;
    return *this;
}

void gcEvent::AssignCopy(cBase const* pSource)
{
    if (auto const* pEvent = dcast<gcEvent const*>(pSource))
        *this = *pEvent;
}

void gcEvent::CopyGUID(gcEvent const& source)
{
    // Generates into the const source, whose GUID is mutable. If both were left at zero, each
    // would get a GUID of its own on its first write and the two would not match.
    if (source.m_guid.m_nFirst == 0 && source.m_guid.m_nSecond == 0)
        source.m_guid = cGUID::Generate();
    m_guid = source.m_guid;
}

void gcEvent::Write(cFile& file) const
{
    if (m_guid.m_nFirst == 0 && m_guid.m_nSecond == 0)
        m_guid = cGUID::Generate();
    cWriteBlock block(file, kEventVersion);
    m_actions.Write(block);
    block.Write(m_guid);
}

bool gcEvent::Read(cFile& file, cMemPool*)
{
    cReadBlock block(file, kEventVersion, true);
    if (block.GetVersion() != kEventVersion) {
        block.Skip();
        return false;
    }
    m_actions.Read(block);
    block.Read(m_guid);
    return true;
}

void gcEvent::GetName(char* pBuffer) const
{
    // AppendText looks for the end of the text already there, so the buffer has to be terminated
    // first.
    pBuffer[0] = '\0';
    if (m_pName)
        gcExpression::AppendText(pBuffer, m_pName);
}

void gcEvent::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                              unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_actions.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcEvent::Run(gcEventParams* pParams, gcEventStackData& stackData) const
{
    // The test is for exactly 1, so a counter of 0 or 2 keeps events off. A run that does not
    // happen hands back the result the caller had put in stackData.
    if (!m_actions.GetFirst() || s_nEnableEvents != 1)
        return stackData.m_fResult;
    gcScope scope(this, pParams, &stackData);
    if (!scope.IsPushed())
        return stackData.m_fResult;
    // Stack data from an earlier run may still hold a stop bit, and Evaluate would then leave
    // before its first statement. Bits set during this run stay set afterwards.
    stackData.m_nFlags &= ~kStopBits;
    m_actions.Evaluate();
    return stackData.m_fResult;
}

// An empty chain takes the item whatever is left of the budget, as it is refilled below. At depth
// 99 a nested item can still go on, making 100; at 100 it is refused.
gcEvent::gcScope::gcScope(gcEvent const* pEvent, gcEventParams* pParams, gcEventStackData* pStackData)
    : m_item{gcStack::s_pCurStackItem, nullptr, pEvent, pParams, pStackData},
      m_bPushed(gcStack::s_nDepth == 0 || (gcStack::s_nDepth < s_nMaxRunDepth && gcStack::s_nStatementsLeft > 0))
{
    if (!m_bPushed)
        return;
    if (gcStack::s_nDepth == 0)
        gcStack::s_nStatementsLeft = s_nRunStatementBudget;
    gcStack::s_pCurStackItem = &m_item;
    ++gcStack::s_nDepth;
}

gcEvent::gcScope::~gcScope()
{
    // A scope that was refused must not pop, or it would take off an item that belongs to another
    // run.
    if (!m_bPushed)
        return;
    --gcStack::s_nDepth;
    gcStack::s_pCurStackItem = m_item.m_pPrev;
    if (gcStack::s_nDepth == 0)
        gcStack::s_nStatementsLeft = s_nRunStatementBudget;
}

// ---------------------------------------------------------------------------
// gcEvent::gcLoop

gcEvent::gcLoop::gcLoop()
    : m_pStackData(GetCurStackData()), m_pSavedIterator(m_pStackData ? m_pStackData->m_pIterator : nullptr),
      m_fResult(0.0f)
{
}

gcEvent::gcLoop::~gcLoop()
{
    if (!m_pStackData)
        return;
    // Puts back the iterator of an enclosing loop. Only break is cleared: a return stays set, so
    // the list that holds the loop statement stops too.
    m_pStackData->m_pIterator = m_pSavedIterator;
    m_pStackData->m_nFlags &= ~gcEventStackData::s_nBreak;
}

bool gcEvent::gcLoop::Update(cBase* pObject, gcExpressionList const& body)
{
    // Outside a running frame there is nothing to iterate for.
    if (!m_pStackData || !SpendStatement())
        return false;
    m_pStackData->m_pIterator = pObject;
    body.Evaluate();
    m_fResult = m_pStackData->m_fResult;
    return (m_pStackData->m_nFlags & kStopBits) == 0;
}

// ---------------------------------------------------------------------------
// gcEventParams

namespace {

constexpr int kPositionIntBits = 14;
constexpr int kPositionFracBits = 11;
constexpr int kAngleIntBits = 9;
constexpr int kAngleFracBits = 2;
constexpr int kCharBits = 16;

cBase* ResolveStreamed(cInStream& stream)
{
    cHandle handle;
    handle.Read(stream);
    return handle.Get();
}

void WriteObject(cOutStream& stream, cBase const* pObject) { cHandle(dcast<cObject const*>(pObject)).Write(stream); }

} // namespace

void gcEventParams::Write(cOutStream& stream) const
{
    WriteObject(stream, m_pInitiator);
    for (cBase const* pParticipant : m_pParticipants)
        WriteObject(stream, pParticipant);
    stream.Write(m_pLocation ? 1u : 0u, 1, false);
    if (m_pLocation) {
        stream.Write(m_pLocation->position.x, kPositionIntBits, kPositionFracBits, false);
        stream.Write(m_pLocation->position.y, kPositionIntBits, kPositionFracBits, false);
        stream.Write(m_pLocation->position.z, kPositionIntBits, kPositionFracBits, false);
        float fHeading = 0.0f;
        float fPitch = 0.0f;
        float fRoll = 0.0f;
        m_pLocation->GetHPR(&fHeading, &fPitch, &fRoll);
        stream.Write(fHeading, kAngleIntBits, kAngleFracBits, true);
        stream.Write(fPitch, kAngleIntBits, kAngleFracBits, true);
        stream.Write(fRoll, kAngleIntBits, kAngleFracBits, true);
    }
    // The stream form counts characters in 16 bits.
    unsigned int nLength = 0;
    // Stops at 65535, the largest count 16 bits hold. A null text goes out as length 0, so the
    // reader cannot tell it from an empty one.
    if (m_pText)
        while (m_pText[nLength] && nLength < 0xFFFF)
            ++nLength;
    stream.Write(nLength, kCharBits, true);
    for (unsigned int i = 0; i < nLength; ++i)
        stream.Write(static_cast<unsigned int>(m_pText[i]), kCharBits, false);
}

// The caller points m_pLocation and m_pText at its storage beforehand. m_bHandled is not in the
// stream and keeps its value.
void gcEventParams::Read(cInStream& stream)
{
    m_pInitiator = ResolveStreamed(stream);
    for (cBase*& rpParticipant : m_pParticipants)
        rpParticipant = ResolveStreamed(stream);
    unsigned int nPresent = 0;
    stream.Read(nPresent, 1, false);
    if (nPresent) {
        // Read whether or not there is a frame to store them in, so that the
        // fields after them stay in place.
        mOCS location = mOCS::Identity();
        stream.Read(location.position.x, kPositionIntBits, kPositionFracBits, false);
        stream.Read(location.position.y, kPositionIntBits, kPositionFracBits, false);
        stream.Read(location.position.z, kPositionIntBits, kPositionFracBits, false);
        float fHeading = 0.0f;
        float fPitch = 0.0f;
        float fRoll = 0.0f;
        stream.Read(fHeading, kAngleIntBits, kAngleFracBits, true);
        stream.Read(fPitch, kAngleIntBits, kAngleFracBits, true);
        stream.Read(fRoll, kAngleIntBits, kAngleFracBits, true);
        if (m_pLocation) {
            m_pLocation->position = location.position;
            m_pLocation->SetHPR(fHeading, fPitch, fRoll);
        }
    } else {
        // Drops the caller's storage pointer, so it has to be set again before these parameters
        // can receive another location.
        m_pLocation = nullptr;
    }
    unsigned int nLength = 0;
    stream.Read(nLength, kCharBits, true);
    unsigned int nKept = 0;
    // With 200 characters sent, all 200 are read, the first 127 are stored at 0 to 126 and the
    // terminator goes to 127.
    for (unsigned int i = 0; i < nLength; ++i) {
        unsigned int nChar = 0;
        stream.Read(nChar, kCharBits, false);
        if (m_pText && nKept < s_nTextCapacity - 1)
            m_pText[nKept++] = static_cast<char16_t>(nChar);
    }
    if (m_pText)
        m_pText[nKept] = u'\0';
}
