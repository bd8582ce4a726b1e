// The marquee: its rest, scroll, re-entry and stop, what its size takes of
// the text, the scissor around its text, and its block against
// spelled-out bytes.
#include "ui/gcUIMarqueeControl.h"

#include "math/mOCS.h"
#include "platform/eVideoPlatform.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the marquee by hand with ticks, of which 600 make a second, and watches its scroll
// offset. The offset is 0 at rest, falls as the text moves left, jumps to the control's width once
// the text has gone, and falls back to 0. Marquee sets the control and text sizes directly, so the
// timing tests need no font, while the size and drawing tests set one and let GetSize measure.
// Each test deletes its own control.
class gcUIMarqueeTest : public ControlTest {
protected:
    // A marquee of width 80 whose text measured 180 wide.
    gcUIMarqueeControl* Marquee()
    {
        auto* p = Control<gcUIMarqueeControl>();
        p->m_controlSize = mVec2(80, 16);
        p->m_textSize = mVec2(180, 16);
        return p;
    }
    gcEventStackData m_data;
};

} // namespace

TEST_F(gcUIMarqueeTest, AWideTextRestsScrollsOutReentersAndStopsAtItsStart)
{
    gcUIMarqueeControl* p = Marquee();
    // Here -1 means not seen yet. The three ticks are found in order: leaving the rest, the jump
    // to the right, and the return to 0.
    int nLeftAt = -1, nJumpedAt = -1, nBackAt = -1;
    float fLowest = 0.0f;
    // Steps of 10 ticks are a sixtieth of a second. A full round takes about 5480 ticks, so the
    // limit of 10000 only ends a run that never comes back.
    for (int nTick = 10; nTick <= 10000 && nBackAt < 0; nTick += 10) {
        float const fBefore = p->m_fScrollOffset;
        p->UpdateUI(10, m_data);
        if (nLeftAt < 0 && p->m_fScrollOffset < 0.0f)
            nLeftAt = nTick;
        fLowest = std::min(fLowest, p->m_fScrollOffset);
        // Scrolling only lowers the offset, so the first rise is the jump to the right-hand side.
        if (nJumpedAt < 0 && p->m_fScrollOffset > fBefore)
            nJumpedAt = nTick;
        // The jump must come first, because the offset is also 0 during the opening rest. The
        // exact comparison needs the marquee to stop on 0 and not step past it.
        if (nJumpedAt >= 0 && p->m_fScrollOffset == 0.0f)
            nBackAt = nTick;
    }
    EXPECT_EQ(nLeftAt, 610) << "rests one second";
    EXPECT_GE(fLowest, -180.0f);
    // 180 units at 32 a second: about 5.6 s until it passes -180.
    EXPECT_NEAR((nJumpedAt - 600) / 600.0f, 5.63f, 0.02f);
    // The elapsed time is back at 0 on arrival, which is why a full rest of 600 ticks follows.
    EXPECT_EQ(p->m_nElapsedTime, 0);
    // From +80 back to exactly 0 in 2.5 s.
    EXPECT_NEAR((nBackAt - nJumpedAt) / 600.0f, 2.5f, 0.02f);
    // Then it rests again.
    p->UpdateUI(600, m_data);
    EXPECT_EQ(p->m_fScrollOffset, 0.0f);
    p->UpdateUI(10, m_data);
    EXPECT_LT(p->m_fScrollOffset, 0.0f);
    delete p;
}

TEST_F(gcUIMarqueeTest, FrameTimeZeroFreezesANarrowTextStaysAndNewTextRestarts)
{
    gcUIMarqueeControl* p = Marquee();
    // One step of 700 ticks outlasts the rest of 600, so the text is already moving.
    p->UpdateUI(700, m_data);
    float const fOffset = p->m_fScrollOffset;
    EXPECT_LT(fOffset, 0.0f);
    p->UpdateUI(0, m_data);
    EXPECT_EQ(p->m_fScrollOffset, fOffset);
    EXPECT_EQ(p->m_nElapsedTime, 700);
    p->m_text.SetSize(8, u'\0');
    p->SetText(u"new", -1);
    EXPECT_EQ(p->m_fScrollOffset, 0.0f);
    EXPECT_EQ(p->m_nElapsedTime, 0);
    // A text no wider than the control is held at 0.
    p->m_textSize.x = 80.0f;
    // The text is now exactly as wide as the control, the limit case. The offset starts off 0 to
    // show that the update puts it back and does not merely leave it alone.
    p->m_fScrollOffset = -5.0f;
    p->UpdateUI(2000, m_data);
    EXPECT_EQ(p->m_fScrollOffset, 0.0f);
    EXPECT_FALSE(p->IsUpdateEmpty(true, false));
    delete p;
}

