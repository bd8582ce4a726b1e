// The console action: its stored form through the family checks (bare text
// arguments; versions 3 and 7 skipping what follows what they keep), its
// text arguments in the text, and the console's ops: the home-button count,
// the remote disconnected by a truncated channel, dimming, the language and
// the requests to the console layer.
#include "actions/gcDoConsoleOp.h"

#include "camera/gcCamera.h"
#include "core/cLanguage.h"
#include "core/cUpdateOS.h"
#include "platform/eHomeButton.h"
#include "sdk/vi.h"
#include "script/values/gcGameStrings.h"
#include "sdk/wpad.h"
#include "tests/fixtures/MarkedFile.h"
#include "tests/fixtures/Owned.h"
#include "tests/fixtures/actions/ActionFamily.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Op = gcDoConsoleOp;

} // namespace

TEST_F(ActionFamilyTest, ConsoleOperations)
{
    CheckFamily({
        {"gcDoConsoleOp", 0, 11, "Console.?\?\?(  )",
         [](cBase& base, ActionFamilyTest& test) {
             auto& a = static_cast<Op&>(base);
             a.m_nOp = 26;
             a.m_nTextFlag = 1;
             a.m_nReserved = 9;
             a.m_first.Set(test.Literal(1.0f, a));
             a.m_second.Set(test.Literal(2.0f, a));
             a.m_firstText.Set(gcEventString::New(test.Pool(), &a));
             a.m_secondText.Set(gcEventString::New(test.Pool(), &a));
         },
         "Console.?\?\?( EventString, 2.000 )", 2},
    });
}

// Versions 3 and 7 keep what they hold of the fields and skip what follows
// in the block: the next block still reads.
TEST_F(ActionFamilyTest, OldConsoleBlocksSkipWhatFollows)
{
    struct Case {
        unsigned int nVersion;
        bool bReserved;
    };
    for (Case const c : {Case{3, false}, Case{7, true}}) {
        SCOPED_TRACE(c.nVersion);
        WriteMarkedFile("console.bin", [&](cFile& file) {
            cWriteBlock outer(file, c.nVersion);
            {
                cWriteBlock statement(file, 3);
                {
                    cWriteBlock expression(file, 1);
                }
                statement.Write(static_cast<unsigned char>(0));
            }
            outer.Write(int32_t{Op::EnableDimming});
            {
                cWriteBlock value(file, 1);
                value.Write(0xFFFFFFFFu);
            }
            if (c.bReserved) {
                outer.Write(int32_t{1});
                {
                    cWriteBlock value(file, 1);
                    value.Write(0xFFFFFFFFu);
                }
                outer.Write(0xFFFFFFFFu);
                outer.Write(0xFFFFFFFFu);
                outer.Write(int32_t{5});
            }
            // What follows is no field of the action.
            outer.Write(0xDEADBEEFu);
            outer.Write(0x12345678u);
        });
        Owned<Op> const pRead(static_cast<Op*>(Op::New(&m_pool, nullptr)));
        EXPECT_TRUE(ReadBeforeMarker("console.bin", *pRead, &m_pool));
        EXPECT_EQ(pRead->m_nOp, Op::EnableDimming);
        EXPECT_EQ(pRead->m_nTextFlag, c.bReserved ? 1 : 0);
        EXPECT_EQ(pRead->m_nReserved, c.bReserved ? 5 : 0);
    }
}

TEST_F(ActionFamilyTest, TheConsoleTextShowsTheTextArgumentsByName)
{
    Owned<Op> const pAction(static_cast<Op*>(Op::New(&m_pool, nullptr)));
    pAction->m_nOp = 25;
    pAction->m_nTextFlag = 1;
    pAction->m_firstText.Set(gcEventString::New(&m_pool, pAction.get()));
    EXPECT_EQ(Text(*pAction), "Console.?\?\?( EventString, <none> )");
    pAction->m_nTextFlag = 0;
    EXPECT_EQ(Text(*pAction), "Console.?\?\?( 0, 0 )");
    pAction->m_nOp = 33;
    EXPECT_EQ(Text(*pAction), "Console.?\?\?( ?\?\? )");
}

namespace {

class ConsoleOpTest : public ScriptTest {
protected:
    void SetUp() override
    {
        m_nSavedCount = eHomeButton::s_nHomeButtonDisableCounter;
        eHomeButton::s_nHomeButtonDisableCounter = 0;
        WPADHostReset();
    }
    void TearDown() override
    {
        eHomeButton::s_nHomeButtonDisableCounter = m_nSavedCount;
        WPADHostReset();
    }
    float Run(int32_t nOp, std::optional<float> fFirst = std::nullopt)
    {
        Owned<Op> const pAction(static_cast<Op*>(Op::New(&m_pool, nullptr)));
        pAction->m_nOp = nOp;
        if (fFirst)
            pAction->m_first.Set(Number(*fFirst, pAction.get()));
        return pAction->Evaluate();
    }
    static uint32_t Disconnects(int nChannel) { return WPADHostGetRecord(nChannel)->m_nDisconnects; }

