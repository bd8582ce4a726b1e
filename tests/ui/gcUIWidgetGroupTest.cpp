// Widget groups: the block against spelled-out bytes (the version-8 flag,
// cells and their rings, damaged dimensions, children replaced or dropped
// while reading), the draw rings, resizing the grid, finding a widget's
// cell and copying a group with its children.
#include "ui/gcUIWidgetGroup.h"

#include "tests/fixtures/game/RecordFile.h"
#include "tests/fixtures/game/SpelledFile.h"
#include "tests/fixtures/ui/TestUIWidget.h"
#include "tests/fixtures/ui/WidgetFixture.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace {

using W = gcUIWidget;
using G = gcUIWidgetGroup;

constexpr uint32_t kNullMember = 0xFFFFFFFF;

// A widget block of version 7: unnamed, the flags and sub-handle, no
// neighbours, origin 5, position (nX, 0), no padding, angle 0, no handlers,
// two empty sounds.
void WidgetPart(SpelledFile& f, uint32_t nFlags, uint32_t nSubHandle, int16_t nX = 0)
{
    f.Block(7, [&](SpelledFile& w) {
        w.Block(1, [](SpelledFile& n) { n.U32(20).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); });
        w.U32(nFlags).U32(nSubHandle);
        for (int i = 0; i < 4; ++i)
            w.NoHandle().U32(0);
        w.U32(5).U32(static_cast<uint32_t>(static_cast<uint16_t>(nX)) << 16).U32(0).U32(0);
        w.U32(0).U32(0).U32(2).NoHandle().NoHandle();
    });
}

// A test widget as a polymorphic member: its type id and its block.
void TestWidgetMember(SpelledFile& f, uint32_t nSubHandle, int16_t nX)
{
    f.U32(TestUIWidget::s_nTypeId).Block(1, [&](SpelledFile& t) {
        WidgetPart(t, 0x3, nSubHandle, nX);
        t.Raw({0xFF});
    });
}

// A group block: the widget part, flags, dimensions, what cells appends,
// opacity 0x80, no sprites, scroll (-4, 8), size (100, 50).
template <class Cells>
void GroupBlock(SpelledFile& f, uint32_t nVersion, uint32_t nGroupFlags, int32_t nRows, int32_t nCols,
                uint32_t nSubHandle, Cells cells)
{
    f.Block(nVersion, [&](SpelledFile& g) {
        WidgetPart(g, 0x3, nSubHandle);
        g.U32(nGroupFlags).U32(static_cast<uint32_t>(nRows)).U32(static_cast<uint32_t>(nCols));
        cells(g);
        g.Raw({0x80, 0, 0, 0, 0, 0xFF, 0xFC, 0, 8});
        g.U32(std::bit_cast<uint32_t>(100.0f)).U32(std::bit_cast<uint32_t>(50.0f));
    });
}

std::vector<uint8_t> GroupBytes(
    uint32_t nVersion, uint32_t nGroupFlags, int32_t nRows, int32_t nCols,
    void (*cells)(SpelledFile&) = [](SpelledFile&) {})
{
    SpelledFile f;
    GroupBlock(f, nVersion, nGroupFlags, nRows, nCols, 0, cells);
    return f.Done();
}

// The position x of each widget of a cell's ring from its head.
std::vector<int> Ring(gcUIWidgetGroup const& group, gcUICell cell)
{
    std::vector<int> xs;
    gcUIWidget const* pHead = group.GetCellWidget(cell);
    for (gcUIWidget const* p = pHead; p; p = p->GetNextZWidget() == pHead ? nullptr : p->GetNextZWidget())
        xs.push_back(p->m_nPosX);
    return xs;
}

class WidgetGroupTest : public WidgetTest {
protected:
    // A group of the test's dialog, outside the root, for reading into.
    gcUIWidgetGroup* Fresh()
    {
        m_pReadInto = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pDialog));
        return m_pReadInto;
    }
    ~WidgetGroupTest() override { delete m_pReadInto; }

    gcUIWidgetGroup* m_pReadInto = nullptr;
};

