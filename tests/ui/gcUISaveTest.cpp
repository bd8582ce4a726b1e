// The saved-game passes of a layer: the stack record and the pass over
// the live copies of shared dialogs, and what a damaged stream does to them.
#include "ui/gcUI.h"

#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cObjectKey.h"
#include "core/cOutStream.h"
#include "net/gcReplicationVisitor.h"
#include "tests/fixtures/ui/DialogFixture.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class gcUISave : public DialogTest {
protected:
    ~gcUISave() override
    {
        m_ui.CloseAllDialogs();
        m_ui.Update(0);
        for (gcUIDialog* p : m_registered)
            cManager::Remove(p);
    }

    // A loaded dialog registered under a GUID, so that handles and keys
    // name it; unregistered when the test ends.
    gcUIDialog* Registered(gcUIDialog* pDialog, uint32_t nGuid)
    {
        pDialog->SetGUID(cGUID(nGuid, 0));
        pDialog->SetLoadResult(true);
        EXPECT_TRUE(cManager::Add(pDialog));
        m_registered.push_back(pDialog);
        return pDialog;
    }
    // One stack entry as the writer writes it: a 1 bit, the dialog's
    // handle and its state record.
    static void WriteEntry(cOutStream& out, gcUIDialog const& dialog)
    {
        out.Write(1u, 1, false);
        cHandle(&dialog).Write(out);
        dialog.Write(out);
    }

    std::vector<gcUIDialog*> m_registered;
};

