// Seeds of the script-block target: events written by their own writer,
// holding every statement, operator and value class of the script runtime's
// core: a loop of assignments and comparisons, a switch over literal cases
// and case ranges with a default, if-else chains with return and break,
// every unary, binary and trinary operation, random numbers, frame-slot,
// variable and constant values without objects, text assignment without
// texts, comments and print statements, disabled statements, and entry
// values naming the target's enumerations (FuzzEnumerations.h) by fixed
// keys, the event's objects and the stack data's keys, with selectors and
// offsets.
#include "fuzz/support/FuzzEnumerations.h"
#include "fuzz/support/FuzzSupport.h"

#include "core/cFile.h"
#include "core/cMemPool.h"
#include "script/gcDoEvaluation.h"
#include "script/gcDoLog.h"
#include "script/gcDesiredEnumerationEntry.h"
#include "script/gcDoSetValue.h"
#include "script/gcEvent.h"
#include "script/values/gcValRandomNumber.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/script/AppendStatement.h"

namespace {

class Builder {
public:
    explicit Builder(cMemPool& pool) : m_pool(pool) {}

    template <class T>
    T* New(cBase* pOwner)
    {
        return static_cast<T*>(T::New(&m_pool, pOwner));
    }
    gcExpression* Number(float f, cBase* pOwner)
    {
        auto* p = New<gcValNumber>(pOwner);
        p->SetValue(f);
        return p;
    }
    gcExpression* Temp(int nKind, int nIndex, cBase* pOwner)
    {
        auto* p = New<gcValEventVar>(pOwner);
        p->m_nSlotKind = nKind;
        p->m_nSlotIndex = nIndex;
        return p;
    }
    template <class Op>
    gcExpression* Operator(int nOp, int nOperands, cBase* pOwner)
    {
        auto* p = New<Op>(pOwner);
        p->SetOperation(nOp);
        for (int i = 0; i < nOperands; ++i)
            p->SetChild(i, Number(static_cast<float>(i + nOp), p));
        return p;
    }
    // An entry value of the kind, key and selector, moved by an offset
    // value of fOffset when that is not 0.
    gcExpression* Entry(int8_t nKind, gcEnumerationKey const& key, int8_t nSelector, float fOffset, cBase* pOwner)
    {
        auto* p = New<gcValEnumerationEntry>(pOwner);
        p->m_entry.m_source.m_nKind = nKind;
        p->m_entry.m_source.m_nSelector = nSelector;
        p->m_entry.m_source.m_key = key;
        if (fOffset != 0.0f)
            p->m_entry.m_offset.Set(static_cast<gcValue*>(Number(fOffset, &p->m_entry)));
        return p;
    }
    gcDoSetValue* Assign(int nOp, int nTemp, gcExpression* pValue, cBase* pOwner)
    {
        auto* p = New<gcDoSetValue>(pOwner);
        p->SetOp(nOp);
        p->SetChild(0, Temp(1, nTemp, p));
        pValue->SetOwner(p);
        p->SetChild(1, pValue);
        return p;
    }

private:
    cMemPool& m_pool;
};

void Add(FuzzSeeds& seeds, char const* pName, gcEvent const& event)
{
    seeds.Add(pName, FuzzSeeds::WriteFile([&](cFile& file) { event.Write(file); }));
}

} // namespace

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    cDynamicMemPool pool("Fuzz script seeds", 4u << 20, 0);
    Builder b(pool);
    gcEnumeration* pNamed = nullptr;
    gcEnumeration* pForward = nullptr;
    TestFactory* pFactory = FuzzNamedEnumerationFactory(&pool, &pNamed, &pForward);

    {
        gcEvent event(nullptr);
        Add(seeds, "empty", event);
    }
    {
        // temp1 = 0; while (temp1 < 20) { temp2 = temp1 * 2; if (temp2 > 10) temp3 += 1; temp1 += 1 }
        gcEvent event(nullptr);
        AppendStatement(event.GetActions(), b.Assign(0, 0, b.Number(0.0f, nullptr), &event));
        auto* pWhile = b.New<gcDoWhile>(&event);
        auto* pLess = b.New<gcValBinaryOp>(pWhile);
        pLess->SetOperation(2);
        pLess->SetChild(0, b.Temp(1, 0, pLess));
        pLess->SetChild(1, b.Number(20.0f, pLess));
        pWhile->SetChild(0, pLess);
        auto* pDouble = b.New<gcValBinaryOp>(nullptr);
        pDouble->SetOperation(10);
        pDouble->SetChild(0, b.Temp(1, 0, pDouble));
        pDouble->SetChild(1, b.Number(2.0f, pDouble));
        AppendStatement(pWhile->GetBody(), b.Assign(0, 1, pDouble, pWhile));
        auto* pIf = b.New<gcDoEvaluation>(pWhile);
        auto* pGreater = b.New<gcValBinaryOp>(pIf);
        pGreater->SetOperation(6);
        pGreater->SetChild(0, b.Temp(1, 1, pGreater));
        pGreater->SetChild(1, b.Number(10.0f, pGreater));
        pIf->SetChild(0, pGreater);
        AppendStatement(pIf->GetThen(), b.Assign(1, 2, b.Number(1.0f, nullptr), pIf));
        AppendStatement(pWhile->GetBody(), pIf);
        AppendStatement(pWhile->GetBody(), b.Assign(1, 0, b.Number(1.0f, nullptr), pWhile));
        AppendStatement(event.GetActions(), pWhile);
        Add(seeds, "loop", event);
    }
    {
        // switch (param1) { case 1, 2: break; case (3 - 5): return 4; } default: log
        gcEvent event(nullptr);
        auto* pSwitch = b.New<gcDoSwitch>(&event);
        pSwitch->SetChild(0, b.Temp(0, 0, pSwitch));
        auto* pCase = b.New<gcDoSwitchCase>(pSwitch);
        pCase->SetChild(0, b.Number(1.0f, pCase));
        pCase->SetChild(1, b.Number(2.0f, pCase));
        AppendStatement(pCase->GetBody(), b.New<gcDoBreak>(pCase));
        AppendStatement(pSwitch->GetCases(), pCase);
        auto* pRangeCase = b.New<gcDoSwitchCase>(pSwitch);
        auto* pRange = b.New<gcValCaseRange>(pRangeCase);
        pRange->SetChild(0, b.Number(3.0f, pRange));
        pRange->SetChild(1, b.Number(5.0f, pRange));
        pRangeCase->SetChild(0, pRange);
        auto* pReturn = b.New<gcDoReturn>(pRangeCase);
        pReturn->SetChild(0, b.Number(4.0f, pReturn));
        AppendStatement(pRangeCase->GetBody(), pReturn);
        AppendStatement(pSwitch->GetCases(), pRangeCase);
        auto* pLog = b.New<gcDoLog>(pSwitch);
        pLog->SetMessage("no case");
        AppendStatement(pSwitch->GetDefault(), pLog);
        AppendStatement(event.GetActions(), pSwitch);
        Add(seeds, "switch", event);
    }
    {
        // if (1) { ... } else if (0) { break } else { return 2 }, one statement disabled
        gcEvent event(nullptr);
        auto* pIf = b.New<gcDoEvaluation>(&event);
        pIf->SetChild(0, b.Number(1.0f, pIf));
        auto* pElseIf = b.New<gcDoEvaluation>(pIf);
        pElseIf->SetChild(0, b.Number(0.0f, pElseIf));
        AppendStatement(pElseIf->GetThen(), b.New<gcDoBreak>(pElseIf));
        auto* pReturn = b.New<gcDoReturn>(pElseIf);
        pReturn->SetChild(0, b.Number(2.0f, pReturn));
        AppendStatement(pElseIf->GetElse(), pReturn);
        AppendStatement(pIf->GetElse(), pElseIf);
        gcDoSetValue* pDisabled = b.Assign(4, 3, b.Number(0.0f, nullptr), pIf);
        pDisabled->SetDisabled(true);
        AppendStatement(pIf->GetThen(), pDisabled);
        AppendStatement(event.GetActions(), pIf);
        Add(seeds, "if_else", event);
    }
    {
        // Every operation of the three operators, assigned to a temporary.
        gcEvent event(nullptr);
        for (int nOp = 0; nOp <= 21; ++nOp)
            AppendStatement(event.GetActions(), b.Assign(0, 4, b.Operator<gcValUnaryOp>(nOp, 1, nullptr), &event));
        for (int nOp = 0; nOp <= 17; ++nOp)
            AppendStatement(event.GetActions(), b.Assign(0, 4, b.Operator<gcValBinaryOp>(nOp, 2, nullptr), &event));
        for (int nOp = 0; nOp <= 11; ++nOp) {
            gcExpression* pOp = b.Operator<gcValTrinaryOp>(nOp, 3, nullptr);
            static_cast<gcValTrinaryOp*>(pOp)->SetBoundFlags(static_cast<uint32_t>(nOp % 4));
            AppendStatement(event.GetActions(), b.Assign(0, 4, pOp, &event));
        }
        Add(seeds, "operators", event);
    }
    {
        // Random numbers of each mode, frame slots of each kind, values
        // without objects, a text assignment without texts, log statements.
        gcEvent event(nullptr);
        for (int nMode = 0; nMode <= 2; ++nMode)
            for (bool bWhole : {false, true}) {
                auto* pRandom = b.New<gcValRandomNumber>(nullptr);
                pRandom->SetMode(nMode);
                pRandom->SetWhole(bWhole);
                pRandom->GetFirst().Set(static_cast<gcValue*>(b.Number(1.0f, pRandom)));
                pRandom->GetSecond().Set(static_cast<gcValue*>(b.Number(6.0f, pRandom)));
                AppendStatement(event.GetActions(), b.Assign(0, 0, pRandom, &event));
            }
        for (int nKind = 0; nKind <= 3; ++nKind) {
            auto* pSet = b.New<gcDoSetValue>(&event);
            pSet->SetChild(0, b.Temp(nKind, nKind, pSet));
            pSet->SetChild(1, b.New<gcValConstant>(pSet));
            AppendStatement(event.GetActions(), pSet);
        }
        auto* pVariable = b.New<gcDoSetValue>(&event);
        pVariable->SetOp(1);
        pVariable->SetChild(0, b.New<gcValVariable>(pVariable));
        pVariable->SetChild(1, b.New<gcValExternalVariable>(pVariable));
        AppendStatement(event.GetActions(), pVariable);
        AppendStatement(event.GetActions(), b.New<gcDoSetStringValue>(&event));
        auto* pComment = b.New<gcDoLog>(&event);
        pComment->SetMessage("a comment");
        AppendStatement(event.GetActions(), pComment);
        auto* pPrint = b.New<gcDoLog>(&event);
        pPrint->SetKind(1);
        pPrint->SetDisabled(false);
        pPrint->SetMessage("value");
        pPrint->SetChild(0, b.Temp(1, 0, pPrint));
        pPrint->SetChild(2, b.Number(3.0f, pPrint));
        AppendStatement(event.GetActions(), pPrint);
        Add(seeds, "values", event);
    }
    {
        // temp0 = A + 2 (B); temp1 = the initiator's entry + 1; temp2 = the
        // last entry of the first stack key's enumeration; temp3 = the
        // forwarding enumeration's entry 0 (clear magic) + 1; if (the first
        // participant's entry + 5) temp4 = 1.
        gcEvent event(nullptr);
        AppendStatement(event.GetActions(), b.Assign(0, 0, b.Entry(1, pNamed->Get(0), 0, 2.0f, nullptr), &event));
        AppendStatement(event.GetActions(), b.Assign(0, 1, b.Entry(4, {}, 0, 1.0f, nullptr), &event));
        AppendStatement(event.GetActions(), b.Assign(0, 2, b.Entry(2, {}, 2, 0.0f, nullptr), &event));
        AppendStatement(event.GetActions(), b.Assign(0, 3, b.Entry(1, pForward->Get(0), 0, 1.0f, nullptr), &event));
        auto* pIf = b.New<gcDoEvaluation>(&event);
        pIf->SetChild(0, b.Entry(5, {}, 1, 5.0f, pIf));
        AppendStatement(pIf->GetThen(), b.Assign(0, 4, b.Number(1.0f, nullptr), pIf));
        AppendStatement(event.GetActions(), pIf);
        Add(seeds, "enumerations", event);
    }
    pFactory->Clean(false);
    delete pFactory;
}
