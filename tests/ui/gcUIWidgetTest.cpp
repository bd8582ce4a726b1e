// The widget base: its defaults, its block against spelled-out bytes (each
// version read, a damaged sound count), the state a read resets, insertion
// into a dialog's control table, the focusable-group walk, neighbour
// resolution, copies and detaching.
#include "ui/gcUIWidget.h"

#include "core/cName.h"
#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "tests/fixtures/ui/WidgetFixture.h"
#include "ui/gcUIDialog.h"
#include "ui/gcUIWidgetGroup.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using W = gcUIWidget;

// The named record of an unnamed object: a block of version 1 holding the
// name's 28-byte form.
void Unnamed(SpelledFile& f)
{
    f.Block(1, [](SpelledFile& n) { n.U32(20).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); });
}

struct StoredWidget {
    uint32_t nVersion = 7;
    uint32_t nFlags = 0;
    uint32_t nSubHandle = 0;
    uint32_t nNeighbor = 0; // the widget part of all four neighbours
    int32_t nSoundCount = 2;
    uint8_t nOpacity = 0x7F; // the test widget's own field after the widget block
};

// A test widget's block (version 1: the widget block, the opacity byte)
// around a widget block of the given shape: origin 7, position (-2, 3),
// padding (1, 2, 3, 4), angle 12.5, no handlers, no dialog in the
// neighbours, no sounds.
std::vector<uint8_t> TestWidgetBytes(StoredWidget const& s)
{
    return SpelledFile()
        .Block(1,
               [&](SpelledFile& t) {
                   t.Block(s.nVersion, [&](SpelledFile& w) {
                       Unnamed(w);
                       w.U32(s.nFlags).U32(s.nSubHandle);
                       for (int i = 0; i < 4; ++i)
                           w.NoHandle().U32(s.nNeighbor);
                       w.U32(7).U32(0xFFFE0003u).U32(0x00010002u).U32(0x00030004u);
                       if (s.nVersion >= 6)
                           w.U32(std::bit_cast<uint32_t>(12.5f));
                       w.U32(0); // handlers
                       if (s.nVersion >= 7) {
                           w.U32(static_cast<uint32_t>(s.nSoundCount));
                           for (int i = 0; i < s.nSoundCount && i < 8; ++i)
                               w.NoHandle();
                       }
                   });
                   t.Raw({s.nOpacity});
               })
        .Done();
}

class WidgetBaseTest : public WidgetTest {};

TEST_F(WidgetBaseTest, NewWidgetsAndGroupsStartFromTheirDefaults)
{
    TestUIWidget* pWidget = Widget(*m_pRoot);
    EXPECT_EQ(pWidget->m_nFlags, 0x02000003u);
    EXPECT_EQ(m_pRoot->m_nGroupFlags, 0x21u);
    EXPECT_EQ(pWidget->m_nOrigin, eSprite::ORIGIN_CENTRE);
    EXPECT_EQ(pWidget->m_nScale, 2048);
    EXPECT_EQ(pWidget->m_nOpacity, 255);
    EXPECT_EQ(pWidget->m_nEffectOpacity, 255);
    // The dialog is known from the owner chain at construction, and the
    // neighbours point into it.
    EXPECT_EQ(pWidget->GetParentDialog(), m_pDialog);
    EXPECT_EQ(pWidget->GetParentGroup(), m_pRoot);
    EXPECT_EQ(m_pRoot->GetParentGroup(), nullptr);
    for (gcUIWidgetPair const& neighbor : pWidget->m_neighbors) {
        EXPECT_EQ(neighbor.Get(), m_pDialog);
        EXPECT_EQ(neighbor.m_subHandle.m_nSubHandle, 0u);
    }
    auto* pLoose = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, nullptr));
    EXPECT_EQ(pLoose->GetParentDialog(), nullptr);
    EXPECT_EQ(pLoose->m_neighbors[0].m_handle.m_nHandle, 0u);
    delete pLoose;
}