TEST_F(gcUIMarqueeTest, TheTextNeverWidensTheControl)
{
    auto* p = Control<gcUIMarqueeControl>();
    p->m_font = cHandleT<eFont>(m_pFont);
    p->m_text.SetSize(64, u'\0');
    p->SetText(u"A text much wider than the control", -1);
    p->m_controlSize = mVec2(80, 4);
    mVec2 size, content;
    p->GetSize(&size, &content, 0x4);
    EXPECT_FLOAT_EQ(size.x, 80.0f);
    EXPECT_GT(size.y, 4.0f) << "its height does";
    // The full width is still kept in m_textSize, which decides whether there is anything to
    // scroll.
    EXPECT_GT(p->m_textSize.x, 80.0f);
    delete p;
}

TEST_F(gcUIMarqueeTest, TheTextIsDrawnInsideTheContentScissorWhichIsRestored)
{
    auto* p = Control<gcUIMarqueeControl>();
    p->m_font = cHandleT<eFont>(m_pFont);
    p->m_text.SetSize(64, u'\0');
    p->SetText(u"Scrolling", -1);
    p->m_controlSize = mVec2(40, 16);
    p->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    mVec2 size, content;
    p->GetSize(&size, &content, 0x4);
    eViewport const before = eVideoPlatform::s_scissor;
    // Earlier draws are dropped, so the first one recorded below belongs to this control.
    GXHostClearRecord();
    p->Draw(m_view.m_camera, mOCS::Identity(), eRect(-320, -240, 640, 480), eRect(-320, -240, 640, 480), 1.0f, 1.0f,
            0.0f, 0);
    auto const& draws = GXHostGetDraws();
    ASSERT_FALSE(draws.empty());
    ASSERT_NE(draws[0].pState, nullptr);
    // The content's lower-left corner is the screen's: 40 x 16 at the
    // bottom left of the 640 x 480 screen, scaled to the 456 rows of the
    // frame buffer.
    uint32_t const* s = draws[0].pState->scissor;
    EXPECT_EQ(s[0], 0u);
    // Rows count from the top: 480 - 16 = 464, and 464 * 456 / 480 is 440 in whole numbers. The
    // height becomes 15 the same way, while the width needs no scaling.
    EXPECT_EQ(s[1], 464u * 456 / 480);
    EXPECT_EQ(s[2], 40u);
    EXPECT_EQ(s[3], 16u * 456 / 480);
    EXPECT_EQ(eVideoPlatform::s_scissor.x, before.x);
    EXPECT_EQ(eVideoPlatform::s_scissor.width, before.width);
    delete p;
}

TEST_F(gcUIMarqueeTest, TheBlockHoldsFlagsPauseAndSpeed)
{
    auto const bytes = [](uint32_t nVersion) {
        SpelledFile f;
        f.Block(nVersion, [&](SpelledFile& b) {
            SpellText(b, 2, 0, 0, 0, {});
            b.U32(0x5).U32(900).U32(48);
        });
        return f.Done();
    };
    auto* p = static_cast<gcUIMarqueeControl*>(gcUIMarqueeControl::New(&m_pool, nullptr));
    p->m_nFlags = 0x3;
    p->m_nMarqueeFlags = 0x5;
    p->m_nPauseTime = 900;
    p->m_nScrollSpeed = 48;
    // The offset is set to show that it is not saved: the written bytes have no place for it and
    // must still match.
    p->m_fScrollOffset = -3.0f;
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes(1));
    // A fresh control is read into, so the values checked come from the bytes.
    auto* pRead = static_cast<gcUIMarqueeControl*>(gcUIMarqueeControl::New(&m_pool, nullptr));
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes(1), *pRead, nullptr, &m_pool));
    EXPECT_EQ(pRead->m_nPauseTime, 900);
    EXPECT_EQ(pRead->m_nScrollSpeed, 48);
    EXPECT_EQ(pRead->m_nMarqueeFlags, 0x5u);
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(2), *pRead, nullptr, &m_pool));
    delete pRead;
    delete p;
}
