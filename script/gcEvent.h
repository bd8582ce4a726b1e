#pragma once
// Events and the interpreter frame. An event is a named list of statements
// that its owner runs when something happens; running it pushes an item on
// the chain of running scripts (gcEvent::gcStack), which points at the
// event, its parameters and its stack data. Statements and values find the
// frame through gcEvent::gcStack::s_pCurStackItem.
//
// Events run on the main thread only: the chain and the enable counter are
// plain globals.
#include "core/cBase.h"
#include "core/cTypeRegistration.h"
#include "core/cGUID.h"
#include "core/cHandle.h"
#include "script/gcEnumeration.h"
#include "script/gcExpression.h"

#include <cstdint>

class cInStream;
class cOutStream;
struct mOCS;

// The arguments of an occasion.
struct gcEventParams {
    // The object that caused the occasion, "<Initiator>".
    cBase* m_pInitiator = nullptr;
    // Further objects involved, "<Participant1>" to "<Participant3>".
    cBase* m_pParticipants[3] = {};
    // A position and orientation, or null.
    mOCS* m_pLocation = nullptr;
    // A wide text, or null; a buffer the reader fills holds s_nTextCapacity
    // characters.
    char16_t* m_pText = nullptr;
    // "[EventHandled]"; message routing reads it back after the run.
    bool m_bHandled = false;

    // The characters a text buffer of the stream reader holds, terminator
    // included.
    static constexpr int s_nTextCapacity = 128;

    // The bit-stream form: four handles (initiator, participants), the
    // location's presence bit, position as fixed(14, 11) and heading, pitch,
    // roll as fixed(9, 2) compact, the text's length (16 bits compact) and
    // its characters (16 bits each). Objects that are not cObjects go as
    // the null handle.
    void Write(cOutStream& stream) const;
    // Reads the stream form: objects resolve through the object manager (null
    // when gone); the location into the mOCS the location field points at
    // (null when the presence bit is clear); every character is read, the
    // first 127 kept in the text buffer and terminated.
    void Read(cInStream& stream);
};

// The frame data of one run.
struct gcEventStackData {
    // Bits of m_nFlags.
    static constexpr uint32_t s_nReturn = 1;
    static constexpr uint32_t s_nBreak = 2;

    uint32_t m_nFlags = 0;
    // The value returned by the run.
    float m_fResult = 0.0f;
    // "[Param1]" to "[Param4]".
    float m_fParams[4] = {};
    // "[Temp1]" to "[Temp5]".
    float m_fTemps[5] = {};
    // "<Iterator>": the object of the current loop pass.
    cBase* m_pIterator = nullptr;
    // "<TempObject1>" to "<TempObject5>".
    cBase* m_pTempObjects[5] = {};
    // Two enumeration entries passed along.
    gcEnumerationKey m_enumParams[2] = {};
};

class gcEvent : public cBase {
    C_TYPE(gcEvent)

public:
    // One item of the chain of running scripts; it lives in the storage of
    // the code that runs the event.
    struct gcStack {
        gcStack* m_pPrev = nullptr;
        // The statement being evaluated; null until the first starts.
        gcExpression const* m_pCurrent = nullptr;
        gcEvent const* m_pEvent = nullptr;
        gcEventParams* m_pParams = nullptr;
        gcEventStackData* m_pStackData = nullptr;
        // The current item; null when no script runs.
        static gcStack* s_pCurStackItem;
        // The number of items on the chain.
        static int s_nDepth;
        // The statements the chain may still start (see
        // s_nRunStatementBudget); full again whenever the chain is empty.
        static int s_nStatementsLeft;
    };

    // Pushes an item for pEvent (may be null) with these parameters and
    // stack data for the object's life, when the chain is below
    // s_nMaxRunDepth and its statement budget is not spent (IsPushed); for
    // code that evaluates in a frame of its own, Run among them. The
    // outermost item gives the chain a fresh budget.
    class gcScope {
    public:
        gcScope(gcEvent const* pEvent, gcEventParams* pParams, gcEventStackData* pStackData);
        ~gcScope();
        gcScope(gcScope const&) = delete;
        gcScope& operator=(gcScope const&) = delete;
        bool IsPushed() const { return m_bPushed; }