TEST_F(WidgetBaseTest, WritesTheVersionSevenBlock)
{
    auto* pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, nullptr));
    pWidget->m_nFlags = 0x0000010B;
    pWidget->m_subHandle.m_nSubHandle = 0x00050002;
    for (int i = 0; i < W::NEIGHBOR_COUNT; ++i)
        pWidget->SetNeighbor(static_cast<W::gcUINeighbor>(i), cSubHandleT<gcUIWidget>{0x00070001});
    pWidget->m_nOrigin = eSprite::ORIGIN_BOTTOM_LEFT;
    pWidget->m_nPosX = -2;
    pWidget->m_nPosY = 3;
    pWidget->m_nCellPadLeft = 1;
    pWidget->m_nCellPadTop = 2;
    pWidget->m_nCellPadRight = 3;
    pWidget->m_nCellPadBottom = 4;
    pWidget->m_fAngle = 12.5f;
    pWidget->m_nOpacity = 0x7F;
    EXPECT_EQ(WriteRecordFile(m_disc, *pWidget), TestWidgetBytes({7, 0x0000010B, 0x00050002, 0x00070001}));
    delete pWidget;
}

TEST_F(WidgetBaseTest, ReadsVersionsFiveToSevenAndResetsTheRunTimeState)
{
    struct Case {
        uint32_t nVersion;
        float fAngle;
    } const cases[] = {{5, 0.0f}, {6, 12.5f}, {7, 12.5f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.nVersion);
        TestUIWidget* pWidget = Widget(*m_pRoot);
        // Focused and effectively shown in the file: the focus goes, the
        // other bits stay, and both first updates are pending.
        std::vector<uint8_t> const bytes = TestWidgetBytes({c.nVersion, 0x2000000Fu, 0x00090003u, 0x00050001u});
        unsigned int nEnd = 0;
        ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pWidget, &nEnd, &m_pool));
        EXPECT_EQ(nEnd, bytes.size() - 4);
        EXPECT_EQ(pWidget->m_nFlags, 0x2000000Bu | W::s_nUpdatePending | W::s_nUIUpdatePending | W::s_nSizeDirty);
        EXPECT_EQ(pWidget->m_subHandle.m_nSubHandle, 0x00090003u);
        EXPECT_EQ(pWidget->m_nOrigin, eSprite::ORIGIN_BOTTOM_LEFT);
        EXPECT_EQ(pWidget->m_nPosX, -2);
        EXPECT_EQ(pWidget->m_nPosY, 3);
        EXPECT_EQ(pWidget->m_nCellPadBottom, 4);
        EXPECT_EQ(pWidget->m_fAngle, c.fAngle);
        EXPECT_EQ(pWidget->m_nOpacity, 0x7F);
        // The file named no dialog: the neighbours now point into the
        // widget's own, their widget parts kept.
        for (gcUIWidgetPair const& neighbor : pWidget->m_neighbors) {
            EXPECT_EQ(neighbor.Get(), m_pDialog);
            EXPECT_EQ(neighbor.m_subHandle.m_nSubHandle, 0x00050001u);
        }
    }
}

TEST_F(WidgetBaseTest, RefusesOtherVersionsAndSoundCountsTheBlockCannotHold)
{
    for (uint32_t const nVersion : {4u, 8u}) {
        SCOPED_TRACE(nVersion);
        TestUIWidget* pWidget = Widget(*m_pRoot);
        std::vector<uint8_t> const bytes = TestWidgetBytes({nVersion, 0x9u});
        EXPECT_FALSE(ReadRecordFile(m_disc, bytes, *pWidget, nullptr, &m_pool));
        EXPECT_EQ(pWidget->m_nFlags, 0x02000003u);
    }
    // More sounds than the widget's two: the surplus is read past, so the
    // field after the widget block still reads right.
    TestUIWidget* pWidget = Widget(*m_pRoot);
    ASSERT_TRUE(ReadRecordFile(m_disc, TestWidgetBytes({7, 0x3u, 0, 0, 5, 0x42}), *pWidget, nullptr, &m_pool));
    EXPECT_EQ(pWidget->m_nOpacity, 0x42);
    // A negative count, or one beyond the bytes left, fails the read.
    for (int32_t const nCount : {-1, 1000000}) {
        SCOPED_TRACE(nCount);
        EXPECT_FALSE(
            ReadRecordFile(m_disc, TestWidgetBytes({7, 0x3u, 0, 0, nCount}), *Widget(*m_pRoot), nullptr, &m_pool));
    }
}

