/*
 * Carries out the two script statements that switch a timer or a trigger on or off. Evaluate first
 * asks HoldsGameState whether this console may change the state, then resolves the typed
 * reference, and only then calls Activate on the object found. The two classes have the same shape
 * and share the helpers for reading flags and building text; the timer adds a reset flag. Write
 * and Read must keep the same field order: reference first, then the flags.
 */
#include "script/gcDoActivate.h"

#include "camera/gcStreamedCinematic.h"
#include "net/gcNetGame.h"
#include "script/gcStatementBlocks.h"

namespace {

constexpr unsigned int kVersion = 1;

// Whether this console holds the state that a network game keeps in step:
// no network game runs, this console is its server, or a full-screen
// streamed cinematic is in progress.
bool HoldsGameState()
{
    // The flags are copied once, so both tests below judge the same value. With the running bit
    // set and the server bit clear, as on a client, only a full-screen cinematic makes the result
    // true.
    uint32_t const nFlags = gcNetGame::s_nFlags;
    return (nFlags & gcNetGame::s_nRunning) == 0 || (nFlags & gcNetGame::s_nServer) != 0 ||
        gcStreamedCinematic::IsFullscreenInProgress();
}

bool ReadFlag(cReadBlock& block)
{
    // Starting from 0 means that a read which stores nothing gives false.
    unsigned char nValue = 0;
    block.Read(nValue);
    return nValue != 0;
}

// Appends the reference's text and the call of the operation.
void AppendCall(char* pBuffer, gcDesiredObject const& reference, char const* pOperation)
{
    reference.GetText(pBuffer);
    gcExpression::AppendTextF(pBuffer, ".%s( )", pOperation);
}

} // namespace

C_TYPE_DEFINE(gcDoTimerActivate, gcAction, .m_nTypeId = 223);
C_TYPE_DEFINE(gcDoTriggerActivate, gcAction, .m_nTypeId = 251);

// ---------------------------------------------------------------------------
// Timers

void gcDoTimerActivate::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        // The reference writes its own nested block straight to the file, so it lands between the
        // base statement's data and the flag bytes.
        m_timer.Write(file);
        block.Write(m_bActivate);
        block.Write(m_bReset);
    });
}

bool gcDoTimerActivate::Read(cFile& file, cMemPool* pPool)
{
    // The lambda returns nothing, so the reference's result is carried out in this variable. It
    // starts true so that bRead alone decides if the lambda is not run. The flags are read even
    // when the reference fails.
    bool bTimer = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        bTimer = m_timer.Read(file, gcOwningPool(this));
        m_bActivate = ReadFlag(block);
        m_bReset = ReadFlag(block);
    });
    return bRead && bTimer;
}

void gcDoTimerActivate::AssignCopy(cBase const* pSource)
{
    // The cast is unchecked and the result is used at once, so the caller must pass a non-null
    // gcDoTimerActivate.
    auto const* p = static_cast<gcDoTimerActivate const*>(pSource);
    gcAction::operator=(*p);
    m_timer = p->m_timer;
    m_bActivate = p->m_bActivate;
    m_bReset = p->m_bReset;
}

void gcDoTimerActivate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                        void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_timer.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoTimerActivate::Evaluate() const
{
    // This test comes before the reference is resolved, so a console that does not hold the state
    // does no lookup at all.
    if (!HoldsGameState())
        return 0.0f;
    gcTimer* const pTimer = m_timer.Get(false);
    if (!pTimer)
        return 0.0f;
    pTimer->Activate(m_bActivate, m_bReset);
    return 1.0f;
}

void gcDoTimerActivate::GetText(char* pBuffer) const
{
    // Deactivate is tested first, so a reset flag left set on a stopping statement does not show
    // in the text.
    AppendCall(pBuffer, m_timer, !m_bActivate ? "Deactivate" : m_bReset ? "ActivateReset" : "Activate");
}

// ---------------------------------------------------------------------------
// Triggers

void gcDoTriggerActivate::Write(cFile& file) const
{
    gcWriteNested<gcAction>(*this, file, kVersion, [&](cWriteBlock& block) {
        m_trigger.Write(file);
        block.Write(m_bActivate);
    });
}

bool gcDoTriggerActivate::Read(cFile& file, cMemPool* pPool)
{
    // Works as in the timer's Read: the reference's failure is kept here and joined with the
    // block's own result at the end.
    bool bTrigger = true;
    bool const bRead = gcReadNested<gcAction>(*this, file, pPool, kVersion, [&](cReadBlock& block) {
        bTrigger = m_trigger.Read(file, gcOwningPool(this));
        m_bActivate = ReadFlag(block);
    });
    return bRead && bTrigger;
}

void gcDoTriggerActivate::AssignCopy(cBase const* pSource)
{
    // As for the timer, the source must be a non-null object of this very class.
    auto const* p = static_cast<gcDoTriggerActivate const*>(pSource);
    gcAction::operator=(*p);
    m_trigger = p->m_trigger;
    m_bActivate = p->m_bActivate;
}

void gcDoTriggerActivate::VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*),
                                          void* pData, unsigned int nFlags)
{
    cBase::VisitReferences(nMask, pFrom, pVisitor, pData, nFlags);
    m_trigger.VisitReferences(nMask, this, pVisitor, pData, nFlags);
}

float gcDoTriggerActivate::Evaluate() const
{
    if (!HoldsGameState())
        return 0.0f;
    gcTrigger* const pTrigger = m_trigger.Get(false);
    if (!pTrigger)
        return 0.0f;
    pTrigger->Activate(m_bActivate);
    // The result reports that a trigger was found and called, not that its state changed; enabling
    // one that is already enabled also gives 1.0.
    return 1.0f;
}

void gcDoTriggerActivate::GetText(char* pBuffer) const
{
    AppendCall(pBuffer, m_trigger, m_bActivate ? "Activate" : "Deactivate");
}