    uint16_t m_nSavedCount = 0;
};

} // namespace

TEST_F(ConsoleOpTest, TheHomeButtonCountGoesDownToZeroOnly)
{
    EXPECT_EQ(Run(Op::EnableHomeButton, 1.0f), 0.0f);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 0);
    for (float f : {0.0f, 0.0f, 1.0f})
        Run(Op::EnableHomeButton, f);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 1);
    Run(Op::EnableHomeButton, 1.0f);
    EXPECT_EQ(eHomeButton::s_nHomeButtonDisableCounter, 0);
}

TEST_F(ConsoleOpTest, DisconnectTakesTheTruncatedChannel)
{
    EXPECT_EQ(Run(Op::DisconnectController, 2.7f), 0.0f);
    EXPECT_EQ(Disconnects(2), 1u);
    Run(Op::DisconnectController);
    EXPECT_EQ(Disconnects(0), 1u) << "unset: remote 0";
    // Channels the kit has no remote for disconnect none.
    for (float f : {4.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        Run(Op::DisconnectController, f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Disconnects(i), i == 0 || i == 2 ? 1u : 0u);
}

TEST_F(ConsoleOpTest, TheConsoleSettings)
{
    EXPECT_EQ(Run(Op::EnableDimming, 0.0f), 0.0f);
    EXPECT_FALSE(VIHostIsDimmingEnabled());
    Run(Op::EnableDimming, 0.5f);
    EXPECT_TRUE(VIHostIsDimmingEnabled());

    bool const bSavedPause = gcCamera::s_bPauseModeEnabled;
    Run(Op::EnablePauseMode, 1.0f);
    EXPECT_TRUE(gcCamera::s_bPauseModeEnabled);
    Run(Op::EnablePauseMode);
    EXPECT_FALSE(gcCamera::s_bPauseModeEnabled);
    gcCamera::s_bPauseModeEnabled = bSavedPause;

    cLanguage::cLanguages const saved = cLanguage::s_languages[0];
    Run(Op::SetLanguage, 2.9f);
    EXPECT_EQ(cLanguage::s_languages[0], 2);
    Run(Op::SetLanguage);
    EXPECT_EQ(cLanguage::s_languages[0], 0) << "unset: language 0";
    cLanguage::SetLanguage(saved);

    // Ops without an effect here give 0.0 as well.
    for (int32_t nOp : {3, 20, 41})
        EXPECT_EQ(Run(nOp, 1.0f), 0.0f);
}

// The text arguments are owned objects of any class: a numeric value is
// kept beside a string value, shown by its name, and both are written back
// as they were read; the fields after them read too.
TEST_F(ActionFamilyTest, ATextArgumentOfAnyClassIsKeptAndWrittenBack)
{
    Owned<Op> const pSource(static_cast<Op*>(Op::New(&m_pool, nullptr)));
    pSource->m_nOp = 25;
    pSource->m_nTextFlag = 1;
    pSource->m_firstText.Set(Literal(3.0f, *pSource));
    pSource->m_secondText.Set(gcEventString::New(&m_pool, pSource.get()));
    pSource->m_nReserved = 9;
    std::vector<uint8_t> const written = Written(*pSource);
    Owned<Op> const pRead(static_cast<Op*>(Op::New(&m_pool, nullptr)));
    ASSERT_TRUE(ReadBytes(written, *pRead));
    ASSERT_NE(pRead->m_firstText.Get(), nullptr);
    EXPECT_EQ(pRead->m_firstText.Get()->GetType(), pSource->m_firstText.Get()->GetType());
    EXPECT_EQ(pRead->m_firstText.Get()->GetOwner(), pRead.get());
    ASSERT_NE(pRead->m_secondText.Get(), nullptr);
    EXPECT_EQ(pRead->m_secondText.Get()->GetType(), gcEventString::Type());
    EXPECT_EQ(pRead->m_nReserved, 9);
    EXPECT_EQ(Written(*pRead), written);
    EXPECT_EQ(Text(*pRead), Text(*pSource));
    char name[gcExpression::s_nTextCapacity] = "";
    pSource->m_firstText.Get()->GetName(name);
    EXPECT_EQ(Text(*pRead), "Console.?\?\?( " + std::string(name) + ", EventString )");
}