TEST_F(WidgetBaseTest, InsertionFillsTheFirstHoleOrGrowsTheTable)
{
    struct Case {
        int nControls;
        int nHole; // -1: the table is full
        int nSlot;
        int nCountAfter;
    } const cases[] = {{0, -1, 0, 1}, {5, 2, 2, 5}, {5, -1, 5, 6}, {3, 0, 0, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nControls << " " << c.nHole);
        WidgetTestDialog* pDialog = Dialog();
        auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pDialog));
        pGroup->SetDimensions(1, 1);
        for (int i = 0; i < c.nControls; ++i)
            Widget(*pGroup);
        if (c.nHole >= 0)
            pDialog->SetControlAt(c.nHole, nullptr);
        auto* pWidget = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, nullptr));
        pWidget->InsertIntoDialog(pDialog);
        EXPECT_EQ(pWidget->m_pParentDialog, pDialog);
        EXPECT_EQ(pDialog->GetNumControls(), c.nCountAfter);
        EXPECT_EQ(pDialog->GetControlAt(c.nSlot), pWidget);
        uint32_t const nHandle = pWidget->GetHandle().m_nSubHandle;
        EXPECT_EQ(nHandle & 0xFFFFu, static_cast<uint32_t>(c.nSlot));
        EXPECT_EQ((nHandle >> 16) & 1u, 1u) << std::hex << nHandle;
        EXPECT_EQ(pDialog->GetControl(pWidget->GetHandle(), 0), pWidget);
        delete pWidget;
        delete pGroup;
        delete pDialog;
    }
}

TEST_F(WidgetBaseTest, TheOuterMostFocusableEndsTheFirstRunOfFocusableGroups)
{
    // Three groups nested in the root, outer first, and a widget in the
    // innermost; focusability of each and the answer.
    struct Case {
        bool bOuter, bMiddle, bInner, bWidget;
        int nExpected; // 0 outer, 1 middle, 2 inner, 3 the widget, -1 null
    } const cases[] = {
        {false, false, false, true, 3}, {false, false, false, false, -1}, {true, true, true, false, 0},
        {true, false, true, true, 2},   {false, true, true, true, 1},     {true, true, false, true, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bOuter << c.bMiddle << c.bInner << c.bWidget);
        auto flag = [](bool b) { return b ? W::s_nFocusable : 0u; };
        gcUIWidgetGroup* pOuter = Group(*m_pRoot, 0, 1, 1, flag(c.bOuter));
        gcUIWidgetGroup* pMiddle = Group(*pOuter, 0, 1, 1, flag(c.bMiddle));
        gcUIWidgetGroup* pInner = Group(*pMiddle, 0, 1, 1, flag(c.bInner));
        TestUIWidget* pWidget = Widget(*pInner, 0, flag(c.bWidget));
        gcUIWidget* const all[] = {pOuter, pMiddle, pInner, pWidget};
        EXPECT_EQ(pWidget->GetOuterMostFocusable(nullptr), c.nExpected < 0 ? nullptr : all[c.nExpected]);
        m_pRoot->DeleteAllWidgets(true);
    }
    // A stop widget ends the run below it.
    gcUIWidgetGroup* pOuter = Group(*m_pRoot, 0, 1, 1, W::s_nFocusable);
    gcUIWidgetGroup* pInner = Group(*pOuter, 0, 1, 1, W::s_nFocusable);
    TestUIWidget* pWidget = Widget(*pInner, 0, W::s_nFocusable);
    EXPECT_EQ(pWidget->GetOuterMostFocusable(pOuter), pInner);
}