TEST_F(WidgetGroupTest, AnEmptyGroupWritesItsFieldsInOrder)
{
    // Outside any dialog, so that the neighbours name none.
    auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, nullptr));
    pGroup->m_nGroupFlags = 0x5;
    pGroup->m_nOpacity = 0x80;
    pGroup->m_nScrollX = -4;
    pGroup->m_nScrollY = 8;
    pGroup->m_size = mVec2(100.0f, 50.0f);
    pGroup->m_nFlags = 0x3;
    EXPECT_EQ(WriteRecordFile(m_disc, *pGroup), GroupBytes(9, 0x5, 0, 0));
    delete pGroup;
}

TEST_F(WidgetGroupTest, VersionEightsFixedColumnsFlagFixesRowsToo)
{
    struct Case {
        uint32_t nVersion;
        uint32_t nStored;
        uint32_t nRead;
    } const cases[] = {{8, 0x1, 0x21}, {9, 0x1, 0x1}, {8, 0x12, 0x12}, {9, 0x20, 0x20}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nVersion << " " << c.nStored);
        gcUIWidgetGroup* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pDialog));
        unsigned int nEnd = 0;
        std::vector<uint8_t> const bytes = GroupBytes(c.nVersion, c.nStored, 0, 0);
        ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pGroup, &nEnd, &m_pool));
        EXPECT_EQ(nEnd, bytes.size() - 4);
        EXPECT_EQ(pGroup->m_nGroupFlags, c.nRead);
        EXPECT_EQ(pGroup->m_nOpacity, 0x80);
        EXPECT_EQ(pGroup->m_nScrollX, -4);
        EXPECT_EQ(pGroup->m_nScrollY, 8);
        EXPECT_EQ(pGroup->m_size.x, 100.0f);
        EXPECT_EQ(pGroup->m_size.y, 50.0f);
        delete pGroup;
    }
    for (uint32_t const nVersion : {7u, 10u}) {
        gcUIWidgetGroup* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pDialog));
        EXPECT_FALSE(ReadRecordFile(m_disc, GroupBytes(nVersion, 0x1, 0, 0), *pGroup, nullptr, &m_pool));
        EXPECT_EQ(pGroup->m_nGroupFlags, 0x21u);
        delete pGroup;
    }
}

