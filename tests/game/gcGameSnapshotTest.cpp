// The game's replicated state and its saved-game snapshot: the three groups
// and their bits, the time scale that only saved games carry, the
// variables in group order, and the client's empty snapshot.
#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eConfigBase.h"
#include "script/gcConstant.h"
#include "script/gcEvent.h"
#include "tests/fixtures/game/TestGame.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Expected streams spelled out bit by bit: a value of n bits puts its bit i
// at position p + i, bit p being bit p % 8 of byte p / 8.
struct Bits {
    // Bits not yet filled in the last byte are 0, which matches the zeroed buffer that Write uses,
    // so whole bytes can be compared.
    std::vector<uint8_t> m_bytes;
    int m_nCount = 0;

    // Takes the lowest bit first and ignores bits above nBits. Put(1, 1), Put(1, 1) and Put(0, 1)
    // in a row give the byte 0b011.
    Bits& Put(uint32_t nValue, int nBits)
    {
        for (int i = 0; i < nBits; ++i, ++m_nCount) {
            if (m_nCount % 8 == 0)
                m_bytes.push_back(0);
            if (nValue >> i & 1)
                m_bytes.back() |= static_cast<uint8_t>(1u << (m_nCount % 8));
        }
        return *this;
    }
    // A float other than 0.0 and 1.0 with the shortcut: a 0 bit, then its
    // IEEE bytes most significant first, each least significant bit first.
    Bits& Float(float fValue)
    {
        Put(0, 1);
        uint32_t const nWord = std::bit_cast<uint32_t>(fValue);
        // For 0.25f, 0x3E800000, the bytes go out as 3E, 80, 00, 00. With the leading 0 bit a
        // float takes 33 bits.
        for (int nShift = 24; nShift >= 0; nShift -= 8)
            Put(nWord >> nShift & 0xFF, 8);
        return *this;
    }
    // A 17.11 fixed-point value outside the shortcut: a 0 bit, 28 bits.
    Bits& Fixed(int nScaled) { return Put(0, 1).Put(static_cast<uint32_t>(nScaled), 28); }
    // The fixed-point shortcut: a 1 bit, then 1 for 0.0 and 0 for 1.0.
    Bits& FixedZero() { return Put(1, 1).Put(1, 1); }
    // Two bits in place of 29. The second bit is set for 0.0 and clear for 1.0, the reverse of
    // what the values suggest.
    Bits& FixedOne() { return Put(1, 1).Put(0, 1); }
};

class GameSnapshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_game.emplace();
        m_pGame = m_game->Get();
        ASSERT_NE(m_pGame, nullptr);
        m_savedStep = eConfigBase::s_updateTime;
        // A step of 10 makes scaled steps easy to check: a scale of 0.25 gives 2.5. It is set
        // before the scale because SetUpdateTimeScale works out the scaled step from it.
        eConfigBase::s_updateTime = 10;
        gcConfig::SetUpdateTimeScale(1.0f);
    }
    void TearDown() override
    {
        m_game.reset();
        // The step is put back before the scale, so that the scaled step is worked out from the
        // restored value. Clearing the flags ends the client role a test may have taken.
        eConfigBase::s_updateTime = m_savedStep;
        gcConfig::SetUpdateTimeScale(1.0f);
        gcNetGame::s_nFlags = 0;
    }

    template <class T>
    T* Add(float fValue)
    {
        // The counter gives each variable its own GUID, so several can be added to one game.
        auto* pValue =
            static_cast<T*>(m_pGame->CreateObject(T::Type(), cGUID(0x56410000u, ++m_nNextGUID), false, 0, true));
        // EXPECT and a separate null check, as ASSERT can only be used in functions that return
        // void.
        EXPECT_NE(pValue, nullptr);
        if (pValue)
            pValue->SetValue(fValue);
        return pValue;
    }

    // Replicate into a fresh stream with a visitor of the mode.
    int Write(uint32_t nMode)
    {
        // Clears what an earlier call left, so the unused bits of the last byte are 0 and compare
        // equal to the expected ones.
        std::memset(m_buffer, 0, sizeof m_buffer);
        cOutStream out(m_buffer, sizeof m_buffer);
        ReplicateGame(*m_pGame, nMode, out);
        EXPECT_FALSE(out.m_bOverflow);
        return out.m_nBitPos;
    }
    // Replicate from the bytes with a visitor of the mode; the bits read.
    int Read(uint32_t nMode, void const* pBytes, int nSize)
    {
        // The size is in bytes while the result is in bits, so a caller can tell exactly where the
        // reading stopped.
        cInStream in(pBytes, nSize);
        ReplicateGame(*m_pGame, nMode, in);
        return in.m_nBitPos;
    }

    std::optional<TestGame> m_game;
    gcGame* m_pGame = nullptr;
    cTimeValue m_savedStep = 0;
    uint32_t m_nNextGUID = 0;
    uint8_t m_buffer[256] = {};
};