TEST_F(WidgetBaseTest, NeighboursResolveOnlyToTheWidgetThatCarriesTheStoredHandle)
{
    TestUIWidget* pA = Widget(*m_pRoot);
    TestUIWidget* pB = Widget(*m_pRoot);
    pA->SetNeighbor(W::NEIGHBOR_RIGHT, pB->GetHandle());
    EXPECT_EQ(pA->GetNeighbor(W::NEIGHBOR_RIGHT), pB->GetHandle());
    EXPECT_EQ(pA->GetNeighborWidget(W::NEIGHBOR_RIGHT), pB);
    EXPECT_EQ(pA->GetNeighborWidget(W::NEIGHBOR_LEFT), nullptr);

    // A stale tag, a slot past the table, and a dialog that is gone.
    cSubHandleT<gcUIWidget> stale{pB->GetHandle().m_nSubHandle ^ 0x00020000u};
    pA->SetNeighbor(W::NEIGHBOR_UP, stale);
    EXPECT_EQ(pA->GetNeighborWidget(W::NEIGHBOR_UP), nullptr);
    pA->SetNeighbor(W::NEIGHBOR_DOWN, cSubHandleT<gcUIWidget>{0x00010009u});
    EXPECT_EQ(pA->GetNeighborWidget(W::NEIGHBOR_DOWN), nullptr);
    WidgetTestDialog* pOther = Dialog();
    pA->m_neighbors[W::NEIGHBOR_RIGHT].m_handle = cHandleT<gcUIDialog>(pOther);
    delete pOther;
    EXPECT_EQ(pA->GetNeighborWidget(W::NEIGHBOR_RIGHT), nullptr);
}

TEST_F(WidgetBaseTest, DetachTakesTheWidgetOutOfItsCellAndCutsLinksToIt)
{
    TestUIWidget* pA = Widget(*m_pRoot);
    TestUIWidget* pB = Widget(*m_pRoot);
    TestUIWidget* pC = Widget(*m_pRoot);
    pA->SetNeighbor(W::NEIGHBOR_RIGHT, pB->GetHandle());
    pC->SetNeighbor(W::NEIGHBOR_LEFT, pB->GetHandle());
    pC->SetNeighbor(W::NEIGHBOR_UP, pA->GetHandle());

    pB->Detach();
    EXPECT_EQ(pB->m_pNextZ, nullptr);
    EXPECT_EQ(pB->GetOwner(), nullptr);
    EXPECT_EQ(pA->m_pNextZ, pC);
    EXPECT_EQ(pC->m_pNextZ, pA);
    EXPECT_EQ(pA->GetNeighbor(W::NEIGHBOR_RIGHT).m_nSubHandle, 0u);
    EXPECT_EQ(pC->GetNeighbor(W::NEIGHBOR_LEFT).m_nSubHandle, 0u);
    EXPECT_EQ(pC->GetNeighbor(W::NEIGHBOR_UP), pA->GetHandle());

    // In no ring: nothing at all changes, links to it included.
    pA->SetNeighbor(W::NEIGHBOR_RIGHT, pB->GetHandle());
    pB->Detach();
    EXPECT_EQ(pA->GetNeighbor(W::NEIGHBOR_RIGHT), pB->GetHandle());
    m_pDialog->SetControlAt(pB->GetHandle().m_nSubHandle & 0xFFFF, nullptr);
    delete pB;
}

