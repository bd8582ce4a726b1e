#include "ui/gcUIDialog.h"

#include "core/cFile.h"
#include "core/cManager.h"
#include "core/cMemAllocator.h"
#include "core/cObjectKey.h"
#include "core/cRand.h"
#include "tests/fixtures/IRandAt.h"
#include "tests/fixtures/MarkerBlock.h"
#include "tests/fixtures/TestDisc.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUI.h"
#include "ui/gcUIWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes a dialog's writer gives as a data file.
Bytes WrittenFile(gcUIDialog const& dialog, TestDisc const& disc) { return disc.Written(dialog); }

// Reads a data file's bytes into the dialog: what Read answered; the
// marker written after the block must come next.
bool ReadBytes(TestDisc const& disc, Bytes bytes, gcUIDialog& into, cMemPool* pPool)
{
    // The marker goes in front of the trailer.
    Bytes const trailer(bytes.end() - 4, bytes.end());
    bytes.resize(bytes.size() - 4);
    BigEndianBytes marker;
    marker.BlockBegin(static_cast<uint32_t>(bytes.size() + 12), kMarkerBlockVersion).BlockEnd();
    bytes.insert(bytes.end(), marker.Get().begin(), marker.Get().end());
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    disc.PutFile("read.dlg", bytes);
    cFile file;
    EXPECT_TRUE(file.Open("read.dlg"));
    bool const bRead = into.Read(file, pPool);
    ExpectMarkerBlock(file);
    file.Close(false);
    return bRead;
}

// The block slice [from, to) moved by nDelta bytes: every block end word
// inside it follows.
Bytes Moved(Bytes const& bytes, size_t from, size_t to, int nDelta)
{
    Bytes slice(bytes.begin() + from, bytes.begin() + to);
    for (size_t i = 0; i + 8 <= slice.size(); ++i)
        if (BigEndianWordAt(slice, i) == kBlockBeginMarker) {
            uint32_t const nEnd = BigEndianWordAt(slice, i + 4) + nDelta;
            for (int b = 0; b < 4; ++b)
                slice[i + 4 + b] = static_cast<uint8_t>(nEnd >> (24 - 8 * b));
        }
    return slice;
}

// Where the parts of a written dialog lie: the dialog block starts at 8,
// its cObject record follows its header.
struct Layout {
    size_t m_nObjectEnd; // after the cObject record
    size_t m_nGroupBegin;
    size_t m_nGroupEnd;
};

Layout FindLayout(Bytes const& bytes, size_t nFieldsBeforeGroup)
{
    Layout layout;
    layout.m_nObjectEnd = BigEndianWordAt(bytes, 20 + 4) + 4;
    layout.m_nGroupBegin = layout.m_nObjectEnd + nFieldsBeforeGroup;
    layout.m_nGroupEnd = BigEndianWordAt(bytes, layout.m_nGroupBegin + 4) + 4;
    return layout;
}

class gcUIDialogFile : public DialogTest {
protected:
    // A dialog with a value in every stored field, two widgets, a frame.
    gcUIDialog* Sample()
    {
        gcUIDialog* pDialog = Dialog(0x402 | gcUIDialog::s_nResizableFrame | gcUIDialog::s_nShared);
        pDialog->SetMaxLiveCopies(3);
        Widget(*pDialog);
        TestUIWidget* pSecond = Widget(*pDialog);
        pDialog->SetInitialFocus(pSecond->GetHandle());
        pDialog->SetInstanceSize(0x1234);
        return pDialog;
    }

    TestDisc m_disc;
};