// The bits of the stack record, against bits counted here: an empty layer
// writes one 0 bit; a dialog its 1 bit, its key (33 bits), flags, opacity,
// three show parameters, the return value, three variables (2 bits each
// for 0 and 1, else 33) and its time shown.
TEST_F(gcUISave, TheStackRecordHoldsTheDialogsNotHiddenAndRestoresThem)
{
    uint8_t buffer[256] = {};
    {
        cOutStream out(buffer, sizeof buffer);
        m_ui.Write(out);
        EXPECT_EQ(out.m_nBitPos, 1);
        EXPECT_EQ(buffer[0] & 1, 0);
    }
    gcUIDialog* pBottom = Registered(Dialog(0x402), 0x101);
    gcUIDialog* pHidden = Registered(Dialog(0x402), 0x102);
    gcUIDialog* pTop = Registered(Dialog(0x402), 0x103);
    m_ui.OpenDialog(pBottom, nullptr, cHandle(), cHandle(), 1.0f, 0.0f, 2.5f);
    Open(m_ui, pHidden);
    Open(m_ui, pTop);
    pHidden->SetFlags(pHidden->GetFlags() | gcUIDialog::s_nHidden);
    pTop->SetVariable(1, 7.0f);
    cOutStream out(buffer, sizeof buffer);
    m_ui.Write(out);
    // Bit, key, two empty participants (2 each), flags (0x402: 33), opacity
    // 1 (2), parameters 1, 0, 2.5 (2 + 2 + 33), return value 0 (2),
    // variables (2 each or 33), time 0 (2).
    int const nBottom = 1 + 33 + (2 + 2) + 33 + 2 + (2 + 2 + 33) + 2 + (2 + 2 + 2) + 2;
    int const nTop = 1 + 33 + (2 + 2) + 33 + 2 + (2 + 2 + 2) + 2 + (2 + 33 + 2) + 2;
    EXPECT_EQ(out.m_nBitPos, nBottom + nTop + 1);

    // Restored into a fresh layer: both, bottom first, with their values;
    // no message, no focus change, nothing opened.
    m_ui.CloseAllDialogs();
    Handler(*pTop, 22, "shown");
    gcUI restored(nullptr, gcUI::s_nWorldLayer);
    cInStream in(buffer, sizeof buffer);
    restored.Read(in);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(restored.FindDialog(pBottom), 0);
    EXPECT_EQ(restored.FindDialog(pTop), 1);
    EXPECT_EQ(restored.FindDialog(pHidden), -1);
    EXPECT_EQ(pTop->GetUI(), &restored);
    EXPECT_EQ(pBottom->GetShowParam(2), 2.5f);
    EXPECT_EQ(pTop->GetVariable(1), 7.0f);
    EXPECT_EQ(Ran(), std::vector<std::string>{});

    // An entry whose dialog is gone is read past: the next one restores.
    restored.CloseAllDialogs();
    cManager::Remove(pBottom);
    gcUI again(nullptr, gcUI::s_nWorldLayer);
    cInStream second(buffer, sizeof buffer);
    again.Read(second);
    EXPECT_EQ(second.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(again.FindDialog(pTop), 0);
    again.CloseAllDialogs();
    for (gcUIDialog* p : {pHidden, pTop})
        cManager::Remove(p);
}

// The dynamic-instance pass re-creates the live copies under their keys
// before the stack pass resolves them.
TEST_F(gcUISave, TheDynamicPassMakesTheCopiesAgainUnderTheirKeys)
{
    gcUIDialog* pSource = Registered(Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared), 0x201);
    pSource->SetMaxLiveCopies(2);
    gcUIDialog* pFirst = Open(m_ui, pSource);
    gcUIDialog* pSecond = Open(m_ui, pSource);
    ASSERT_NE(pFirst, pSecond);
    cObjectKey const first(pFirst->GetGUID()), second(pSecond->GetGUID());
    uint8_t dynamic[128] = {}, stack[256] = {};
    cOutStream outDynamic(dynamic, sizeof dynamic), outStack(stack, sizeof stack);
    gcReplicationVisitor save(gcReplicationVisitor::MODE_SAVE_WRITE);
    save.SetMemCardStream(&outDynamic);
    m_ui.MemoryCardReplicateDynamic(save);
    m_ui.Write(outStack);
    // Two entries of a bit, the source's key and the copy's key.
    EXPECT_EQ(outDynamic.m_nBitPos, 2 * (1 + 33 + 33) + 1);

    Handler(*pSource, 23, "hidden");
    gcReplicationVisitor load(gcReplicationVisitor::MODE_SAVE_READ);
    cInStream inDynamic(dynamic, sizeof dynamic), inStack(stack, sizeof stack);
    load.SetMemCardStream(&inDynamic);
    m_ui.MemoryCardReplicateDynamic(load);
    EXPECT_EQ(Ran(), std::vector<std::string>{}) << "closed silently";
    EXPECT_EQ(m_ui.FindDialog(pFirst), -1);
    gcUIDialog* pNewFirst = dcast<gcUIDialog*>(cManager::Find(first));
    gcUIDialog* pNewSecond = dcast<gcUIDialog*>(cManager::Find(second));
    ASSERT_NE(pNewFirst, nullptr);
    ASSERT_NE(pNewSecond, nullptr);
    EXPECT_EQ(pNewFirst->GetOwner(), pSource);
    m_ui.Read(inStack);
    EXPECT_EQ(m_ui.FindDialog(pNewFirst), 0);
    EXPECT_EQ(m_ui.FindDialog(pNewSecond), 1);
    m_ui.CloseAllDialogs();
    m_ui.Update(0);
    cManager::Remove(pSource);
}