TEST_F(GameSnapshotTest, ASavedGameWritesTheScaleThenEachGroupsValuesInGroupOrder)
{
    Add<gcVariable>(1.5f);
    Add<gcVariable>(0.0f);
    Add<gcExternalVariable>(-2.0f);
    gcConfig::SetUpdateTimeScale(0.25f);

    Bits expected;
    expected.Put(1, 1).Float(0.25f);             // time scale
    // 1.5 times 2048 is 3072. The leading 1 is the group's present bit, written once for the group
    // and not for each variable.
    expected.Put(1, 1).Fixed(3072).FixedZero();  // 1.5, then 0.0 in two bits
    // -2.0 times 2048 is -4096. The mask keeps the 28 bits of its two's complement form.
    expected.Put(1, 1).Fixed(-4096 & 0xFFFFFFF); // -2.0
    // 34 bits for the scale, 32 for the first group and 30 for the second make 96, twelve whole
    // bytes.
    ASSERT_EQ(Write(gcReplicationVisitor::MODE_SAVE_WRITE), expected.m_nCount);
    EXPECT_EQ(std::vector<uint8_t>(m_buffer, m_buffer + expected.m_bytes.size()), expected.m_bytes);
}

TEST_F(GameSnapshotTest, AGameWithoutVariablesWritesItsTwoGroupsEmptyAndReadsNothingForThem)
{
    gcConfig::SetUpdateTimeScale(0.25f);
    Bits expected;
    // The scale takes 34 bits, and each empty group only its present bit: 36 in all.
    expected.Put(1, 1).Float(0.25f).Put(1, 1).Put(1, 1);
    ASSERT_EQ(Write(gcReplicationVisitor::MODE_SAVE_WRITE), expected.m_nCount);
    EXPECT_EQ(std::vector<uint8_t>(m_buffer, m_buffer + expected.m_bytes.size()), expected.m_bytes);

    // Changed before the read, so that the 0.25 found afterwards can only come from the snapshot.
    gcConfig::SetUpdateTimeScale(1.0f);
    // Bits after the snapshot stay unread.
    expected.Put(0x3FF, 10);
    EXPECT_EQ(Read(gcReplicationVisitor::MODE_SAVE_READ, expected.m_bytes.data(), int(expected.m_bytes.size())), 36);
    EXPECT_EQ(gcConfig::s_fUpdateTimeScale, 0.25f);
}

TEST_F(GameSnapshotTest, ANetworkVisitorCarriesNoTimeScale)
{
    Add<gcVariable>(1.0f);
    gcConfig::SetUpdateTimeScale(0.25f);
    // A present bit only for the time scale; the variable's 1.0 in two bits.
    Bits expected;
    // Five bits, 1 1 1 0 1 from the lowest up, so everything fits into the single byte compared
    // below.
    expected.Put(1, 1).Put(1, 1).FixedOne().Put(1, 1);
    ASSERT_EQ(Write(gcReplicationVisitor::MODE_NET_UPDATE_WRITE), expected.m_nCount);
    EXPECT_EQ(m_buffer[0], expected.m_bytes[0]);

    // A peer's stream holding what would be a scale is read as the groups
    // that follow: the scale stays.
    Bits peer;
    // 2048 * 7 is 7.0 in fixed point, 32 bits in all with the three present bits. A reader
    // expecting a scale would use up other bits and not stop at 32.
    peer.Put(1, 1).Put(1, 1).Fixed(2048 * 7).Put(1, 1);
    ASSERT_EQ(Read(gcReplicationVisitor::MODE_NET_UPDATE_READ, peer.m_bytes.data(), int(peer.m_bytes.size())),
              peer.m_nCount);
    EXPECT_EQ(gcConfig::s_fUpdateTimeScale, 0.25f);
    // 10 times 0.25 is 2.5, rounded to 3: the step set before the read is unchanged.
    EXPECT_EQ(gcConfig::s_updateTimeScaled, 3);
}

