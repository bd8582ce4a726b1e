#pragma once
// The compiled form of a while loop: once a loop has run its first pass, its
// condition and body are lowered into a flat list of operations on float
// cells, which the remaining passes run without walking the tree (a loop of
// one pass costs nothing more). The form lives on the stack of the loop's
// run and is made afresh by every run: nothing is allocated or kept, so no
// change of the tree between runs can leave it stale.
//
// A cell is a frame slot (its address in the running frame's stack data,
// resolved once per loop), a number (its address in the number's node), an
// intermediate result, or a constant 0.0 for an empty operand or a slot
// outside the slots. What has no cell form (another value class, the handled
// slot, a target other than a frame slot, every statement other than an
// assignment or an if) stays a node that the operation evaluates or runs as
// the tree does. Each pass does what the tree walk does, in the same order:
// the condition, a statement of the budget per pass and per statement, the
// check for return and break before each statement, the current statement
// of the frame. A loop that does not fit the fixed capacity runs by the tree.
#include "script/gcEvent.h"

#include <cstdint>

class gcDoWhile;

class gcCompiledLoop {
public:
    // The most operations and intermediate cells of one loop.
    static constexpr int s_nMaxOps = 64;
    static constexpr int s_nMaxCells = 48;

    // Lowers loop (a condition present) for the frame of item, whose stack
    // data is data: false when it does not fit.
    bool Compile(gcDoWhile const& loop, gcEvent::gcStack& item, gcEventStackData& data);
    // Runs passes nFirstPass and on, as gcDoWhile does: the last pass's
    // result, fResult (the result so far) without one.
    float Run(int nFirstPass, float fResult);

private:
    struct gcOp {
        // What the operation does (gcCompiledLoop.cpp).
        uint8_t m_nCode;
        // The assignment's operator (gcDoSetValue::gcOp).
        uint8_t m_nSetOp;
        // The operation to go on at: a list's end, an if's branch or end.
        uint16_t m_nJump;
        // A node, or the cell read first.
        union {
            gcExpression const* m_pNode;
            float const* m_pA;
        };
        float const* m_pB;
        float* m_pDestination;
    };

    // The cell that holds pValue's number once the operations emitted for
    // it have run.
    float const* CompileValue(gcExpression const* pValue);
    // Emits pValue's operations with the result into pDestination.
    void CompileValueInto(gcExpression const* pValue, float* pDestination);
    // Operations for the statements of the list starting at pFirst; the end
    // of a branch (pOwner, its statement, not null) restores pOwner as the
    // current statement.
    void CompileList(gcExpression const* pFirst, gcExpression const* pOwner);
    void CompileStatement(gcExpression const& statement);
    // The frame slot a slot value names for reading, null for the handled
    // slot (no cell form).
    float const* SlotToRead(gcExpression const& slot);
    // A new operation or cell; once out of capacity the form is marked full
    // (Compile fails) and the last one is given again.
    gcOp* Emit(uint8_t nCode);
    float* NewCell();
    void RunOps(int nBegin, int nEnd);

    gcEvent::gcStack* m_pItem = nullptr;
    gcEventStackData* m_pData = nullptr;
    float const* m_pCondition = nullptr;
    // Operations [0, m_nBodyBegin) compute the condition, the rest run the
    // body.
    int m_nBodyBegin = 0;
    int m_nOps = 0;
    int m_nCells = 0;
    bool m_bFull = false;
    gcOp m_ops[s_nMaxOps];
    float m_fCells[s_nMaxCells];
};
