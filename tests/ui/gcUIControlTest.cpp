// The control: which state sprite it shows, the focus overlay, its size,
// what a draw hands its content, and its block against spelled-out bytes.
#include "ui/gcUIControl.h"

#include "math/mOCS.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A control that records what its content is handed.
class ProbeControl : public gcUIControl {
public:
    C_TYPE(ProbeControl)
    explicit ProbeControl(cBase* pOwner) : gcUIControl(pOwner) {}
    // Stands in for the content drawing and draws nothing itself, so the sizes the host records
    // come from the control's own sprites.
    void OnDraw(eCamera const&, mOCS const&, mVec2 const&, mVec2 const&, float fOpacity, float fScale, float fAngle,
                unsigned int) override
    {
        m_drawn.push_back({fOpacity, fScale, fAngle});
    }
    struct Drawn {
        float fOpacity, fScale, fAngle;
    };
    // Grows by one entry for each call of OnDraw and is never cleared, so the tests compare
    // running totals.
    std::vector<Drawn> m_drawn;
};

} // namespace

// Registers the probe with gcUIControl as its parent type. The anonymous namespace is closed
// around this line and opened again below it.
C_TYPE_DEFINE(ProbeControl, gcUIControl, .m_nTypeId = 966);

namespace {

class gcUIControlTest : public ControlTest {
protected:
    // The host's record is cleared first, so DrawnSizes tells of this draw alone. The probe's own
    // m_drawn is left as it is and keeps counting over several calls.
    void DrawIt(gcUIControl& control, float fOpacity = 1.0f, float fAngle = 0.0f)
    {
        GXHostClearRecord();
        control.Draw(m_view.m_camera, mOCS::Identity(), eRect(-320, -240, 640, 480), eRect(-320, -240, 640, 480),
                     fOpacity, 1.0f, fAngle, 0);
    }
};

} // namespace

TEST_F(gcUIControlTest, TheStateSpriteFollowsEnablingFocusAndTheOverlay)
{
    eSprite* const pNormal = Sprite(10, 10);
    eSprite* const pDisabled = Sprite(11, 11);
    eSprite* const pFocused = Sprite(12, 12);
    // The focused look needs the focusable flag together with either focus or the pointer. The
    // cases below take one of these away or add s_nIgnoresPointer.
    uint32_t const kFocusLook = gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused;
    uint32_t const kPointerLook = gcUIWidget::s_nFocusable | gcUIWidget::s_nPointerOver;
    struct Case {
        char const* pName;
        uint32_t nFlags; // widget flags over enabled and shown
        bool bEnabled;   // effectively enabled
        uint32_t nControl;
        unsigned int nDrawFlags;
        bool bDisabledSprite;
        bool bFocusedSprite;
        eSprite* pExpected;
    };
    // Control flag 4 is the sprite size and 2 the focus overlay. With the overlay on, a focused
    // control keeps its normal sprite here, because the focused one is drawn over it as a second
    // sprite.
    Case const cases[] = {
        {"normal", 0, true, 4, 0, true, true, pNormal},
        {"focused", kFocusLook, true, 4, 0, true, true, pFocused},
        {"under the pointer", kPointerLook, true, 4, 0, true, true, pFocused},
        {"pointer ignored", kPointerLook | gcUIWidget::s_nIgnoresPointer, true, 4, 0, true, true, pNormal},
        {"focused, not focusable", gcUIWidget::s_nFocused, true, 4, 0, true, true, pNormal},
        {"overlay", kFocusLook, true, 4 | 2, 0, true, true, pNormal},
        {"disabled", 0, false, 4, 0, true, true, pDisabled},
        {"disabled without its sprite", 0, false, 4, 0, false, true, pNormal},
        {"focused without its sprite", kFocusLook, true, 4, 0, true, false, pNormal},
        // 0x2 judges by the own enabled flag, which is set.
        {"own flag under 0x2", 0, false, 4, 0x2, true, true, pNormal},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        auto* p = Control<gcUIControl>();
        p->m_nFlags |= c.nFlags;
        // Clears the effective flag and leaves the control's own enabled flag set. That difference
        // is what the last case checks: draw flags 0 would give the disabled sprite, 0x2 gives the
        // normal one.
        if (!c.bEnabled)
            p->m_nFlags &= ~gcUIWidget::s_nEffectivelyEnabled;
        p->m_nControlFlags = c.nControl;
        p->m_stateSprites[0] = cHandleT<eSprite>(pNormal);
        if (c.bDisabledSprite)
            p->m_stateSprites[1] = cHandleT<eSprite>(pDisabled);
        if (c.bFocusedSprite)
            p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
        EXPECT_EQ(p->GetSpriteToDraw(c.nDrawFlags), c.pExpected);
        delete p;
    }
    // Nothing resolves before 2: the focused sprite stands in.
    auto* p = Control<gcUIControl>();
    p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
    EXPECT_EQ(p->GetSpriteToDraw(0), pFocused);
    p->m_stateSprites[2] = cHandleT<eSprite>();
    EXPECT_EQ(p->GetSpriteToDraw(0), nullptr);
    delete p;
}