TEST_F(GameSnapshotTest, ARestoredScaleSetsTheScaledStepSaturatingWhatNoStepCanHold)
{
    struct Case {
        char const* pName;
        float fScale;
        int nStep;
    };
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    Case const cases[] = {
        {"2.5 rounds away from zero", 0.25f, 3},
        {"-2.5 rounds away from zero", -0.25f, -3},
        {"a quarter below a half rounds down", 0.24f, 2},
        {"NaN gives no step", fNaN, 0},
        {"huge saturates", 1e30f, std::numeric_limits<int>::max()},
        {"infinite saturates", fInf, std::numeric_limits<int>::max()},
        {"hugely negative saturates", -1e30f, std::numeric_limits<int>::min()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pName);
        // Written straight to the field, which leaves the scaled step alone. The step checked
        // below is thus the work of the read, not of this preparation.
        gcConfig::s_fUpdateTimeScale = c.fScale;
        int const nBits = Write(gcReplicationVisitor::MODE_SAVE_WRITE);
        // Puts the scale at 1.0 and the scaled step at 10, neither of which any case expects, so
        // both must be restored.
        gcConfig::SetUpdateTimeScale(1.0f);
        // Rounds bits up to whole bytes: 36 bits need (36 + 7) / 8 = 5.
        EXPECT_EQ(Read(gcReplicationVisitor::MODE_SAVE_READ, m_buffer, (nBits + 7) / 8), nBits);
        // Compares the bit patterns, because NaN is not equal to itself.
        EXPECT_EQ(std::bit_cast<uint32_t>(gcConfig::s_fUpdateTimeScale), std::bit_cast<uint32_t>(c.fScale));
        EXPECT_EQ(gcConfig::s_updateTimeScaled, c.nStep);
    }
}

TEST_F(GameSnapshotTest, VariablesRoundTripOntoTheReadersVariablesInOrder)
{
    // -65536 is the lowest value that 28 signed bits with 11 fraction bits can hold. 0.1 has no
    // exact form: 0.1 times 2048 is 204.8, stored as 205.
    gcVariable* const variables[] = {Add<gcVariable>(3.25f), Add<gcVariable>(-65536.0f), Add<gcVariable>(0.1f)};
    gcExternalVariable* const external[] = {Add<gcExternalVariable>(1.0f), Add<gcExternalVariable>(-0.5f)};
    int const nBits = Write(gcReplicationVisitor::MODE_SAVE_WRITE);
    // 99 is not among the written values, so a variable the read passes over is noticed.
    for (gcVariable* pVariable : variables)
        pVariable->SetValue(99.0f);
    for (gcExternalVariable* pVariable : external)
        pVariable->SetValue(99.0f);

    EXPECT_EQ(Read(gcReplicationVisitor::MODE_SAVE_READ, m_buffer, (nBits + 7) / 8), nBits);
    EXPECT_EQ(variables[0]->GetValue(), 3.25f);
    EXPECT_EQ(variables[1]->GetValue(), -65536.0f);
    // To the nearest 2048th.
    EXPECT_EQ(variables[2]->GetValue(), 205.0f / 2048.0f);
    EXPECT_EQ(external[0]->GetValue(), 1.0f);
    EXPECT_EQ(external[1]->GetValue(), -0.5f);
}