// The writer never writes more than a full stack: 33 entries restore the
// first 32, and the 33rd is read past, so what follows the pass is read
// from its place.
TEST_F(gcUISave, EntriesPastAFullStackAreReadAndDropped)
{
    std::vector<gcUIDialog*> dialogs;
    for (int i = 0; i < gcUI::s_nMaxDialogs + 1; ++i) {
        dialogs.push_back(Registered(Dialog(0x402), 0x300 + static_cast<uint32_t>(i)));
        dialogs.back()->SetVariable(0, static_cast<float>(i + 2));
    }
    uint8_t buffer[4096] = {};
    cOutStream out(buffer, sizeof buffer);
    for (gcUIDialog const* p : dialogs)
        WriteEntry(out, *p);
    out.Write(0u, 1, false);
    out.Write(0xC0FFEEu, 32, false);
    ASSERT_FALSE(out.m_bOverflow);

    for (gcUIDialog* p : dialogs)
        p->SetVariable(0, -1.0f);
    cInStream in(buffer, sizeof buffer);
    m_ui.Read(in);
    for (int i = 0; i < gcUI::s_nMaxDialogs; ++i) {
        EXPECT_EQ(m_ui.FindDialog(dialogs[i]), i);
        EXPECT_EQ(dialogs[i]->GetVariable(0), static_cast<float>(i + 2));
    }
    EXPECT_EQ(dialogs.back()->GetUI(), nullptr);
    EXPECT_EQ(dialogs.back()->GetVariable(0), -1.0f) << "its record is not kept";
    unsigned int nAfter = 0;
    in.Read(nAfter, 32, false);
    EXPECT_EQ(nAfter, 0xC0FFEEu);
}

// A stream cut in the middle of an entry ends the pass: the entries before
// it are restored, the dialog whose record it cuts is not pushed and keeps
// its state, and nothing is read past the bytes.
TEST_F(gcUISave, AStreamCutShortRestoresTheWholeEntriesOnly)
{
    gcUIDialog* pFirst = Registered(Dialog(0x402), 0x401);
    gcUIDialog* pCut = Registered(Dialog(0x402), 0x402);
    pFirst->SetVariable(1, 7.0f);
    pCut->SetVariable(1, 9.0f);
    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof buffer);
    WriteEntry(out, *pFirst);
    int const nFirstBits = out.m_nBitPos;
    WriteEntry(out, *pCut);
    out.Write(0u, 1, false);
    pFirst->SetVariable(1, 0.0f);
    pCut->SetVariable(1, 3.0f);
    pCut->SetFlags(0x2);
    struct Case {
        char const* pName;
        int nBytes;
        bool bFirst;
    } const kCases[] = {
        {"inside the first entry", 5, false},
        {"inside the second entry's record", (nFirstBits + 40) / 8, true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.pName);
        gcUI layer(nullptr, gcUI::s_nWorldLayer);
        cInStream in(buffer, c.nBytes);
        layer.Read(in);
        EXPECT_TRUE(in.m_bOverflow);
        EXPECT_EQ(layer.FindDialog(pFirst), c.bFirst ? 0 : -1);
        EXPECT_EQ(pFirst->GetVariable(1), c.bFirst ? 7.0f : 0.0f);
        EXPECT_EQ(layer.FindDialog(pCut), -1);
        EXPECT_EQ(pCut->GetUI(), nullptr);
        EXPECT_EQ(pCut->GetVariable(1), 3.0f);
        EXPECT_EQ(pCut->GetFlags(), 0x2u);
        layer.CloseAllDialogs();
        pFirst->SetVariable(1, 0.0f);
    }
}

// A dialog is in one stack once: named twice, the second entry is read
// past; open on another layer, it leaves that layer silently.
TEST_F(gcUISave, ARestoredDialogIsInOneStackOnce)
{
    gcUIDialog* pTwice = Registered(Dialog(0x402), 0x501);
    gcUIDialog* pElsewhere = Registered(Dialog(0x402), 0x502);
    Handler(*pElsewhere, 23, "hidden");
    gcUI other(nullptr, gcUI::s_nWorldLayer);
    Open(other, pElsewhere);
    Ran();
    uint8_t buffer[256] = {};
    cOutStream out(buffer, sizeof buffer);
    WriteEntry(out, *pTwice);
    WriteEntry(out, *pTwice);
    WriteEntry(out, *pElsewhere);
    out.Write(0u, 1, false);

    cInStream in(buffer, sizeof buffer);
    m_ui.Read(in);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(m_ui.FindDialog(pTwice), 0);
    EXPECT_EQ(m_ui.FindDialog(pElsewhere), 1);
    EXPECT_EQ(m_ui.FindDialog(nullptr), -1);
    EXPECT_EQ(other.FindDialog(pElsewhere), -1);
    EXPECT_EQ(pElsewhere->GetUI(), &m_ui);
    EXPECT_EQ(Ran(), std::vector<std::string>{});
}

