// The function call: arguments evaluated in the caller's frame, a fresh
// frame for the callee, the caller's parameters shared or copied through an
// event-parameter reference, its text and its block.
#include "script/gcDoFunction.h"

#include "core/cManager.h"
#include "script/gcDesiredEnumeration.h"
#include "script/gcDoEvaluation.h"
#include "script/values/gcValUnaryOp.h"
#include "script/values/gcValVariable.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/AppendStatement.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the frame it runs in and marks the event handled.
class gcTestFrameProbe : public gcAction {
    C_TYPE(gcTestFrameProbe)

public:
    explicit gcTestFrameProbe(cBase* pOwner) : gcAction(pOwner) {}
    void AssignCopy(cBase const*) override {}
    float Evaluate() const override
    {
        gcEventParams* pParams = gcEvent::GetCurParams();
        s_pInitiator = pParams ? pParams->m_pInitiator : nullptr;
        s_text = pParams && pParams->m_pText ? pParams->m_pText : u"";
        s_key = gcEvent::GetCurStackData()->m_enumParams[1];
        if (pParams)
            pParams->m_bHandled = true;
        return 1.0f;
    }
    static inline cBase* s_pInitiator = nullptr;
    static inline std::u16string s_text;
    static inline gcEnumerationKey s_key;
};

} // namespace

C_TYPE_DEFINE(gcTestFrameProbe, gcAction, .m_nTypeId = 995);

namespace {

class gcDoFunctionTest : public ScriptTest {
protected:
    gcFunction* Function(char const* pName)
    {
        auto* p = Make<gcFunction>();
        static uint32_t s_nGuid = 0x5F000000;
        p->SetGUID(cGUID{++s_nGuid, 0x78});
        cName name;
        name.Set("%s", pName);
        p->SetName(name);
        EXPECT_TRUE(cManager::Add(p));
        m_owned.emplace_back(p);
        return p;
    }
    // A call the test owns (bOwned) or hands to a list.
    gcDoFunction* Call(gcFunction const* pFunction, std::initializer_list<gcExpression*> arguments = {},
                       bool bOwned = true)
    {
        auto* p = Make<gcDoFunction>();
        p->m_function = cHandleT<gcFunction>(pFunction);
        int i = 0;
        for (gcExpression* pArgument : arguments)
            p->SetChild(i++, pArgument);
        if (bOwned)
            m_owned.emplace_back(p);
        return p;
    }
    gcValEventVar* Slot(int nKind, int nIndex)
    {
        auto* p = Make<gcValEventVar>();
        p->m_nSlotKind = nKind;
        p->m_nSlotIndex = nIndex;
        return p;
    }
    gcDoReturn* Return(gcExpression* pValue)
    {
        auto* p = Make<gcDoReturn>();
        p->SetChild(0, pValue);
        return p;
    }
    gcTestLiteral* Literal(float fValue)
    {
        auto* p = Make<gcTestLiteral>();
        p->m_fValue = fValue;
        return p;
    }

    std::vector<Owned<cBase>> m_owned;
};

} // namespace

TEST_F(gcDoFunctionTest, AnUnresolvedFunctionEvaluatesNoArgument)
{
    EXPECT_EQ(gcDoFunction::Type()->GetTypeId(), 115u);
    EXPECT_EQ(gcDoFunction::Type()->GetFlags(), 0x80u);
    gcTestLiteral* pArgument = Literal(2.0f);
    TestFrame frame;
    EXPECT_EQ(Call(nullptr, {pArgument})->Evaluate(), 0.0f);
    EXPECT_EQ(pArgument->m_nEvaluations, 0);

    // A function without statements evaluates every argument and gives 0.0.
    gcTestLiteral* pOther = Literal(2.0f);
    gcTestLiteral* pLast = Literal(3.0f);
    EXPECT_EQ(Call(Function("Empty"), {pOther, nullptr, nullptr, pLast})->Evaluate(), 0.0f);
    EXPECT_EQ(pOther->m_nEvaluations, 1);
    EXPECT_EQ(pLast->m_nEvaluations, 1);
}

TEST_F(gcDoFunctionTest, ArgumentsAreTheCalleesParameters)
{
    gcFunction* pAddOne = Function("AddOne");
    auto* pSum = Make<gcValBinaryOp>();
    pSum->SetOperation(8);
    pSum->SetChild(0, Slot(gcValEventVar::SLOT_PARAM, 0));
    pSum->SetChild(1, Literal(1.0f));
    AppendStatement(pAddOne->GetEvent().GetActions(), Return(pSum));

    TestFrame frame;
    frame.m_data.m_fTemps[0] = 4.0f;
    EXPECT_EQ(Call(pAddOne, {Literal(2.0f)})->Evaluate(), 3.0f);
    // An argument reads the caller's frame; the callee sees none of it.
    EXPECT_EQ(Call(pAddOne, {Slot(gcValEventVar::SLOT_TEMP, 0)})->Evaluate(), 5.0f);
    gcFunction* pTemp = Function("Temp");
    AppendStatement(pTemp->GetEvent().GetActions(), Return(Slot(gcValEventVar::SLOT_TEMP, 0)));
    EXPECT_EQ(Call(pTemp)->Evaluate(), 0.0f);
}