// The fields of the v10 block, against bytes spelled out here: the words
// before the root group and every field after it.
TEST_F(gcUIDialogFile, TheVersion10BlockHoldsTheFieldsInOrderAndReadsBack)
{
    gcUIDialog* pDialog = Sample();
    Bytes const bytes = WrittenFile(*pDialog, m_disc);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(BigEndianWordAt(bytes, 8), kBlockBeginMarker);
    EXPECT_EQ(BigEndianWordAt(bytes, 16), 10u);
    Layout const layout = FindLayout(bytes, 16);
    BigEndianBytes before;
    before.U32(0xE02).U32(3).U32(2).U32(pDialog->GetInitialFocus().m_nSubHandle);
    EXPECT_EQ(Bytes(bytes.begin() + layout.m_nObjectEnd, bytes.begin() + layout.m_nGroupBegin), before.Get());
    EXPECT_EQ(BigEndianWordAt(bytes, layout.m_nGroupBegin), kBlockBeginMarker);
    BigEndianBytes after;
    after.U8(0)
        .U8(0)
        .U32(0)  // background rows, columns, no tiles
        .U32(0)  // frame sprites (flag 0x800)
        .U32(0)  // widget frame sprites
        .U32(5); // origin
    F32(after, 0.0f);
    F32(after, 0.0f);
    F32(after, 640.0f);
    F32(after, 480.0f);
    after.U32(0xFFFFFFFF); // background material
    F32(after, 0.5f);
    after.U32(0).U8(0); // no handlers, transition kind
    Bytes tail(bytes.begin() + layout.m_nGroupEnd, bytes.end());
    ASSERT_GT(tail.size(), after.Size());
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + after.Size()), after.Get());
    // The duration block (aligned), holding no value, then slides, the
    // transition material, the instance size, the end marker, the trailer.
    size_t const nDuration = (layout.m_nGroupEnd + after.Size() + 3) & ~size_t{3};
    BigEndianBytes rest;
    rest.BlockBegin(static_cast<uint32_t>(nDuration + 16), 1).U32(0xFFFFFFFF).BlockEnd();
    for (int i = 0; i < 4; ++i)
        F32(rest, 0.0f);
    rest.U32(0xFFFFFFFF).U32(0x1234).BlockEnd().FileTrailer();
    EXPECT_EQ(Bytes(bytes.begin() + nDuration, bytes.end()), rest.Get());

    gcUIDialog* pRead = Dialog();
    ASSERT_TRUE(ReadBytes(m_disc, bytes, *pRead, &m_pool));
    EXPECT_EQ(pRead->GetFlags(), 0xE02u);
    EXPECT_EQ(pRead->GetMaxLiveCopies(), 3);
    EXPECT_EQ(pRead->GetInstanceSize(), 0x1234u);
    ASSERT_EQ(pRead->GetNumControls(), 2);
    // The widgets fill the table under their stored sub-handles; the root
    // group is no control.
    EXPECT_NE(pRead->GetControl(pDialog->GetInitialFocus(), 0), nullptr);
    EXPECT_EQ(pRead->GetRootGroup().GetHandle().m_nSubHandle, 0u);
    EXPECT_FALSE(pRead->GetRootGroup().GetWidgetFlag(gcUIWidget::s_nShown));
    // The widgets come back with their first updates pending, which their
    // flags words keep: from then on every generation writes the same bytes.
    Bytes const again = WrittenFile(*pRead, m_disc);
    gcUIDialog* pThird = Dialog();
    ASSERT_TRUE(ReadBytes(m_disc, again, *pThird, &m_pool));
    EXPECT_EQ(WrittenFile(*pThird, m_disc), again);
}

// Older blocks, built from the v10 one by taking out what they lack.
TEST_F(gcUIDialogFile, OlderBlocksKeepTheDefaultsOfWhatTheyLack)
{
    gcUIDialog* pDialog = Sample();
    Bytes const v10 = WrittenFile(*pDialog, m_disc);
    Layout const layout = FindLayout(v10, 16);
    struct Case {
        unsigned int nVersion;
        bool bRead;
        int nMaxCopies;
    } const kCases[] = {{9, true, 1}, {8, true, 1}, {7, true, 1}, {6, false, 0}, {11, false, 0}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nVersion);
        // Version 9 and older store no max copies: the group moves up by 4.
        BigEndianBytes built;
        for (size_t i = 0; i < 8; ++i)
            built.U8(v10[i]);
        size_t const nBlockEndAt = 12;
        built.BlockBegin(0, c.nVersion);
        for (uint8_t b : Moved(v10, 20, layout.m_nObjectEnd, 0))
            built.U8(b);
        built.U32(0xA02);
        if (c.nVersion >= 10)
            built.U32(3);
        built.U32(2).U32(pDialog->GetInitialFocus().m_nSubHandle);
        int const nShift = c.nVersion >= 10 ? 0 : -4;
        for (uint8_t b : Moved(v10, layout.m_nGroupBegin, layout.m_nGroupEnd, nShift))
            built.U8(b);
        built.U8(0).U8(0).U32(0).U32(0).U32(0).U32(5);
        F32(built, 1.0f);
        F32(built, 2.0f);
        F32(built, 640.0f);
        F32(built, 480.0f);
        built.U32(0xFFFFFFFF);
        F32(built, 0.5f);
        built.U32(0);
        if (c.nVersion >= 8) {
            built.U8(4).Pad4();
            uint32_t const nAt = static_cast<uint32_t>(built.Size());
            built.BlockBegin(nAt + 16, 1).U32(0xFFFFFFFF).BlockEnd();
            for (float f : {1.0f, 2.0f, 3.0f, 4.0f})
                F32(built, f);
        }
        if (c.nVersion >= 9)
            built.U32(0xFFFFFFFF);
        built.U32(0x55);
        built.Pad4();
        uint32_t const nEnd = static_cast<uint32_t>(built.Size());
        built.BlockEnd().FileTrailer();
        Bytes file = built.Get();
        for (int b = 0; b < 4; ++b)
            file[nBlockEndAt + b] = static_cast<uint8_t>(nEnd >> (24 - 8 * b));

        gcUIDialog* pRead = Dialog();
        pRead->SetMaxLiveCopies(7);
        ASSERT_EQ(ReadBytes(m_disc, file, *pRead, &m_pool), c.bRead);
        if (!c.bRead)
            continue;
        EXPECT_EQ(pRead->GetMaxLiveCopies(), c.nMaxCopies);
        EXPECT_EQ(pRead->GetNumControls(), 2);
        EXPECT_EQ(pRead->GetInstanceSize(), 0x55u);
        // Written again as version 10 with the defaults of what was missing.
        Bytes const again = WrittenFile(*pRead, m_disc);
        Layout const readLayout = FindLayout(again, 16);
        Bytes const tail(again.end() - 4 - 4 - 4 - 4 - 16, again.end() - 8);
        BigEndianBytes expected;
        for (float f :
             c.nVersion >= 8 ? std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f} : std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f})
            F32(expected, f);
        expected.U32(0xFFFFFFFF).U32(0x55);
        EXPECT_EQ(tail, expected.Get());
        // Rows, columns, three sprite counts, origin, position, size, material,
        // alpha and the handler count come before the transition kind.
        EXPECT_EQ(again[readLayout.m_nGroupEnd + 46], c.nVersion >= 8 ? 4 : 0) << "transition kind";
    }
}