// An empty layer writes one 0 bit; a stream of more copies than a stack
// holds makes only as many, reading the rest.
TEST_F(gcUISave, TheDynamicPassMakesAtMostAFullStackOfCopies)
{
    uint8_t buffer[2048] = {};
    {
        cOutStream out(buffer, sizeof buffer);
        gcReplicationVisitor save(gcReplicationVisitor::MODE_SAVE_WRITE);
        save.SetMemCardStream(&out);
        m_ui.MemoryCardReplicateDynamic(save);
        EXPECT_EQ(out.m_nBitPos, 1);
    }
    gcUIDialog* pSource = Registered(Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared), 0x601);
    cOutStream out(buffer, sizeof buffer);
    int const nEntries = gcUI::s_nMaxDialogs + 2;
    for (int i = 0; i < nEntries; ++i) {
        out.Write(1u, 1, false);
        cHandle(pSource).Write(out);
        cObjectKey(cGUID(0x7000u + static_cast<uint32_t>(i), 0)).Write(out);
    }
    out.Write(0u, 1, false);
    out.Write(0xC0FFEEu, 32, false);

    cInStream in(buffer, sizeof buffer);
    gcReplicationVisitor load(gcReplicationVisitor::MODE_SAVE_READ);
    load.SetMemCardStream(&in);
    m_ui.MemoryCardReplicateDynamic(load);
    std::vector<gcUIDialog*> made;
    for (int i = 0; i < nEntries; ++i) {
        auto* p = dcast<gcUIDialog*>(cManager::Find(cObjectKey(cGUID(0x7000u + static_cast<uint32_t>(i), 0))));
        EXPECT_EQ(p != nullptr, i < gcUI::s_nMaxDialogs) << i;
        if (p)
            made.push_back(p);
    }
    unsigned int nAfter = 0;
    in.Read(nAfter, 32, false);
    EXPECT_EQ(nAfter, 0xC0FFEEu);
    for (gcUIDialog* p : made)
        gcUIDialog::FreeDynamicInstance(p);
}

// A source that is itself a copy makes no copy: the writer names loaded
// dialogs only, and a copy of a copy would outlive the copy it came from.
// The copy here was made by one layer's pass and took the shared flag from
// a stack record (a record holds any flags word); the next layer's pass
// names it.
TEST_F(gcUISave, TheDynamicPassMakesNoCopyOfACopy)
{
    gcUIDialog* pSource = Registered(Dialog(gcUIDialog::s_nDefaultFlags | gcUIDialog::s_nShared), 0x801);
    cObjectKey const first(cGUID(0x8100, 0)), second(cGUID(0x8200, 0));
    uint8_t buffer[64] = {};
    cOutStream out(buffer, sizeof buffer);
    out.Write(1u, 1, false);
    cHandle(pSource).Write(out);
    first.Write(out);
    out.Write(0u, 1, false);
    // The next layer's entry: the first copy, by its key, as the source.
    int const nSecondAt = out.m_nBitPos;
    out.Write(1u, 1, false);
    first.Write(out);
    second.Write(out);
    out.Write(0u, 1, false);

    cInStream in(buffer, sizeof buffer);
    gcReplicationVisitor load(gcReplicationVisitor::MODE_SAVE_READ);
    load.SetMemCardStream(&in);
    m_ui.MemoryCardReplicateDynamic(load);
    EXPECT_EQ(in.m_nBitPos, nSecondAt);
    auto* pCopy = dcast<gcUIDialog*>(cManager::Find(first));
    ASSERT_NE(pCopy, nullptr);
    pCopy->SetFlags(pCopy->GetFlags() | gcUIDialog::s_nShared);
    gcUI next(nullptr, 0);
    next.MemoryCardReplicateDynamic(load);
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(cManager::Find(second), nullptr);
    gcUIDialog::FreeDynamicInstance(pCopy);
}

} // namespace