TEST_F(gcDoFunctionTest, TheCalleesBreakAndReturnStayInTheCallee)
{
    gcFunction* pBreaks = Function("Breaks");
    AppendStatement(pBreaks->GetEvent().GetActions(), Make<gcDoBreak>());
    AppendStatement(pBreaks->GetEvent().GetActions(), Statement(1));
    gcFunction* pReturns = Function("Returns");
    AppendStatement(pReturns->GetEvent().GetActions(), Return(Literal(6.0f)));

    gcEvent caller(nullptr);
    AppendStatement(caller.GetActions(), Call(pBreaks, {}, false));
    AppendStatement(caller.GetActions(), Call(pReturns, {}, false));
    AppendStatement(caller.GetActions(), Statement(2));
    gcEventStackData data;
    caller.Run(nullptr, data);
    EXPECT_EQ(gcTestStatement::s_ran, std::vector<int>{2});
    EXPECT_EQ(data.m_nFlags, 0u);
    caller.GetActions().DeleteExpressions();
}

TEST_F(gcDoFunctionTest, WithoutAReferenceTheCalleeSharesTheCallersParameters)
{
    gcFunction* pProbe = Function("Probe");
    AppendStatement(pProbe->GetEvent().GetActions(), Make<gcTestFrameProbe>());
    auto* pInitiator = Literal(0.0f);
    m_owned.emplace_back(pInitiator);
    TestFrame frame;
    frame.m_params.m_pInitiator = pInitiator;
    Call(pProbe)->Evaluate();
    EXPECT_EQ(gcTestFrameProbe::s_pInitiator, pInitiator);
    EXPECT_TRUE(frame.m_params.m_bHandled);
}

TEST_F(gcDoFunctionTest, AReferenceFillsACopyWhoseHandledFlagComesBack)
{
    gcFunction* pProbe = Function("Probe");
    AppendStatement(pProbe->GetEvent().GetActions(), Make<gcTestFrameProbe>());
    auto* pCallerInitiator = Literal(0.0f);
    m_owned.emplace_back(pCallerInitiator);
    auto* pChosen = Make<gcTestLiteral>();
    m_owned.emplace_back(pChosen);

    gcDoFunction* pCall = Call(pProbe);
    auto* pParams = Make<gcDesiredEventParams>(pCall);
    pCall->m_pEventParams.Set(pParams);
    auto* pObject = static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, pParams));
    pObject->m_nPrimary = gcDesiredObjectHelper::PrimaryTempObject2;
    pParams->m_objects.Set(0, pObject);
    auto* pText = Make<gcTestStringLValue>(pParams);
    pText->m_text = std::u16string(300, u'x');
    pParams->m_pText.Set(pText);

    TestFrame frame;
    frame.m_params.m_pInitiator = pCallerInitiator;
    frame.m_data.m_pTempObjects[1] = pChosen;
    gcEnumerationKey const key{cHandleT<gcEnumeration>(), cSubHandleT<gcEnumerationEntry>{0x00010002}};
    frame.m_data.m_enumParams[1] = key;
    pCall->Evaluate();
    // The enumeration reference refuses the literal: null, not the caller's.
    EXPECT_EQ(gcTestFrameProbe::s_pInitiator, nullptr);
    EXPECT_EQ(gcTestFrameProbe::s_text, std::u16string(255, u'x'));
    EXPECT_EQ(gcTestFrameProbe::s_key, gcEnumerationKey());
    EXPECT_EQ(frame.m_params.m_pInitiator, pCallerInitiator);
    EXPECT_EQ(frame.m_params.m_pText, nullptr);
    EXPECT_TRUE(frame.m_params.m_bHandled);
}

TEST_F(gcDoFunctionTest, TextNamesTheFunctionAndItsArguments)
{
    gcFunction* pFunction = Function("Jump");
    gcDoFunction* pCall = Call(pFunction, {Literal(2.0f), nullptr, Literal(3.0f)});
    EXPECT_EQ(Text(*pCall), "Jump( 2, 3 )");
    EXPECT_EQ(Text(*Call(pFunction)), "Jump( )");
    EXPECT_EQ(Text(*Call(nullptr)), "<none>( )");

    auto* pParams = Make<gcDesiredEventParams>(pCall);
    pCall->m_pEventParams.Set(pParams);
    auto* pObject = static_cast<gcDesiredEnumeration*>(gcDesiredEnumeration::New(&m_pool, pParams));
    pObject->m_nPrimary = gcDesiredObjectHelper::PrimaryInitiator;
    pParams->m_objects.Set(0, pObject);
    EXPECT_EQ(Text(*pCall),
              "Jump( ???"
              "=???, 2, 3 )");
    pCall->SetDisabled(true);
    EXPECT_EQ(Text(*pCall),
              "// Jump( ???"
              "=???, 2, 3 )");
}

TEST_F(gcDoFunctionTest, StoredArgumentsReadBackAsFourPositions)
{
    gcFunction* pFunction = Function("F");
    gcDoFunction* pCall = Call(pFunction, {Literal(1.0f), Literal(2.0f)});
    pCall->m_arguments.SetSize(2);
    gcDoFunction* pBack = Call(nullptr);
    ASSERT_TRUE(RoundTrip(*pCall, *pBack));
    ASSERT_EQ(pBack->m_arguments.GetSize(), 4);
    EXPECT_NE(pBack->GetChild(0), nullptr);
    EXPECT_NE(pBack->GetChild(1), nullptr);
    EXPECT_EQ(pBack->GetChild(2), nullptr);
    EXPECT_EQ(pBack->GetChild(3), nullptr);

    pCall->m_arguments.SetSize(6);
    pCall->m_arguments.Set(5, Literal(5.0f));
    ASSERT_TRUE(RoundTrip(*pCall, *pBack));
    EXPECT_EQ(pBack->m_arguments.GetSize(), 4);

    // A copy owns its arguments.
    gcDoFunction* pCopy = Call(nullptr);
    pCopy->AssignCopy(pCall);
    EXPECT_EQ(pCopy->m_arguments.GetSize(), 4);
    EXPECT_NE(pCopy->GetChild(0), pCall->GetChild(0));
    EXPECT_EQ(pCopy->m_function, pCall->m_function);
}