TEST_F(gcUIControlTest, TheOverlayIsDrawnOverTheStateSpriteOnlyWhenItDiffers)
{
    eSprite* const pNormal = Sprite(20, 10);
    eSprite* const pFocused = Sprite(30, 12);
    auto* p = Control<ProbeControl>();
    p->m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused;
    // The two sprites have different widths, 20 and 30, so the recorded sizes show whose size was
    // used.
    p->m_nControlFlags = gcUIControl::s_nSpriteSize | gcUIControl::s_nFocusOverlay;
    p->m_stateSprites[0] = cHandleT<eSprite>(pNormal);
    p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
    DrawIt(*p);
    std::vector<mVec2> sizes = DrawnSizes();
    // The state sprite is drawn first and the overlay second, which puts the overlay on top.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_FLOAT_EQ(sizes[0].x, 20.0f);
    // The overlay takes the state sprite's draw size.
    EXPECT_FLOAT_EQ(sizes[1].x, 20.0f);
    // Not focused: no overlay.
    p->m_nFlags &= ~gcUIWidget::s_nFocused;
    DrawIt(*p);
    EXPECT_EQ(DrawnSizes().size(), 1u);
    // No sprite 2, or sprite 2 the same as the state sprite: one draw.
    p->m_nFlags |= gcUIWidget::s_nFocused;
    p->m_stateSprites[2] = cHandleT<eSprite>();
    DrawIt(*p);
    EXPECT_EQ(DrawnSizes().size(), 1u);
    // With slot 0 empty, the state sprite falls back to slot 2. That is the overlay's sprite as
    // well, so it is drawn once and not twice.
    p->m_stateSprites[0] = cHandleT<eSprite>();
    p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
    DrawIt(*p);
    EXPECT_EQ(DrawnSizes().size(), 1u);
    // The content is drawn every time, with or without a sprite.
    p->m_stateSprites[2] = cHandleT<eSprite>();
    DrawIt(*p);
    EXPECT_TRUE(DrawnSizes().empty());
    // DrawIt ran five times above, and the last of them had no sprite at all. Each one still
    // reached OnDraw.
    EXPECT_EQ(p->m_drawn.size(), 5u);
    delete p;
}

TEST_F(gcUIControlTest, TheSizeIsTheSpritesUnderFlag4ElseTheStoredOne)
{
    auto* p = Control<gcUIControl>();
    p->m_controlSize = mVec2(8, 40);
    mVec2 size, content;
    // The control has no sprite yet, so there is no sprite size to take and the stored 8 by 40 is
    // returned.
    p->GetSize(&size, &content, 0x2);
    EXPECT_FLOAT_EQ(size.x, 8.0f);
    EXPECT_FLOAT_EQ(size.y, 40.0f);
    p->SetStateSprite(0, cHandleT<eSprite>(Sprite(64, 16)));
    p->GetSize(&size, &content, 0);
    EXPECT_FLOAT_EQ(size.x, 64.0f) << "setting a sprite marks the size dirty";
    EXPECT_FLOAT_EQ(size.y, 16.0f);
    // Fields written directly mark nothing dirty. The call with 0x2 still returns the stored width
    // of 8 and not the 64 worked out before.
    p->m_nControlFlags = 0;
    p->GetSize(&size, &content, 0x2);
    EXPECT_FLOAT_EQ(size.x, 8.0f);
    // A hidden control adds nothing, unless 0x2 asks.
    p->m_nFlags &= ~gcUIWidget::s_nEffectivelyShown;
    p->GetSize(&size, &content, 0x4 | 0x2);
    EXPECT_FLOAT_EQ(size.y, 40.0f);
    // The shown flag was also cleared directly, so the size has to be marked dirty before a call
    // without 0x2 can be expected to see the change.
    p->SetSizeDirty();
    p->GetSize(&size, &content, 0);
    EXPECT_FLOAT_EQ(size.y, 0.0f);
    delete p;
}

