/*
 * Checks that script constants, variables and functions survive being written and read back, and
 * that a function can be copied. A filled object goes through RoundTrip into a second one, whose
 * values are then compared with the first.
 */
#include "script/gcConstant.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

using gcConstantTest = ScriptTest;

TEST_F(gcConstantTest, NumbersRoundTripAndAnotherVersionKeepsTheValue)
{
    auto pConstant = Own(Make<gcConstant>());
    EXPECT_EQ(pConstant->GetValue(), 0.0f);
    pConstant->SetValue(2.5f);
    auto pRead = Own(Make<gcConstant>());
    EXPECT_TRUE(RoundTrip(*pConstant, *pRead));
    EXPECT_EQ(pRead->GetValue(), 2.5f);

    auto pVariable = Own(Make<gcVariable>());
    pVariable->SetValue(-1.0f);
    auto pVariableRead = Own(Make<gcVariable>());
    EXPECT_TRUE(RoundTrip(*pVariable, *pVariableRead));
    EXPECT_EQ(pVariableRead->GetValue(), -1.0f);

    // Stores the base object and 9.0 in a block of version 2. The read returns false and pRead
    // still holds the 2.5 of the earlier round trip, not 9.0.
    WriteMarkedFile("k.bin", [&](cFile& file) {
        cWriteBlock block(file, 2);
        pConstant->cObject::Write(file);
        block.Write(9.0f);
    });
    EXPECT_FALSE(ReadMarkedFile(*pRead, "k.bin", &m_pool));
    EXPECT_EQ(pRead->GetValue(), 2.5f);
}

TEST_F(gcConstantTest, AFunctionKeepsItsEventGuidAndCopiesItsStatements)
{
    auto pFunction = Own(Make<gcFunction>());
    pFunction->GetEvent().GetActions().SetFirst(Statement(4, &pFunction->GetEvent()));
    auto pRead = Own(Make<gcFunction>());
    EXPECT_TRUE(RoundTrip(*pFunction, *pRead));
    cGUID const guid = pFunction->GetEvent().GetGUID();
    // The OR is nonzero if either half is, so the comparison below cannot pass on two empty ids.
    EXPECT_NE(guid.m_nFirst | guid.m_nSecond, 0u);
    EXPECT_EQ(pRead->GetEvent().GetGUID(), guid);
    ASSERT_NE(pRead->GetEvent().GetActions().GetFirst(), nullptr);

    auto pCopy = Own(Make<gcFunction>());
    pCopy->AssignCopy(pFunction.get());
    gcExpression const* pStatement = pCopy->GetEvent().GetActions().GetFirst();
    ASSERT_NE(pStatement, nullptr);
    // The copied statement is a new object owned by the copy's event, while the id stays zero.
    EXPECT_NE(pStatement, pFunction->GetEvent().GetActions().GetFirst());
    EXPECT_EQ(pStatement->GetOwner(), &pCopy->GetEvent());
    EXPECT_EQ(pCopy->GetEvent().GetGUID(), cGUID{});
}
