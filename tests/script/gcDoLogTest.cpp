#include "script/gcDoLog.h"

#include "tests/fixtures/Owned.h"
#include "tests/fixtures/script/ScriptFixtures.h"

#include <gtest/gtest.h>

#include <string>

using gcDoLogTest = ScriptTest;

TEST_F(gcDoLogTest, ANewStatementIsADisabledEmptyComment)
{
    auto pLog = Own(Make<gcDoLog>());
    EXPECT_TRUE(pLog->IsDisabled());
    EXPECT_EQ(Text(*pLog), "// ");
    auto pRead = Own(Make<gcDoLog>());
    pRead->SetDisabled(false);
    EXPECT_TRUE(RoundTrip(*pLog, *pRead));
    EXPECT_TRUE(pRead->IsDisabled());
    EXPECT_STREQ(pRead->GetMessage(), "");
}

TEST_F(gcDoLogTest, CommentsAndPrintStatementsRender)
{
    auto pLog = Own(Make<gcDoLog>());
    ASSERT_TRUE(pLog->SetMessage("note"));
    EXPECT_EQ(Text(*pLog), "// note");
    pLog->SetDisabled(false);
    EXPECT_EQ(Text(*pLog), "// note");
    pLog->SetKind(2);
    EXPECT_EQ(Text(*pLog),
              "??"
              "?( \"note\" )");
    pLog->SetChild(1, Number(1.0f, pLog.get()));
    EXPECT_EQ(Text(*pLog),
              "??"
              "?( \"note\" ), 1.000");
    pLog->SetChild(0, Number(5.0f, pLog.get()));
    EXPECT_EQ(Text(*pLog),
              "??"
              "?( \"note\", 5.000, 1.000 )");
    EXPECT_EQ(pLog->GetTextColor(), 0xFF008000u);
    TestFrame frame;
    EXPECT_EQ(pLog->Evaluate(), 0.0f);
}

TEST_F(gcDoLogTest, TheTextIsTerminatedAndALengthBeyondTheBlockFailsTheRead)
{
    auto pLog = Own(Make<gcDoLog>());
    auto writeText = [&](int nLength, std::string const& bytes) {
        WriteMarkedFile("log.bin", [&](cFile& file) {
            cWriteBlock block(file, 1);
            pLog->gcAction::Write(file);
            block.Write(nLength);
            block.Write(static_cast<int>(bytes.size()), bytes.data());
            block.Write(1);
            for (int i = 0; i < 3; ++i)
                block.WriteBase(nullptr);
        });
    };
    // Stored without its zero byte: read back terminated.
    writeText(3, "abc");
    auto pRead = Own(Make<gcDoLog>());
    EXPECT_TRUE(ReadMarkedFile(*pRead, "log.bin", &m_pool));
    EXPECT_STREQ(pRead->GetMessage(), "abc");
    EXPECT_EQ(pRead->GetKind(), 1);
    // Length 0: empty.
    writeText(0, "");
    EXPECT_TRUE(ReadMarkedFile(*pRead, "log.bin", &m_pool));
    EXPECT_STREQ(pRead->GetMessage(), "");
    // A length the block cannot hold.
    writeText(100000, "abc");
    EXPECT_FALSE(ReadBeforeMarker("log.bin", *pRead, &m_pool));
    EXPECT_STREQ(pRead->GetMessage(), "");
}
