// The check box: Check and the message it sends, its checked look and its
// block against spelled-out bytes.
#include "ui/gcUICheckBox.h"

#include "script/gcEvent.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/ui/ControlFixture.h"
#include "tests/fixtures/ui/TestUIAction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What message 30's handler saw: the initiator and parameter 0.
struct Seen {
    cBase* pInitiator;
    float fParam;
};
std::vector<Seen> s_seen;

// The hook of the handler's test action.
void RecordSeen(void*)
{
    // Reads the stack item that is current while the action runs and stores plain copies, so the
    // test can look at them after Check has returned.
    gcEvent::gcStack const* pItem = gcEvent::gcStack::s_pCurStackItem;
    s_seen.push_back({pItem->m_pParams->m_pInitiator, pItem->m_pStackData->m_fParams[0]});
}

class gcUICheckBoxTest : public ControlTest {
protected:
    // A box whose handler of message 30 records what it sees.
    gcUICheckBox* Box()
    {
        auto* p = Control<gcUICheckBox>();
        gcMessageHandler* pHandler = Handler(p->m_messageHandlers, 30, 1);
        gcExpressionList& actions = pHandler->m_pActions->GetActions();
        // The action that Handler put in is deleted and the probe takes its place as the first
        // one. Boxes of message 30 built any other way record nothing.
        delete actions.GetFirst();
        auto* pProbe = new (&m_pool) TestUIAction(pHandler->m_pActions.Get());
        pProbe->m_pRun = &RecordSeen;
        actions.SetFirst(pProbe);
        // The record is a global shared by the tests, so entries from an earlier box are dropped
        // before the caller acts.
        s_seen.clear();
        return p;
    }
};

} // namespace

TEST_F(gcUICheckBoxTest, OnlyAChangeOfStateIsSentWithTheNewState)
{
    gcUICheckBox* p = Box();
    p->Check(true);
    ASSERT_EQ(s_seen.size(), 1u);
    EXPECT_EQ(s_seen[0].pInitiator, p);
    EXPECT_EQ(s_seen[0].fParam, 1.0f);
    // The first change left the size dirty. Clearing the flag by hand lets the repeated
    // Check(true) show that it marks nothing when the state stays the same.
    p->m_nFlags &= ~gcUIWidget::s_nSizeDirty;
    p->Check(true);
    EXPECT_EQ(s_seen.size(), 1u);
    EXPECT_FALSE(p->GetWidgetFlag(gcUIWidget::s_nSizeDirty));
    p->Check(false);
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[1].fParam, 0.0f);
    EXPECT_TRUE(p->GetWidgetFlag(gcUIWidget::s_nSizeDirty));
    EXPECT_FALSE(p->IsChecked());
    delete p;
}

TEST_F(gcUICheckBoxTest, ACheckedBoxShowsItsCheckedSpritesWhenItHasThem)
{
    eSprite* const pNormal = Sprite(10, 10);
    eSprite* const pFocused = Sprite(11, 11);
    eSprite* const pChecked = Sprite(12, 12);
    eSprite* const pCheckedFocused = Sprite(13, 13);
    auto* p = Control<gcUICheckBox>();
    p->m_stateSprites[0] = cHandleT<eSprite>(pNormal);
    // Slot 1 stays empty. Slot 0 is the normal look and slot 2 the focused one, in both sprite
    // arrays.
    p->m_stateSprites[2] = cHandleT<eSprite>(pFocused);
    p->m_nCheckState = gcUICheckBox::s_nChecked;
    EXPECT_EQ(p->GetSpriteToDraw(0), pNormal) << "no checked sprites: the unchecked look";
    EXPECT_EQ(p->GetFocusedSpriteToDraw(), pFocused);
    // With just slot 2 of the checked set filled, even an unfocused box gets that sprite, since
    // the checked set is searched before the unchecked one is used.
    p->m_checkedSprites[2] = cHandleT<eSprite>(pCheckedFocused);
    EXPECT_EQ(p->GetSpriteToDraw(0), pCheckedFocused) << "the first checked sprite that resolves";
    EXPECT_EQ(p->GetFocusedSpriteToDraw(), pCheckedFocused);
    p->m_checkedSprites[0] = cHandleT<eSprite>(pChecked);
    EXPECT_EQ(p->GetSpriteToDraw(0), pChecked);
    p->m_nFlags |= gcUIWidget::s_nFocusable | gcUIWidget::s_nFocused;
    EXPECT_EQ(p->GetSpriteToDraw(0), pCheckedFocused);
    // Unchecking returns GetSpriteToDraw to the unchecked set, where the box, still focused, gets
    // slot 2. GetFocusedSpriteToDraw does not look at the check state and stays with checked slot
    // 2.
    p->m_nCheckState = 0;
    EXPECT_EQ(p->GetSpriteToDraw(0), pFocused);
    EXPECT_EQ(p->GetFocusedSpriteToDraw(), pCheckedFocused) << "checked or not";
    delete p;
}

TEST_F(gcUICheckBoxTest, TheBlockHoldsThreeSpritesAndABoxLoadsUnchecked)
{
    // Spells the expected block by hand: the text part, a sprite count, then that many empty
    // handles. For -3 the count is stored as 0xFFFFFFFD and the loop adds no handle.
    auto const bytes = [](uint32_t nVersion, int nSprites) {
        SpelledFile f;
        f.Block(nVersion, [&](SpelledFile& b) {
            SpellText(b, 2, 0, 0, 0, {});
            b.U32(static_cast<uint32_t>(nSprites));
            for (int i = 0; i < nSprites; ++i)
                b.NoHandle();
        });
        return f.Done();
    };
    auto* p = static_cast<gcUICheckBox*>(gcUICheckBox::New(&m_pool, nullptr));
    p->m_nFlags = 0x3;
    // The box is checked before it is written and read. The bytes have no place for the state, and
    // the load resets it to unchecked.
    p->m_nCheckState = gcUICheckBox::s_nChecked;
    EXPECT_EQ(WriteRecordFile(m_disc, *p), bytes(3, 3));
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes(3, 3), *p, nullptr, &m_pool));
    EXPECT_FALSE(p->IsChecked());
    // More sprites than the box has slots is accepted, while a negative count fails, and so does
    // block version 2 with an otherwise matching layout.
    EXPECT_TRUE(ReadRecordFile(m_disc, bytes(3, 7), *p, nullptr, &m_pool));
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(3, -3), *p, nullptr, &m_pool));
    EXPECT_FALSE(ReadRecordFile(m_disc, bytes(2, 3), *p, nullptr, &m_pool));
    delete p;
}