// Damaged counts fail the read cleanly and leave the file at the next block.
TEST_F(gcUIDialogFile, CountsOutsideTheirRangeFailTheRead)
{
    gcUIDialog* pDialog = Sample();
    Bytes const v10 = WrittenFile(*pDialog, m_disc);
    Layout const layout = FindLayout(v10, 16);
    auto const with = [&](size_t at, uint32_t nValue) {
        Bytes b = v10;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(nValue >> (24 - 8 * i));
        return b;
    };
    size_t const nControls = layout.m_nObjectEnd + 8;
    size_t const nTiles = layout.m_nGroupEnd + 2;
    struct Case {
        char const* pName;
        Bytes bytes;
    } const kCases[] = {
        {"control count -1", with(nControls, 0xFFFFFFFF)},
        {"control count 65,537", with(nControls, 65537)},
        {"tile count -1", with(nTiles, 0xFFFFFFFF)},
        {"more tiles than bytes", with(nTiles, 0x01000000)},
        {"more frame sprites than bytes", with(nTiles + 4, 0x7FFFFFFF)},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUIDialog* pRead = Dialog();
        EXPECT_FALSE(ReadBytes(m_disc, c.bytes, *pRead, &m_pool));
    }
    // The largest table a sub-handle addresses is accepted.
    gcUIDialog* pRead = Dialog();
    EXPECT_TRUE(ReadBytes(m_disc, with(nControls, 65536), *pRead, &m_pool));
    EXPECT_EQ(pRead->GetNumControls(), 65536);
}

// ---------------------------------------------------------------------------
// Controls

TEST_F(gcUIDialogFile, ControlsAnswerOnlyToTheirOwnTagUnlessOffset)
{
    gcUIDialog* pDialog = Dialog();
    TestUIWidget* pFirst = Widget(*pDialog);
    TestUIWidget* pSecond = Widget(*pDialog);
    cSubHandleT<gcUIWidget> const first = pFirst->GetHandle();
    EXPECT_EQ(first.m_nSubHandle & 0xFFFFu, 0u);
    EXPECT_EQ((first.m_nSubHandle >> 16) & 1u, 1u) << "odd tag";
    cSubHandleT<gcUIWidget> stale = first;
    stale.m_nSubHandle ^= 0x20000u;
    EXPECT_EQ(pDialog->GetControl(first, 0), pFirst);
    EXPECT_EQ(pDialog->GetControl(first, 1), pSecond);
    EXPECT_EQ(pDialog->GetControl(stale, 0), nullptr);
    EXPECT_EQ(pDialog->GetControl(stale, 1), pSecond) << "an offset does not compare tags";
    EXPECT_EQ(pDialog->GetControl(first, 2), nullptr);
    EXPECT_EQ(pDialog->GetControl(first, -1), nullptr);
    EXPECT_EQ(pDialog->GetControl({}, 1), nullptr);

    // A middle control leaves a hole; the last one shrinks the table to the
    // last occupied slot.
    TestUIWidget* pThird = Widget(*pDialog);
    pDialog->DestroyControl(pSecond->GetHandle());
    EXPECT_EQ(pDialog->GetNumControls(), 3);
    EXPECT_EQ(pDialog->GetControlAt(1), nullptr);
    pDialog->DestroyControl(pThird->GetHandle());
    EXPECT_EQ(pDialog->GetNumControls(), 1);
    EXPECT_EQ(pDialog->GetControl(first, 0), pFirst);
    EXPECT_FALSE(pDialog->SetNumControls(-1));
    EXPECT_FALSE(pDialog->SetNumControls(gcUIDialog::s_nMaxControls + 1));
}