    private:
        gcStack m_item;
        bool m_bPushed;
    };

    // The loop object of statements that run a body once per object: it
    // saves the frame's iterator and restores it, and consumes break, when
    // it ends. Made only inside a running frame.
    class gcLoop {
    public:
        gcLoop();
        ~gcLoop();
        gcLoop(gcLoop const&) = delete;
        gcLoop& operator=(gcLoop const&) = delete;

        // One pass with pObject as the iterator: true when the caller goes
        // on with the next object (neither return nor break set).
        bool Update(cBase* pObject, gcExpressionList const& body);
        // The result of the last pass, 0.0 before the first.
        float GetResult() const { return m_fResult; }

    private:
        gcEventStackData* m_pStackData;
        cBase* m_pSavedIterator;
        float m_fResult;
    };

    // Events run only while this is exactly 1; code that rebuilds state
    // without firing scripts lowers it by one around its work.
    static int s_nEnableEvents;
    // The most runs nested at once (a function calling itself, messages sent
    // in a ring): a run beyond it does nothing, as with events off.
    static constexpr int s_nMaxRunDepth = 100;
    // The most statements one outermost run starts, its nested runs
    // included; every pass of a loop counts as one, so that an empty body
    // spends it too. Once spent, no further statement or pass starts and
    // no nested run is pushed: the runs unwind as from return, and the next
    // outermost run starts afresh. A loop stops at its 10,000th pass, and a
    // sound run holds a few such loops of short bodies, some 10^5
    // statements; ten times that is about 20 ms of interpreting, where a
    // function calling itself twice, loops nested in loops or a handler
    // sending its own entity two messages would never end.
    static constexpr int s_nRunStatementBudget = 1000000;

    // An empty event of pOwner named pName (a fixed text, never stored).
    gcEvent(cBase* pOwner, char const* pName = nullptr);
    ~gcEvent() override = default;
    // Deep-copies the actions and takes the name pointer; the GUID stays.
    gcEvent& operator=(gcEvent const& source);

    // The event block: version 2, the action list, the GUID (generated on
    // the first write).
    void Write(cFile& file) const override;
    // Accepts exactly version 2; otherwise skips the block: false.
    bool Read(cFile& file, cMemPool* pPool) override;
    // Copies the name, "" when there is none.
    void GetName(char* pBuffer) const override;
    // The event, then every statement as a child of the event.
    void VisitReferences(unsigned int nMask, cBase* pFrom, void (*pVisitor)(cBase*, cBase*, void*), void* pData,
                         unsigned int nFlags) override;
    void AssignCopy(cBase const* pSource) override;

    // Runs the actions in a new frame with these parameters (may be null)
    // and stack data: nothing when there are none, events are off or the
    // chain is at s_nMaxRunDepth or has spent its statement budget.
    // stackData.m_fResult afterwards.
    float Run(gcEventParams* pParams, gcEventStackData& stackData) const;

    // Takes one statement (or loop pass) from the running chain's budget:
    // false, taking nothing, once it is spent.
    static bool SpendStatement()
    {
        if (gcStack::s_nStatementsLeft <= 0)
            return false;
        --gcStack::s_nStatementsLeft;
        return true;
    }

    // The current item's stack data and parameters; null when no script runs.
    static gcEventStackData* GetCurStackData()
    {
        return gcStack::s_pCurStackItem ? gcStack::s_pCurStackItem->m_pStackData : nullptr;
    }
    static gcEventParams* GetCurParams()
    {
        return gcStack::s_pCurStackItem ? gcStack::s_pCurStackItem->m_pParams : nullptr;
    }

    gcExpressionList& GetActions() { return m_actions; }
    gcExpressionList const& GetActions() const { return m_actions; }
    char const* GetEventName() const { return m_pName; }
    cGUID const& GetGUID() const { return m_guid; }
    // Takes source's GUID (made first when it has none yet), for a copy
    // that stands for the same stored event: an action's copy writes what
    // its source writes.
    void CopyGUID(gcEvent const& source);

private:
    gcExpressionList m_actions;
    char const* m_pName;
    // Given on the first write, kept after.
    mutable cGUID m_guid;
};
