// The game's replicated state read as a saved game or a peer's update
// delivers it (gcGame::Replicate with a reading visitor), into a game
// holding three variables and two external variables.
//
// Input: a byte whose bit 0 picks the form (set: a network update, clear: a
// saved game), then the snapshot's bits. Checks: the read stays inside the
// bytes; every value is one that 17.11 fixed point reads as; a network
// update leaves the time scale and the gameplay step alone; the state read,
// written and read again gives the same time scale and step and the values
// to the stream's rounding, and from then on the same values and bytes.
#include "fuzz/game_snapshot/FuzzGameSnapshot.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSnapshotBytes = 64;

// Replicate from the bytes with a visitor of the read mode.
void Read(uint32_t nMode, uint8_t const* pData, int nSize, bool bOwnBytes)
{
    cInStream in(pData, nSize);
    ReplicateGame(*FuzzGame().m_pGame, nMode, in);
    FuzzCheck(in.m_bOverflow == (in.m_nBitPos > nSize * 8), "the read position and the overflow flag disagree");
    FuzzCheck(!bOwnBytes || !in.m_bOverflow, "a written snapshot reads past its end");
}

bool SameBits(std::vector<float> const& a, std::vector<float> const& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    FuzzSnapshotGame& game = FuzzGame();
    for (gcVariable* p : game.m_variables)
        p->SetValue(-7.0f);
    for (gcExternalVariable* p : game.m_external)
        p->SetValue(-7.0f);
    gcConfig::SetUpdateTimeScale(1.0f);

    uint32_t const nMode = FuzzReadMode(pData[0]);
    Read(nMode, pData + 1, static_cast<int>(nSize - 1 > 1u << 16 ? 1u << 16 : nSize - 1), false);
    std::vector<float> const values = game.Values();
    for (size_t i = 0; i + 1 < values.size(); ++i)
        FuzzCheck(values[i] >= -65536.0f && values[i] <= 65536.0f, "a value outside 17.11 fixed point");
    if (nMode != gcReplicationVisitor::MODE_SAVE_READ)
        FuzzCheck(gcConfig::s_fUpdateTimeScale == 1.0f && gcConfig::s_updateTimeScaled == 10,
                  "a peer's update changed the time scale");

    // The stream rounds once in float: from 4096 on (2^23 in 2048ths) an
    // odd step moves one step away from zero when written, and 65536 (the
    // float nearest the largest step) wraps to -65536. The first round trip
    // may move a value so; from then on what is read writes itself again.
    static uint8_t s_bytes[3][kSnapshotBytes];
    std::memset(s_bytes, 0, sizeof s_bytes);
    int const nFirst = FuzzWriteSnapshot(FuzzWriteMode(nMode), s_bytes[0], kSnapshotBytes);
    int const nStep = gcConfig::s_updateTimeScaled;
    Read(nMode, s_bytes[0], nFirst, true);
    std::vector<float> const settled = game.Values();
    for (size_t i = 0; i + 1 < values.size(); ++i)
        FuzzCheck(std::fabs(settled[i] - values[i]) <= 1.0f / 2048.0f || values[i] == 65536.0f,
                  "a written value reads back as another");
    // The float's shortcut takes -0.0 for 0.0.
    FuzzCheck(SameBits({values.back()}, {settled.back()}) || (values.back() == 0.0f && settled.back() == 0.0f),
              "a written time scale reads back as another");
    FuzzCheck(gcConfig::s_updateTimeScaled == nStep, "a written snapshot reads back another gameplay step");
    int const nSecond = FuzzWriteSnapshot(FuzzWriteMode(nMode), s_bytes[1], kSnapshotBytes);
    Read(nMode, s_bytes[1], nSecond, true);
    FuzzCheck(SameBits(settled, game.Values()), "a snapshot read back reads back other values");
    int const nThird = FuzzWriteSnapshot(FuzzWriteMode(nMode), s_bytes[2], kSnapshotBytes);
    FuzzCheck(nSecond == nThird && std::memcmp(s_bytes[1], s_bytes[2], static_cast<size_t>(nSecond)) == 0,
              "a snapshot read back writes other bytes");
    gcConfig::SetUpdateTimeScale(1.0f);
    return 0;
}