TEST_F(WidgetBaseTest, ACopyInADynamicInstanceSharesTheSourceHandlers)
{
    TestUIWidget* pSource = Widget(*m_pRoot, 0, W::s_nFocusable);
    pSource->m_nOpacity = 10;
    pSource->m_nScale = 4096;
    Handler(pSource->m_messageHandlers, 20, 1);

    // A plain dialog's copy owns copies of the handlers.
    WidgetTestDialog* pOther = Dialog();
    auto* pOtherRoot = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pOther));
    pOtherRoot->SetDimensions(1, 1);
    auto* pCopy = static_cast<TestUIWidget*>(pSource->Copy(&m_pool, pOtherRoot));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_nFlags, pSource->m_nFlags);
    EXPECT_EQ(pCopy->m_nOpacity, 10);
    EXPECT_EQ(pCopy->m_nScale, 2048); // the effect state is not copied
    EXPECT_EQ(pCopy->m_pHandlersInUse, &pCopy->m_messageHandlers);
    ASSERT_EQ(pCopy->m_messageHandlers.GetSize(), 1);
    EXPECT_NE(pCopy->m_messageHandlers[0], pSource->m_messageHandlers[0]);
    // Another dialog: the copy takes the source's sub-handle and its slot.
    EXPECT_EQ(pCopy->GetHandle(), pSource->GetHandle());
    delete pCopy;

    WidgetTestDialog* pInstance = Dialog();
    pInstance->SetState(gcUIDialog::s_nDynamicInstance);
    auto* pInstanceRoot = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pInstance));
    pInstanceRoot->SetDimensions(1, 1);
    pCopy = static_cast<TestUIWidget*>(pSource->Copy(&m_pool, pInstanceRoot));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_pHandlersInUse, &pSource->m_messageHandlers);
    EXPECT_EQ(pCopy->m_messageHandlers.GetSize(), 0);
    delete pCopy;
    // The source's handler outlives its copy.
    ASSERT_EQ(pSource->m_messageHandlers.GetSize(), 1);
    EXPECT_EQ(pSource->OnConfirm(gcEventStackData()), 1.0f);
    EXPECT_EQ(Ran(), std::vector<int>{1});
    delete pInstanceRoot;
    delete pInstance;
    delete pOtherRoot;
    delete pOther;
}

TEST_F(WidgetBaseTest, ACopyTakingItsSourceSlotDiscardsTheWidgetThere)
{
    TestUIWidget* pSource = Widget(*m_pRoot);
    TestUIWidget* pNeighbor = Widget(*m_pRoot);
    pSource->SetNeighbor(W::NEIGHBOR_DOWN, pNeighbor->GetHandle());
    int const nSlot = static_cast<int>(pSource->GetHandle().m_nSubHandle & 0xFFFF);

    WidgetTestDialog* pOther = Dialog();
    auto* pOtherRoot = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pOther));
    pOtherRoot->SetDimensions(1, 2);
    Widget(*pOtherRoot, 1); // slot 0 of the other dialog, its second cell
    ASSERT_EQ(nSlot, 0);
    auto* pCopy = static_cast<TestUIWidget*>(pSource->Copy(&m_pool, pOtherRoot));
    pOtherRoot->InsertInDrawOrder(0, pCopy, nullptr);
    // The old occupant left its ring and the table before it went.
    EXPECT_EQ(pOther->GetControlAt(0), pCopy);
    EXPECT_EQ(pOtherRoot->GetCellWidget(gcUICell(0, 1)), nullptr);
    EXPECT_EQ(pCopy->GetNeighbor(W::NEIGHBOR_DOWN), pNeighbor->GetHandle());
    EXPECT_EQ(pCopy->m_neighbors[W::NEIGHBOR_DOWN].Get(), pOther);

    // With interactive copies the sub-handle stays the copy's own: none.
    gcUIWidgetGroup::s_bInteractiveCopy = true;
    auto* pFresh = static_cast<TestUIWidget*>(pSource->Copy(&m_pool, pOtherRoot));
    gcUIWidgetGroup::s_bInteractiveCopy = false;
    EXPECT_EQ(pFresh->GetHandle().m_nSubHandle, 0u);
    EXPECT_EQ(pFresh->GetNeighbor(W::NEIGHBOR_DOWN).m_nSubHandle, 0u);
    EXPECT_EQ(pOther->GetControlAt(0), pCopy);
    delete pFresh;
    delete pOtherRoot;
    delete pOther;
}

} // namespace
