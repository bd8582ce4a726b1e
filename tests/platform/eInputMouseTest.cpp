/*
 * Checks eInputMouse's presence, drag rectangle and cursor limits without a real mouse. Tests set
 * the static deltas and drag-button value, and Fill, once installed as s_pPlatformFill, copies
 * them into the record during Update. Until a test installs it the mouse counts as absent, which
 * the presence test relies on. Drag state and the cursor live in statics that carry over from one
 * update to the next, so the order of calls within a test matters.
 */
#include "platform/eInputMouse.h"

#include "platform/eInput.h"
#include "platform/eVideo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using M = eInputMouse;

class MouseTest : public testing::Test {
protected:
    // Fill does not clear these, so a delta left set moves the cursor again on the next update.
    static inline int32_t s_nDeltaX = 0, s_nDeltaY = 0;
    static inline uint8_t s_nDragRaw = 0;
    // As a mouse's console half would fill the record.
    static void Fill(M::eInputState& state)
    {
        state.m_nDeltaX = s_nDeltaX;
        state.m_nDeltaY = s_nDeltaY;
        state.m_buttons[M::s_nDragButton].m_nRaw = s_nDragRaw;
    }

    void SetUp() override
    {
        s_nDeltaX = s_nDeltaY = 0;
        s_nDragRaw = 0;
        ASSERT_TRUE(M::Initialize());
        M::Reset();
        // A drag end left pending by one test would otherwise finish the drag begun by the next.
        M::s_bMouseNeedEndDrag = false;
        eInput::s_curTime = 0;
    }
    void TearDown() override
    {
        M::s_pPlatformFill = nullptr;
        M::Reset();
        M::s_bMouseNeedEndDrag = false;
    }
};

TEST_F(MouseTest, ResetValuesAndPresence)
{
    M::s_state.m_nHideCount = 3;
    M::Reset();
    EXPECT_EQ(M::s_state.m_dragColour, eColor::FromRGBA(255, 0, 255, 0));
    EXPECT_EQ(M::s_state.m_nHideCount, 3) << "kept by the reset";
    EXPECT_TRUE(M::s_state.m_bPresent);
    // No mouse on this console: the first reading update finds it absent.
    M::Update(20, true, true);
    EXPECT_FALSE(M::s_state.m_bPresent);
    EXPECT_TRUE(M::s_state.m_bChanged);
    EXPECT_FLOAT_EQ(M::s_state.m_buttons[M::s_nWheel].m_fValue, 0.0f);
    // The centred wheel's first 128 counts as a change, and so does the end
    // of its press the frame after.
    M::Update(20, true, true);
    EXPECT_FALSE(M::s_state.m_bChanged);
    M::Update(20, true, true);
    // Only the third update saw no change, so the idle time is one step of 20, not 60.
    EXPECT_EQ(M::s_state.m_idleTime, 20);
    M::RecheckPresent();
    EXPECT_TRUE(M::s_state.m_bPresent);
}

TEST_F(MouseTest, DragRectangleAndEmptiness)
{
    M::BeginDrag(mVec2(10.0f, 20.0f), eColor(0xFF00FF00), cHandleT<eMaterial>());
    EXPECT_TRUE(M::IsDragging());
    EXPECT_TRUE(M::IsDragEmpty());
    // The drag goes left of its start, so the corner is the smaller of each coordinate: x = 4 with
    // width 10 - 4 = 6, y = 20 with height 30 - 20 = 10.
    M::UpdateDrag(mVec2(4.0f, 30.0f));
    eRect rect;
    M::GetDragRect(&rect);
    EXPECT_FLOAT_EQ(rect.x, 4.0f);
    EXPECT_FLOAT_EQ(rect.y, 20.0f);
    EXPECT_FLOAT_EQ(rect.width, 6.0f);
    EXPECT_FLOAT_EQ(rect.height, 10.0f);
    EXPECT_FALSE(M::IsDragEmpty());
    M::UpdateDrag(mVec2(10.5f, 20.5f));
    EXPECT_TRUE(M::IsDragEmpty());
    // 1.5 across and 0 down: one side over the limit is enough, while 0.5 on both sides above
    // still counted as empty.
    M::UpdateDrag(mVec2(11.5f, 20.0f));
    EXPECT_FALSE(M::IsDragEmpty()) << "more than one unit across";
    M::EndDrag();
    EXPECT_FALSE(M::IsDragging());
}

TEST_F(MouseTest, ADragEndsTheUpdateAfterItsButtonIsReleased)
{
    M::BeginDrag(mVec2(0.0f, 0.0f), eColor(0), cHandleT<eMaterial>());
    M::s_pPlatformFill = Fill;
    s_nDragRaw = 0xFF;
    M::Update(20, true, true);
    EXPECT_TRUE(M::s_state.m_buttons[M::s_nDragButton].m_bPressed);
    EXPECT_EQ(M::s_state.m_lastPressedButton, M::s_nDragButton);
    s_nDragRaw = 0;
    M::Update(20, true, true);
    EXPECT_TRUE(M::s_state.m_buttons[M::s_nDragButton].m_bReleased);
    EXPECT_TRUE(M::IsDragging()) << "the rectangle can still be read";
    EXPECT_TRUE(M::s_bMouseNeedEndDrag);
    // The release only set s_bMouseNeedEndDrag; it takes this further update to end the drag and
    // clear the flag.
    M::Update(20, true, true);
    EXPECT_FALSE(M::IsDragging());
    EXPECT_FALSE(M::s_bMouseNeedEndDrag);
}

TEST_F(MouseTest, TheCursorStaysWithinHalfTheScreen)
{
    int nWidth = 0, nHeight = 0;
    eVideo::GetMaxWidthHeight(nWidth, nHeight);
    M::s_pPlatformFill = Fill;
    struct Case {
        int32_t m_nDeltaX, m_nDeltaY;
        int32_t m_nExpectedX, m_nExpectedY;
    };
    // Each case moves on from where the one before left the cursor; the sum
    // is taken in 64 bits, so extreme motions neither wrap nor overflow.
    Case const cases[] = {
        {10, -20, 10, -20},
        {nWidth, 0, nWidth / 2, -20},
        {0, -nHeight, nWidth / 2, -(nHeight / 2)},
        {INT32_MAX, INT32_MAX, nWidth / 2, nHeight / 2},
        {INT32_MIN, INT32_MIN, -(nWidth / 2), -(nHeight / 2)},
        {0, 0, -(nWidth / 2), -(nHeight / 2)},
    };
    // The second case, for example, starts at x = 10 and adds nWidth, which stops at nWidth / 2
    // while y stays at -20.
    for (Case const& c : cases) {
        s_nDeltaX = c.m_nDeltaX;
        s_nDeltaY = c.m_nDeltaY;
        M::Update(20, true, true);
        EXPECT_EQ(M::s_state.m_nX, c.m_nExpectedX);
        EXPECT_EQ(M::s_state.m_nY, c.m_nExpectedY);
        // Movement is judged by the reported delta, so only the last case, with both deltas 0,
        // counts as still.
        EXPECT_EQ(M::s_state.m_bMoved, c.m_nDeltaX != 0 || c.m_nDeltaY != 0);
    }
}

} // namespace