TEST_F(WidgetGroupTest, CellsReadTheirRingsInFileOrderAndRegisterTheirWidgets)
{
    ASSERT_TRUE(m_pDialog->SetNumControls(4));
    std::vector<uint8_t> const bytes = GroupBytes(9, 0x21, 1, 2, [](SpelledFile& g) {
        TestWidgetMember(g, 0x00030000, 1);
        TestWidgetMember(g, 0x00050002, 2);
        TestWidgetMember(g, 0x00070003, 3);
        g.U32(kNullMember);
        g.U32(kNullMember);
    });
    gcUIWidgetGroup* pGroup = Fresh();
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pGroup, nullptr, &m_pool));
    ASSERT_EQ(pGroup->GetNumRows(), 1);
    ASSERT_EQ(pGroup->GetNumCols(), 2);
    EXPECT_EQ(Ring(*pGroup, gcUICell(0, 0)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pGroup->GetCellWidget(gcUICell(0, 1)), nullptr);
    gcUIWidget* pHead = pGroup->GetCellWidget(gcUICell(0, 0));
    EXPECT_EQ(pHead->m_pPrevZ->m_nPosX, 3);
    EXPECT_EQ(pHead->GetOwner(), pGroup);
    EXPECT_EQ(m_pDialog->GetControlAt(0), pHead);
    EXPECT_EQ(m_pDialog->GetControlAt(1), nullptr);
    EXPECT_EQ(m_pDialog->GetControlAt(2)->m_nPosX, 2);
    EXPECT_EQ(m_pDialog->GetControlAt(3)->m_nPosX, 3);

    // Written and read again: the same rings, heads and slots.
    auto* pAgain = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pDialog));
    ASSERT_TRUE(RoundTrip(*pGroup, *pAgain));
    EXPECT_EQ(Ring(*pAgain, gcUICell(0, 0)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(pAgain->GetCellWidget(gcUICell(0, 1)), nullptr);
    EXPECT_EQ(m_pDialog->GetControlAt(0), pAgain->GetCellWidget(gcUICell(0, 0)));
    delete pAgain;
}

TEST_F(WidgetGroupTest, DimensionsTheBlockCannotHoldFailTheReadCleanly)
{
    struct Case {
        int32_t nRows;
        int32_t nCols;
    } const cases[] = {{-2, -3}, {-1, 4}, {4, -1}, {3, 3}, {65536, 65536}, {0x40000000, 4}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nRows << " x " << c.nCols);
        // Two cells' worth of null members only.
        std::vector<uint8_t> const bytes =
            GroupBytes(9, 0x21, c.nRows, c.nCols, [](SpelledFile& g) { g.U32(kNullMember).U32(kNullMember); });
        auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, m_pDialog));
        unsigned int nEnd = 0;
        EXPECT_FALSE(ReadRecordFile(m_disc, bytes, *pGroup, &nEnd, &m_pool));
        EXPECT_EQ(nEnd, bytes.size() - 4);
        EXPECT_EQ(pGroup->m_ppCells, nullptr);
        delete pGroup;
    }
}

TEST_F(WidgetGroupTest, WhatAReadDeletesLeavesItsRingAndTheTableFirst)
{
    ASSERT_TRUE(m_pDialog->SetNumControls(3));
    // Two widgets for slot 1 in one cell, then a group without an id whose
    // child took slot 2 before the group was dropped.
    std::vector<uint8_t> const bytes = GroupBytes(9, 0x21, 1, 2, [](SpelledFile& g) {
        TestWidgetMember(g, 0x00030001, 1);
        TestWidgetMember(g, 0x00050001, 2);
        g.U32(kNullMember);
        g.U32(G::Type()->GetTypeId());
        GroupBlock(g, 9, 0x21, 1, 1, 0, [](SpelledFile& inner) {
            TestWidgetMember(inner, 0x00070002, 7);
            inner.U32(kNullMember);
        });
        g.U32(kNullMember);
    });
    gcUIWidgetGroup* pGroup = Fresh();
    ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pGroup, nullptr, &m_pool));
    EXPECT_EQ(Ring(*pGroup, gcUICell(0, 0)), std::vector<int>{2});
    EXPECT_EQ(m_pDialog->GetControlAt(1), pGroup->GetCellWidget(gcUICell(0, 0)));
    EXPECT_EQ(pGroup->GetCellWidget(gcUICell(0, 1)), nullptr);
    EXPECT_EQ(m_pDialog->GetControlAt(2), nullptr);
    EXPECT_EQ(m_pDialog->GetControlAt(0), nullptr);
}