// ---------------------------------------------------------------------------
// Dynamic instances

TEST_F(gcUIDialogFile, ADynamicInstanceIsAFullCopyThatSharesTheHandlers)
{
    gcUIDialog* pSource = Sample();
    Handler(*pSource, 20, "confirm");
    cName name;
    name.Set("%s", "Menu");
    pSource->SetName(name);
    EXPECT_EQ(Dialog()->CreateDynamicInstance(cGUID(1, 2)), nullptr) << "not shared";

    gcUIDialog* pGiven = pSource->CreateDynamicInstance(cGUID(0x11, 0x22));
    ASSERT_NE(pGiven, nullptr);
    EXPECT_EQ(pGiven->GetGUID(), cGUID(0x11, 0x22));
    EXPECT_EQ(pGiven->GetOwner(), pSource);
    EXPECT_EQ(pGiven->GetState(), gcUIDialog::s_nDynamicInstance);
    EXPECT_EQ(pGiven->GetFlags(), pSource->GetFlags() & ~gcUIDialog::s_nShared);
    EXPECT_EQ(pGiven->GetMaxLiveCopies(), 3);
    EXPECT_EQ(pGiven->GetBlockSize(), 0x1234u);
    EXPECT_EQ(pGiven->GetMessageHandlers().GetSize(), 0) << "no handlers of its own";
    EXPECT_EQ(&pGiven->GetHandlersInUse(), &pSource->GetHandlersInUse());
    EXPECT_TRUE(pGiven->cObject::GetFlags() & cObject::FLAG_LOADED);
    EXPECT_EQ(cManager::Find(cObjectKey(pGiven->GetGUID())), pGiven);
    EXPECT_EQ(std::strncmp(pGiven->GetName(), "Menu", 4), 0);
    // Its widgets are its own, in the same slots.
    ASSERT_EQ(pGiven->GetNumControls(), 2);
    EXPECT_NE(pGiven->GetControl(pSource->GetInitialFocus(), 0), nullptr);
    EXPECT_NE(pGiven->GetControlAt(1), pSource->GetControlAt(1));
    EXPECT_EQ(pGiven->GetControlAt(1)->GetParentDialog(), pGiven);

    // A zero GUID takes two successive draws, first word first (after those
    // the copy itself takes).
    gcUIDialog* pPlain = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared);
    std::vector<uint32_t> draws;
    {
        IRandAt const at(0x1234, 77);
        for (int i = 0; i < 16; ++i)
            draws.push_back(cIRand());
    }
    IRandAt const at(0x1234, 77);
    gcUIDialog* pDrawn = pPlain->CreateDynamicInstance(cGUID());
    ASSERT_NE(pDrawn, nullptr);
    auto const first = std::find(draws.begin(), draws.end() - 1, pDrawn->GetGUID().m_nFirst);
    ASSERT_NE(first, draws.end() - 1);
    EXPECT_EQ(*(first + 1), pDrawn->GetGUID().m_nSecond);
    gcUIDialog::FreeDynamicInstance(pGiven);
    gcUIDialog::FreeDynamicInstance(pDrawn);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x11, 0x22))), nullptr);
}

// A copy whose memory cannot be had is not made, and nothing of it stays.
TEST_F(gcUIDialogFile, ACopyThatDoesNotFitIsNotMade)
{
    gcUIDialog* pSource = Sample();
    cMemAllocator* const pInstances = m_game.Get()->m_dynamicInstancesPool.GetAllocator();
    std::vector<void*> taken;
    for (unsigned int nSize = 1u << 20; nSize >= 16; nSize /= 2)
        while (void* p = pInstances->Malloc(nSize, 16, __FILE__, __LINE__))
            taken.push_back(p);
    unsigned int const nUsed = pInstances->GetUsedSize();
    EXPECT_EQ(pSource->CreateDynamicInstance(cGUID(0x5A5A0001u, 0)), nullptr);
    EXPECT_EQ(Open(m_ui, pSource), nullptr);
    EXPECT_EQ(pInstances->GetUsedSize(), nUsed);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x5A5A0001u, 0))), nullptr);
    for (void* p : taken)
        pInstances->Free(p);
}

