/*
 * Checks that a failed cAssert reaches the installed handler with its text, file and line, that
 * AssertCatcher counts failures and puts the earlier handler back, and that the default handler
 * aborts.
 */
#include "core/cAssert.h"
#include "tests/fixtures/AssertCatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Failure {
    std::string expr;
    std::string file;
    int nLine = 0;
    int nCount = 0;
};

// The handler is a plain function without a context argument, so it leaves its record here.
Failure s_failure;

void RecordFailure(char const* pExpr, char const* pFile, int nLine)
{
    s_failure.expr = pExpr;
    s_failure.file = pFile;
    s_failure.nLine = nLine;
    ++s_failure.nCount;
}

} // namespace

TEST(cAssert, TheInstalledHandlerGetsTheConditionAndItsPlace)
{
    s_failure = {};
    cAssertHandler const pPrevious = cSetAssertHandler(RecordFailure);
    cAssert(2 + 2 == 4);
    // Must stay directly above the failing cAssert, whose line it predicts.
    int const nLine = __LINE__ + 1;
    cAssert(1 + 1 == 3);
    // Installing a handler returns the one before, so this both checks and restores.
    EXPECT_EQ(cSetAssertHandler(pPrevious), RecordFailure);

    EXPECT_EQ(s_failure.nCount, 1) << "a holding condition reports nothing";
    EXPECT_EQ(s_failure.expr, "1 + 1 == 3");
    EXPECT_NE(s_failure.file.find("cAssertTest.cpp"), std::string::npos) << s_failure.file;
    EXPECT_EQ(s_failure.nLine, nLine);
}

TEST(cAssert, CatcherCountsInsteadOfAbortingAndRestoresTheHandler)
{
    cAssertHandler const pBefore = cSetAssertHandler(RecordFailure);
    {
        AssertCatcher asserts;
        cAssert(1 + 1 == 3);
        cAssert(false);
        EXPECT_EQ(asserts.Count(), 2);
    }
    EXPECT_EQ(cSetAssertHandler(pBefore), RecordFailure);
}

TEST(cAssertDeathTest, TheDefaultHandlerPrintsTheConditionAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Null selects the default handler, which the child process of the death test needs in order
    // to abort.
    cAssertHandler const pPrevious = cSetAssertHandler(nullptr);
    EXPECT_DEATH(cAssert(1 + 1 == 3), "cAssertTest.cpp:[0-9]+: assertion failed: 1 \\+ 1 == 3");
    cSetAssertHandler(pPrevious);
}