TEST_F(WidgetGroupTest, DrawRingsLinkInOrderAndUnlinkCleanly)
{
    m_pRoot->SetDimensions(1, 2);
    TestUIWidget* pA = Widget(*m_pRoot);
    pA->m_nPosX = 1;
    // Alone: the head, linked to itself; after itself: no change.
    EXPECT_EQ(pA->m_pNextZ, pA);
    EXPECT_EQ(pA->m_pPrevZ, pA);
    m_pRoot->InsertInDrawOrder(0, pA, pA);
    EXPECT_EQ(pA->m_pNextZ, pA);
    TestUIWidget* pB = Widget(*m_pRoot);
    pB->m_nPosX = 2;
    TestUIWidget* pC = Widget(*m_pRoot);
    pC->m_nPosX = 3;
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), (std::vector<int>{1, 2, 3}));
    // After a given widget: just above it, the head unchanged.
    m_pRoot->InsertInDrawOrder(0, pC, pA);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), (std::vector<int>{1, 3, 2}));
    // By handle into the other cell; a handle that does not resolve does
    // nothing.
    m_pRoot->InsertInDrawOrder(gcUICell(0, 1), pB->GetHandle(), cSubHandleT<gcUIWidget>());
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 1)), std::vector<int>{2});
    m_pRoot->InsertInDrawOrder(gcUICell(0, 1), cSubHandleT<gcUIWidget>{pC->GetHandle().m_nSubHandle ^ 0x20000u},
                               cSubHandleT<gcUIWidget>());
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), (std::vector<int>{1, 3}));

    // Removing the head moves the head on; the last one empties the cell.
    m_pRoot->RemoveCellWidget(gcUICell(0, 0), pA);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), std::vector<int>{3});
    EXPECT_EQ(pA->m_pNextZ, nullptr);
    EXPECT_EQ(pA->GetOwner(), nullptr);
    m_pRoot->RemoveCellWidget(gcUICell(0, 0), pC);
    EXPECT_EQ(m_pRoot->GetCellWidget(gcUICell(0, 0)), nullptr);
    // Without links only the owner is cleared.
    pA->SetOwner(m_pRoot);
    m_pRoot->RemoveCellWidget(gcUICell(0, 1), pA);
    EXPECT_EQ(pA->GetOwner(), nullptr);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 1)), std::vector<int>{2});
    for (TestUIWidget* p : {pA, pC}) {
        m_pDialog->SetControlAt(static_cast<int>(p->GetHandle().m_nSubHandle & 0xFFFF), nullptr);
        delete p;
    }
}

TEST_F(WidgetGroupTest, FindingACellNeedsTheWidgetsExactHandle)
{
    m_pRoot->SetDimensions(2, 2);
    Widget(*m_pRoot, 0);
    TestUIWidget* pWidget = Widget(*m_pRoot, 3);
    gcUICell cell;
    ASSERT_TRUE(m_pRoot->FindWidgetCell(pWidget->GetHandle(), &cell));
    EXPECT_EQ(cell.m_nRow, 1);
    EXPECT_EQ(cell.m_nCol, 1);
    EXPECT_FALSE(m_pRoot->FindWidgetCell(cSubHandleT<gcUIWidget>{pWidget->GetHandle().m_nSubHandle ^ 0x20000u}, &cell));
    EXPECT_FALSE(m_pRoot->FindWidgetCell(cSubHandleT<gcUIWidget>(), &cell));
    // Registered but in another group's cells.
    gcUIWidgetGroup* pInner = Group(*m_pRoot, 1, 1, 1);
    TestUIWidget* pInside = Widget(*pInner);
    EXPECT_FALSE(m_pRoot->FindWidgetCell(pInside->GetHandle(), &cell));
    EXPECT_TRUE(pInner->FindWidgetCell(pInside->GetHandle(), &cell));
}