// A copy that cannot hold every widget of its source's table is refused
// inside its memory block; it is freed once the block is closed, so the
// pool gets every byte back.
TEST_F(gcUIDialogFile, ARefusedCopyGivesThePoolBack)
{
    gcUIDialog* pSource = Sample();
    // A widget the table holds but the widget tree does not: no copy of
    // the tree holds it.
    auto* pStray = static_cast<TestUIWidget*>(TestUIWidget::New(&m_pool, &pSource->GetRootGroup()));
    pStray->InsertIntoDialog(pSource);
    cMemAllocator* const pInstances = m_game.Get()->m_dynamicInstancesPool.GetAllocator();
    unsigned int const nUsed = pInstances->GetUsedSize();
    EXPECT_EQ(pSource->CreateDynamicInstance(cGUID(0x5A5A0002u, 0)), nullptr);
    EXPECT_EQ(pInstances->GetUsedSize(), nUsed);
    EXPECT_EQ(cManager::Find(cObjectKey(cGUID(0x5A5A0002u, 0))), nullptr);
    for (int i = 0; i < pSource->GetNumControls(); ++i)
        if (pSource->GetControlAt(i) == pStray)
            pSource->SetControlAt(i, nullptr);
    delete pStray;
}

// ---------------------------------------------------------------------------
// Shared dialogs on a layer

TEST_F(gcUIDialogFile, SharedDialogsOpenLiveCopiesUpToTheirMaximum)
{
    struct Case {
        int nMaxCopies;
        int nOpens;
        int nCopies; // distinct dialogs opened
        bool bSourceOpened;
    } const kCases[] = {{1, 2, 1, false}, {2, 3, 2, false}, {0, 2, 1, true}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.nMaxCopies);
        gcUIDialog* pSource = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared);
        pSource->SetMaxLiveCopies(c.nMaxCopies);
        std::vector<gcUIDialog*> opened;
        for (int i = 0; i < c.nOpens; ++i) {
            gcUIDialog* pOpened = Open(m_ui, pSource);
            ASSERT_NE(pOpened, nullptr);
            if (std::find(opened.begin(), opened.end(), pOpened) == opened.end())
                opened.push_back(pOpened);
            // The reused copy comes to the top.
            EXPECT_EQ(m_ui.FindDialog(pOpened), static_cast<int>(opened.size()) - 1);
        }
        EXPECT_EQ(static_cast<int>(opened.size()), c.nCopies);
        EXPECT_EQ(opened[0] == pSource, c.bSourceOpened);
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
    }
}

TEST_F(gcUIDialogFile, ACopyClosedAndReopenedInItsFrameSurvivesAndFortyCloseInOneFrame)
{
    gcUIDialog* pSource = Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared);
    gcUIDialog* pCopy = Open(m_ui, pSource);
    ASSERT_NE(pCopy, pSource);
    cGUID const guid = pCopy->GetGUID();
    m_ui.CloseDialog(pSource, nullptr, nullptr, false);
    EXPECT_EQ(pCopy->GetUI(), nullptr);
    // The copy itself (no longer shared) opens again.
    EXPECT_EQ(Open(m_ui, pCopy), pCopy);
    m_ui.Update(0);
    EXPECT_EQ(cManager::Find(cObjectKey(guid)), pCopy) << "re-opened before the update: kept";
    m_ui.CloseAllDialogs();
    m_ui.Update(0);
    EXPECT_EQ(cManager::Find(cObjectKey(guid)), nullptr);

    // Each open after a close makes a new copy: 40 close in one frame, and
    // the queue holds them all until the update frees them.
    std::vector<cGUID> guids;
    for (int i = 0; i < 40; ++i) {
        gcUIDialog* p = Open(m_ui, pSource);
        ASSERT_NE(p, nullptr);
        guids.push_back(p->GetGUID());
        m_ui.CloseDialog(pSource, nullptr, nullptr, false);
    }
    m_ui.Update(0);
    for (cGUID const& g : guids)
        EXPECT_EQ(cManager::Find(cObjectKey(g)), nullptr);
}

} // namespace
