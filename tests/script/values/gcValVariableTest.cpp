/*
 * Checks that script value nodes read and write the right storage and fall back to zero when
 * nothing resolves. Each test builds a node, points it at a registered object or an event slot,
 * then compares Evaluate, Set and the rendered text. The network flags and the current event frame
 * are state outside the nodes, so the tests set them up and take them down around the calls.
 */
#include "script/values/gcValVariable.h"

#include "core/cManager.h"
#include "net/gcNetGame.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class gcValVariableTest : public ScriptTest {
protected:
    // The flags are global, so client mode left set here would carry over into later tests.
    ~gcValVariableTest() override { gcNetGame::s_nFlags = 0; }

    // An object registered with the object manager under a fresh GUID.
    template <class T>
    Owned<T> Registered(char const* pName, float fValue)
    {
        auto p = Own(Make<T>());
        static uint32_t s_nGuid = 0x5C000000;
        p->SetGUID(cGUID{++s_nGuid, 0x77});
        cName name;
        name.Set("%s", pName);
        p->SetName(name);
        p->SetValue(fValue);
        EXPECT_TRUE(cManager::Add(p.get()));
        return p;
    }
};

} // namespace

TEST_F(gcValVariableTest, VariablesReadAndOnlyExternalOnesAreWrittenOnAClient)
{
    auto pVariable = Registered<gcVariable>("health", 3.0f);
    auto pExternal = Registered<gcExternalVariable>("score", 4.0f);
    auto pValue = Own(Make<gcValVariable>());
    pValue->m_variable = cHandleT<gcVariable>(pVariable.get());
    auto pExternalValue = Own(Make<gcValExternalVariable>());
    pExternalValue->m_variable = cHandleT<gcExternalVariable>(pExternal.get());
    EXPECT_EQ(pValue->Evaluate(), 3.0f);
    EXPECT_EQ(Text(*pValue), "health");

    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;
    // In client mode this write is dropped and the variable stays at 3, while the external one
    // below takes its 9.
    pValue->Set(9.0f);
    pExternalValue->Set(9.0f);
    EXPECT_EQ(pVariable->GetValue(), 3.0f);
    EXPECT_EQ(pExternal->GetValue(), 9.0f);
    gcNetGame::s_nFlags = 0;
    pValue->Set(9.0f);
    EXPECT_EQ(pVariable->GetValue(), 9.0f);

    // A handle naming an object of another class resolves to nothing.
    auto pWrong = Own(Make<gcValVariable>());
    // Assigning the raw handle bypasses the typed cHandleT constructor. The flags are already 0,
    // so client mode cannot be what blocks the write below.
    pWrong->m_variable.m_nHandle = pExternal->GetHandle();
    EXPECT_EQ(pWrong->Evaluate(), 0.0f);
    pWrong->Set(1.0f);
    EXPECT_EQ(pExternal->GetValue(), 9.0f);
}

TEST_F(gcValVariableTest, AConstantWithoutObjectRendersNoneAndReadsZero)
{
    auto pConstant = Own(Make<gcValConstant>());
    EXPECT_EQ(Text(*pConstant), "<none>");
    EXPECT_EQ(pConstant->Evaluate(), 0.0f);
    auto pRead = Own(Make<gcValConstant>());
    EXPECT_TRUE(RoundTrip(*pConstant, *pRead));
    EXPECT_EQ(pRead->m_constant.m_nHandle, 0u);
    // An object with an empty name renders differently from a handle with no object.
    auto pObject = Registered<gcConstant>("", 1.5f);
    pConstant->m_constant = cHandleT<gcConstant>(pObject.get());
    EXPECT_EQ(pConstant->Evaluate(), 1.5f);
    EXPECT_EQ(Text(*pConstant), "( Unnamed )");
}

TEST_F(gcValVariableTest, EventVariablesReadAndWriteTheFrame)
{
    struct Row {
        int nKind;
        int nIndex;
        char const* pText;
        float fWritten;
        float fRead;
    };
    // The text shows the index plus one, so kind 0 with index 3 gives [Param4]. Kind 2 ignores the
    // index and reads any nonzero write as 1, so -3 becomes 1. The largest int must render as
    // 2147483648 without signed overflow.
    Row const rows[] = {
        {0, 3, "[Param4]", 2.0f, 2.0f},
        {1, 4, "[Temp5]", 3.0f, 3.0f},
        {1, 0, "[Temp1]", 1.0f, 1.0f},
        {2, 0, "[EventHandled]", -3.0f, 1.0f},
        {2, 9, "[EventHandled]", 0.0f, 0.0f},
        {1, 5, "[Temp6]", 3.0f, 0.0f},
        {0, -1, "[Param0]", 3.0f, 0.0f},
        {7, 0, "", 3.0f, 0.0f},
        {1, 2147483647, "[Temp2147483648]", 3.0f, 0.0f},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.pText);
        auto pVar = Own(Make<gcValEventVar>());
        pVar->m_nSlotKind = row.nKind;
        pVar->m_nSlotIndex = row.nIndex;
        EXPECT_EQ(Text(*pVar), row.pText);
        {
            // The frame lives only in this block, so the calls after it run with none.
            TestFrame frame;
            gcEventStackData const before = frame.m_data;
            pVar->Set(row.fWritten);
            EXPECT_EQ(pVar->Evaluate(), row.fRead);
            // A rejected slot must leave every byte of the frame unchanged. Kind 2 is left out
            // because its 0 is a real write.
            if (row.fRead == 0.0f && row.nKind != 2) {
                EXPECT_EQ(memcmp(&before, &frame.m_data, sizeof before), 0);
            }
        }
        pVar->Set(5.0f); // no frame: nothing
        EXPECT_EQ(pVar->Evaluate(), 0.0f);
    }
    auto pNew = Own(Make<gcValEventVar>());
    EXPECT_EQ(Text(*pNew), "[Temp1]");
}