TEST_F(GameSnapshotTest, ASavedGameSnapshotReadsBackWhatItWroteWithEventsEnabledAfter)
{
    gcVariable* pVariable = Add<gcVariable>(12.5f);
    gcConfig::SetUpdateTimeScale(0.5f);
    // The value is remembered rather than assumed, as the snapshot only has to leave it as it
    // found it, after saving and after restoring.
    int const nEnabled = gcEvent::s_nEnableEvents;

    cOutStream out(m_buffer, sizeof m_buffer);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    m_pGame->MemCardReplicate(writer);
    ASSERT_FALSE(out.m_bOverflow);
    EXPECT_EQ(gcEvent::s_nEnableEvents, nEnabled);

    pVariable->SetValue(0.0f);
    gcConfig::SetUpdateTimeScale(1.0f);
    cInStream in(m_buffer, (out.m_nBitPos + 7) / 8);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    m_pGame->MemCardReplicate(reader);
    EXPECT_FALSE(in.m_bOverflow);
    // Reader and writer must agree on the length to the bit, or whatever follows in the same
    // stream would be read out of step.
    EXPECT_EQ(in.m_nBitPos, out.m_nBitPos);
    EXPECT_EQ(pVariable->GetValue(), 12.5f);
    // 10 times 0.5 is 5: restoring the scale brings the scaled step along.
    EXPECT_EQ(gcConfig::s_updateTimeScaled, 5);
    EXPECT_EQ(gcEvent::s_nEnableEvents, nEnabled);
}

TEST_F(GameSnapshotTest, AClientsSnapshotIsEmptyAndRestoresNothing)
{
    gcVariable* pVariable = Add<gcVariable>(4.0f);
    gcNetGame::s_nFlags = gcNetGame::s_nRunning | gcNetGame::s_nClient;

    cOutStream out(m_buffer, sizeof m_buffer);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    m_pGame->MemCardReplicate(writer);
    EXPECT_EQ(out.m_nBitPos, 0);

    // Eight bytes of ones and then eight of zeros. The leading ones would pass for present bits,
    // so only the client role keeps the reader from consuming them.
    uint8_t const snapshot[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    cInStream in(snapshot, sizeof snapshot);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    m_pGame->MemCardReplicate(reader);
    EXPECT_EQ(in.m_nBitPos, 0);
    EXPECT_EQ(pVariable->GetValue(), 4.0f);
}

class SkipDialog : public gcUIDialog {
public:
    SkipDialog() : gcUIDialog(nullptr) {}
    void AssignCopy(cBase const*) override {}
};

TEST_F(GameSnapshotTest, RestoringASavedGameClosesTheOpenCinematicSkipDialogAndSavingLeavesItOpen)
{
    // Registered in the game's dialog group, so that the game's handle
    // resolves to it.
    SkipDialog dialog;
    ASSERT_TRUE(m_pGame->m_pGroups[8]->AddObject(&dialog, cGUID(0x534B0000u, 1), false, true));
    m_pGame->m_cinematicSkipDialog = cHandleT<gcUIDialog>(&dialog);
    gcUI& ui = gcUI::s_fullscreenUI;
    ASSERT_NE(ui.OpenDialog(&dialog, nullptr, cHandle(), cHandle(), 0.0f, 0.0f, 0.0f), nullptr);

    cOutStream out(m_buffer, sizeof m_buffer);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    m_pGame->MemCardReplicate(writer);
    // The same call with a writing visitor must not touch the dialog, since play goes on after a
    // save.
    EXPECT_EQ(dialog.GetUI(), &ui);

    cInStream in(m_buffer, (out.m_nBitPos + 7) / 8);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    m_pGame->MemCardReplicate(reader);
    EXPECT_EQ(dialog.GetUI(), nullptr);
    // Both sides have to let go: the dialog no longer names a UI, and the UI no longer lists the
    // dialog.
    EXPECT_EQ(ui.FindDialog(&dialog), -1);
    // The dialog is a local object and the UI a static one, so a dialog still open after a failed
    // check is closed here before it goes out of scope.
    if (dialog.GetUI())
        ui.CloseDialog(&dialog, nullptr, nullptr, false);
}

} // namespace