TEST_F(WidgetGroupTest, ResizingKeepsCellsByRowAndColumn)
{
    m_pRoot->SetDimensions(3, 3);
    std::vector<TestUIWidget*> widgets;
    for (int i = 0; i < 9; ++i) {
        widgets.push_back(Widget(*m_pRoot, i));
        widgets.back()->m_nPosX = static_cast<int16_t>(i);
    }
    for (int i = 0; i < 3; ++i) {
        m_pRoot->m_rowHeights[i] = 10.0f + i;
        m_pRoot->m_colWidths[i] = 20.0f + i;
    }
    m_pRoot->SetDimensions(2, 2);
    ASSERT_EQ(m_pRoot->GetNumRows(), 2);
    ASSERT_EQ(m_pRoot->GetNumCols(), 2);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), std::vector<int>{0});
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 1)), std::vector<int>{1});
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(1, 0)), std::vector<int>{3});
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(1, 1)), std::vector<int>{4});
    EXPECT_EQ(m_pRoot->m_rowHeights[1], 11.0f);
    EXPECT_EQ(m_pRoot->m_colWidths[1], 21.0f);
    // The five dropped widgets left the table with them.
    int nRegistered = 0;
    for (int i = 0; i < m_pDialog->GetNumControls(); ++i)
        nRegistered += m_pDialog->GetControlAt(i) != nullptr;
    EXPECT_EQ(nRegistered, 4);

    // The same cell count in another shape ends with the shape asked for.
    m_pRoot->SetDimensions(1, 4);
    ASSERT_EQ(m_pRoot->GetNumRows(), 1);
    ASSERT_EQ(m_pRoot->GetNumCols(), 4);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), std::vector<int>{0});
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 1)), std::vector<int>{1});
    EXPECT_EQ(m_pRoot->GetCellWidget(gcUICell(0, 2)), nullptr);
    EXPECT_EQ(m_pRoot->m_rowHeights[0], 10.0f);
    EXPECT_EQ(m_pRoot->m_colWidths[3], 0.0f);
    m_pRoot->SetDimensions(0, 4);
    EXPECT_EQ(m_pRoot->m_ppCells, nullptr);
    EXPECT_EQ(m_pRoot->GetNumRows(), 0);
    EXPECT_EQ(m_pRoot->GetNumCols(), 4);
}

TEST_F(WidgetGroupTest, ACopyReplacesTheChildrenByCopiesOfTheSources)
{
    // The source lives in another dialog, so the copies take their
    // source's handles and slots.
    WidgetTestDialog* pOther = Dialog();
    auto* pSource = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pOther));
    pSource->SetDimensions(1, 2);
    pSource->m_nGroupFlags = 0x12;
    pSource->m_nScrollX = 6;
    pSource->m_nPosX = 50; // the widget part is copied too
    for (int i = 0; i < 3; ++i)
        Widget(*pSource, i == 2 ? 1 : 0)->m_nPosX = static_cast<int16_t>(i + 1);

    // The target takes slot 0 and its old child slot 1; four widgets beside
    // the target take slots 2 to 5. The copies ask for slots 0 to 2.
    gcUIWidgetGroup* pTarget = Group(*m_pRoot, 0, 2, 2);
    TestUIWidget* pOld = Widget(*pTarget, 3);
    for (int i = 0; i < 4; ++i)
        Widget(*m_pRoot)->m_nPosX = static_cast<int16_t>(100 + i);
    ASSERT_EQ(pTarget->GetHandle().m_nSubHandle & 0xFFFF, 0u);
    cSubHandleT<gcUIWidget> const old = pOld->GetHandle();
    *pTarget = *pSource;
    EXPECT_EQ(m_pDialog->GetControl(old, 0), nullptr);
    EXPECT_EQ(pTarget->GetNumRows(), 1);
    EXPECT_EQ(pTarget->GetNumCols(), 2);
    EXPECT_EQ(pTarget->m_nGroupFlags, 0x12u);
    EXPECT_EQ(pTarget->m_nScrollX, 6);
    EXPECT_EQ(Ring(*pTarget, gcUICell(0, 0)), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ring(*pTarget, gcUICell(0, 1)), std::vector<int>{3});
    gcUIWidget* pFirst = pTarget->GetCellWidget(gcUICell(0, 0));
    gcUIWidget* pThird = pTarget->GetCellWidget(gcUICell(0, 1));
    EXPECT_EQ(pThird->GetOwner(), pTarget);
    EXPECT_EQ(pThird->m_pParentDialog, m_pDialog);
    // Slot 0 stays the target's (a group above the copy): that copy goes
    // unregistered. Slot 1 was freed; slot 2's widget is discarded, out of
    // its ring too.
    EXPECT_EQ(m_pDialog->GetControlAt(0), pTarget);
    EXPECT_EQ(m_pDialog->GetControl(pFirst->GetHandle(), 0), nullptr);
    EXPECT_EQ(m_pDialog->GetControl(pFirst->m_pNextZ->GetHandle(), 0), pFirst->m_pNextZ);
    EXPECT_EQ(m_pDialog->GetControl(pThird->GetHandle(), 0), pThird);
    EXPECT_EQ(Ring(*m_pRoot, gcUICell(0, 0)), (std::vector<int>{50, 101, 102, 103}));
    delete pSource;
    delete pOther;
}