TEST_F(gcUIControlTest, TheAngleWrapsOnceAndOpacityZeroDrawsNothing)
{
    auto* p = Control<ProbeControl>();
    p->m_stateSprites[0] = cHandleT<eSprite>(Sprite(20, 10));
    // The control's angle and the one passed in are added and brought back into the half turn on
    // either side of zero: 100 + 90 = 190 becomes 190 - 360 = -170, and -110 - 90 = -200 becomes
    // -200 + 360 = 160.
    p->m_fAngle = 100.0f;
    DrawIt(*p, 1.0f, 90.0f);
    p->m_fAngle = -110.0f;
    DrawIt(*p, 1.0f, -90.0f);
    ASSERT_EQ(p->m_drawn.size(), 2u);
    EXPECT_FLOAT_EQ(p->m_drawn[0].fAngle, -170.0f);
    EXPECT_FLOAT_EQ(p->m_drawn[1].fAngle, 160.0f);
    p->m_fAngle = 0.0f;

    p->m_nFlags |= gcUIWidget::s_nResizableFrame;
    // Three opacities are multiplied: the control's own, the effect's and the one passed in. Each
    // is set to zero in turn while the other two are full, and each time both the sprite and the
    // content are left out, so the count stays at 2.
    p->m_nOpacity = 0;
    DrawIt(*p);
    p->m_nOpacity = 255;
    p->m_nEffectOpacity = 0;
    DrawIt(*p);
    DrawIt(*p, 0.0f);
    EXPECT_EQ(p->m_drawn.size(), 2u);
    EXPECT_TRUE(DrawnSizes().empty());
    p->m_nEffectOpacity = 128;
    DrawIt(*p, 0.5f);
    ASSERT_EQ(p->m_drawn.size(), 3u);
    // The two stored opacities are bytes where 255 means full. Here the own one is 255 and adds
    // nothing, so the content gets 0.5 * 128 / 255, about 0.251.
    EXPECT_FLOAT_EQ(p->m_drawn[2].fOpacity, 0.5f * 128.0f / 255.0f);
    delete p;
}

TEST_F(gcUIControlTest, TheBlockHoldsFlagsOpacitySizeAndThreeSprites)
{
    auto* p = static_cast<gcUIControl*>(gcUIControl::New(&m_pool, nullptr));
    p->m_nFlags = 0x3;
    p->m_nControlFlags = 0x41;
    p->m_controlSize = mVec2(12.5f, 3.0f);
    p->m_nOpacity = 0x80;
    SpelledFile expected;
    // After the widget part come the control flags, one byte of opacity, the width and height as
    // float bits, a sprite count and the handles. 0x41480000 is 12.5 and 0x40400000 is 3.0.
    expected.Block(7, [](SpelledFile& c) {
        SpellWidget(c);
        c.U32(0x41).Raw({0x80}).U32(0x41480000).U32(0x40400000).U32(3).NoHandle().NoHandle().NoHandle();
    });
    std::vector<uint8_t> const bytes = expected.Done();
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes);

    auto* pRead = static_cast<gcUIControl*>(gcUIControl::New(&m_pool, nullptr));
    // The slot is filled beforehand because the file holds an empty handle for it. Without this, a
    // load that left the slot alone would look the same as one that cleared it.
    pRead->m_stateSprites[1] = cHandleT<eSprite>(Sprite(5, 5));
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pRead, nullptr, &m_pool));
    EXPECT_EQ(pRead->m_nControlFlags, 0x41u);
    EXPECT_EQ(pRead->m_nOpacity, 0x80);
    EXPECT_FLOAT_EQ(pRead->m_controlSize.x, 12.5f);
    EXPECT_EQ(pRead->m_stateSprites[1].Get(), nullptr) << "each slot is cleared before it is read";

    // Five stored sprites: the three slots are read, the rest dropped, and
    // the block stays in step. A negative count or another version fails.
    SpelledFile five;
    SpellControl(five, 7, 0x4, 1, 2, 5);
    EXPECT_TRUE(ReadRecordFile(m_disc, five.Done(), *pRead, nullptr, &m_pool));
    SpelledFile negative;
    SpellControl(negative, 7, 0x4, 1, 2, -1);
    EXPECT_FALSE(ReadRecordFile(m_disc, negative.Done(), *pRead, nullptr, &m_pool));
    // These are the neighbours of version 7, and both are turned down: the block has no reader for
    // older data and none for newer.
    for (uint32_t nVersion : {6u, 8u}) {
        SpelledFile other;
        SpellControl(other, nVersion, 0x4, 1, 2, 3);
        EXPECT_FALSE(ReadRecordFile(m_disc, other.Done(), *pRead, nullptr, &m_pool));
    }
    delete pRead;
    delete p;
}

TEST_F(gcUIControlTest, ACopyTakesTheControlFieldsOnlyFromAControl)
{
    auto* p = Control<gcUIControl>();
    p->m_nControlFlags = 0x3;
    p->m_controlSize = mVec2(7, 9);
    p->m_stateSprites[2] = cHandleT<eSprite>(Sprite(5, 5));
    auto* pCopy = Control<gcUIControl>();
    pCopy->AssignCopy(p);
    EXPECT_EQ(pCopy->m_nControlFlags, 0x3u);
    EXPECT_FLOAT_EQ(pCopy->m_controlSize.y, 9.0f);
    // The copy refers to the same sprite and makes no new one.
    EXPECT_EQ(pCopy->m_stateSprites[2], p->m_stateSprites[2]);
    // The root group is a widget but not a control, so it has no control fields to give. The
    // values from the first copy must survive.
    pCopy->AssignCopy(m_pRoot);
    EXPECT_EQ(pCopy->m_nControlFlags, 0x3u);
    delete pCopy;
    delete p;
}
