#pragma once
// The statements that start and stop a timer (gcDoTimerActivate) and
// enable and disable a trigger (gcDoTriggerActivate), chosen by a typed
// reference when the statement runs. Both change state that a network game
// keeps in step from its server, so they act only where this console holds
// that state: no network game runs, this console is its server, or a
// full-screen streamed cinematic is in progress. Elsewhere, and for a
// reference that finds no object of its class, they give 0.0; otherwise
// 1.0 (also when a full timer table refuses the start).
//
// Text: the reference's text, then ".Activate( )", ".ActivateReset( )"
// (timer, with reset) or ".Deactivate( )".
//
// Blocks, version 1 (read: exactly 1): the statement block, the
// reference's block, activate (u8, any non-zero byte true) and, for the
// timer's only, reset (u8).
#include "script/gcDesiredPoint.h"
#include "script/gcExpression.h"

class gcDoTimerActivate : public gcAction {
    // Type id 223, parent gcAction, created by New.
    C_TYPE(gcDoTimerActivate)

public:
    // A new timer reference; start, without reset.
    explicit gcDoTimerActivate(cBase* pOwner) : gcAction(pOwner), m_timer(this) {}

    void Write(cFile& file) const override;
    // The reference is read into the pool that owns the statement.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Starts (with reset, from 0) or stops the timer.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    gcDesiredTimer m_timer;
    bool m_bActivate = true;
    // With activate, the elapsed time becomes 0 first.
    bool m_bReset = false;
};

class gcDoTriggerActivate : public gcAction {
    // Type id 251, parent gcAction, created by New.
    C_TYPE(gcDoTriggerActivate)

public:
    // A new trigger reference; enable.
    explicit gcDoTriggerActivate(cBase* pOwner) : gcAction(pOwner), m_trigger(this) {}

    void Write(cFile& file) const override;
    // The reference is read into the pool that owns the statement.
    bool Read(cFile& file, cMemPool* pPool) override;
    void AssignCopy(cBase const* pSource) override;
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;

    // Enables or disables the trigger.
    float Evaluate() const override;
    void GetText(char* pBuffer) const override;

    gcDesiredTrigger m_trigger;
    bool m_bActivate = true;
};