TEST_F(WidgetGroupTest, TheReferenceWalkReachesEveryChildAndItsReferences)
{
    m_pRoot->SetDimensions(1, 2);
    TestUIWidget* pWidget = Widget(*m_pRoot, 0);
    gcUIWidgetGroup* pInner = Group(*m_pRoot, 1, 1, 1);
    TestUIWidget* pDeep = Widget(*pInner);
    gcMessageHandler* pHandler = Handler(pDeep->m_messageHandlers, 20, 1);
    std::vector<cBase*> visited;
    // With a mark, the dialog the neighbours name is walked once.
    m_pRoot->VisitReferences(
        0x0200, nullptr,
        [](cBase*, cBase* pObject, void* pData) { static_cast<std::vector<cBase*>*>(pData)->push_back(pObject); },
        &visited, 0);
    for (cBase* p : std::vector<cBase*>{pWidget, pInner, pDeep, pHandler, m_pDialog})
        EXPECT_NE(std::find(visited.begin(), visited.end(), p), visited.end());
}

// Every ring of the tree closes on its head through links both ways, each
// widget's owner is its group, and each registered one sits at its slot.
void ExpectSoundTree(gcUIWidgetGroup const& group, gcUIDialog const& dialog, int* pCount)
{
    int const nCells = group.GetNumRows() * group.GetNumCols();
    for (int nCell = 0; nCell < nCells; ++nCell) {
        gcUIWidget const* pHead = group.m_ppCells[nCell];
        for (gcUIWidget const* p = pHead; p; p = p->m_pNextZ == pHead ? nullptr : p->m_pNextZ) {
            ++*pCount;
            ASSERT_NE(p->m_pNextZ, nullptr);
            EXPECT_EQ(p->m_pNextZ->m_pPrevZ, p);
            EXPECT_EQ(p->GetOwner(), &group);
            EXPECT_EQ(dialog.GetControl(p->GetHandle(), 0), p);
            if (auto const* pInner = dcast<gcUIWidgetGroup const*>(p))
                ExpectSoundTree(*pInner, dialog, pCount);
        }
    }
}

TEST_F(WidgetGroupTest, ATreeReadBackWritesTheSameBytes)
{
    int const nMade = BuildTestWidgetTree(*m_pRoot, &m_pool, 2, 2, 3, 2);
    ASSERT_EQ(nMade, 2 * 12 + 2 * 1 + 12);
    std::vector<uint8_t> bytes = WriteRecordFile(m_disc, *m_pRoot);
    // Read twice, each into a dialog of the same identity (the neighbours
    // name it) with the source's table size: the second read writes what
    // the first wrote.
    std::vector<uint8_t> written[2];
    for (std::vector<uint8_t>& out : written) {
        WidgetTestDialog* pDialog = Dialog(7);
        ASSERT_TRUE(pDialog->SetNumControls(m_pDialog->GetNumControls()));
        auto* pGroup = static_cast<gcUIWidgetGroup*>(gcUIWidgetGroup::New(&m_pool, pDialog));
        ASSERT_TRUE(ReadRecordFile(m_disc, bytes, *pGroup, nullptr, &m_pool));
        int nCount = 0;
        ExpectSoundTree(*pGroup, *pDialog, &nCount);
        EXPECT_EQ(nCount, nMade);
        out = WriteRecordFile(m_disc, *pGroup);
        bytes = out;
        delete pGroup;
        delete pDialog;
    }
    EXPECT_EQ(written[0], written[1]);
}

} // namespace
