// The game's share of the two snapshots of a running game: the replicated
// game-wide state (Replicate), which network messages and saved games carry,
// and the saved-game snapshot of everything game-wide (MemCardReplicate).
#include "camera/gcCinematicInstance.h"
#include "camera/gcViewport.h"
#include "core/cGroup.h"
#include "core/cInStream.h"
#include "core/cLock.h"
#include "core/cOutStream.h"
#include "game/gcConfig.h"
#include "game/gcGame.h"
#include "game/gcMap.h"
#include "game/gcPlayer.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "platform/eAudio.h"
#include "script/gcConstant.h"
#include "script/gcEvent.h"
#include "ui/gcUI.h"
#include "ui/gcUIDialog.h"

namespace {

// The game's groups of variables and external variables (see the constructor).
constexpr int kVariableGroup = 6;
constexpr int kExternalVariableGroup = 14;

constexpr int kTimeScalePriority = 1;
constexpr int kVariablesPriority = 30;
// A variable's value travels as signed fixed point: 17 integer bits with
// the sign, 11 fraction bits.
constexpr int kValueIntBits = 17;
constexpr int kValueFracBits = 11;

// One group of the layout: opened for writing or reading, its content
// visited with the granted stream, closed before the next group begins.
template <class Write, class Read>
void VisitGroup(gcReplicationVisitor& visitor, gcReplicationGroup& group, int nPriority, Write write, Read read)
{
    if (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) {
        if (cOutStream* pStream = visitor.BeginWrite(&group, nPriority)) {
            write(*pStream);
            visitor.EndWrite();
        }
    } else if (visitor.GetMode() & gcReplicationVisitor::MODE_READ) {
        if (cInStream* pStream = visitor.BeginRead(&group)) {
            read(*pStream);
            visitor.EndRead();
        }
    }
}

// Calls fn on every member of the group, in group order, as a T.
template <class T, class Fn>
void ForEachValue(gcGame const& game, cGroup* pGroup, Fn fn)
{
    if (!pGroup)
        return;
    cLockRef lock(game.GetGroupLock(), true);
    cObject* const pHead = pGroup->GetMembers();
    cObject* pMember = pHead;
    while (pMember) {
        if (auto* pValue = dcast<T*>(pMember))
            fn(*pValue);
        pMember = pMember->GetGroupLinks().m_pNext;
        if (pMember == pHead)
            break;
    }
}

// The values of one group of named numbers, without a count.
template <class T>
void VisitValues(gcGame& game, gcReplicationVisitor& visitor, gcReplicationGroup& group, cGroup* pGroup)
{
    VisitGroup(
        visitor, group, kVariablesPriority,
        [&](cOutStream& stream) {
            ForEachValue<T>(game, pGroup,
                            [&](T& value) { stream.Write(value.GetValue(), kValueIntBits, kValueFracBits, true); });
        },
        [&](cInStream& stream) {
            ForEachValue<T>(game, pGroup, [&](T& value) {
                float fValue = 0.0f;
                stream.Read(fValue, kValueIntBits, kValueFracBits, true);
                value.SetValue(fValue);
            });
        });
}

} // namespace

void gcGame::Replicate(gcReplicationVisitor* pVisitor)
{
    gcReplicationVisitor& visitor = *pVisitor;
    // Only a saved game carries the time scale: a peer keeps its own.
    bool const bSaveGame = (visitor.GetMode() & gcReplicationVisitor::MODE_SAVE_MASK) != 0;
    VisitGroup(
        visitor, m_replicationGroups[0], kTimeScalePriority,
        [&](cOutStream& stream) {
            if (bSaveGame)
                stream.Write(gcConfig::s_fUpdateTimeScale, true);
        },
        [&](cInStream& stream) {
            if (!bSaveGame)
                return;
            float fScale = 1.0f;
            stream.Read(fScale, true);
            // The scale comes from outside: the setter's rounding saturates
            // a NaN or huge product instead of converting it undefined.
            gcConfig::SetUpdateTimeScale(fScale);
        });
    VisitValues<gcVariable>(*this, visitor, m_replicationGroups[1], m_pGroups[kVariableGroup]);
    VisitValues<gcExternalVariable>(*this, visitor, m_replicationGroups[2], m_pGroups[kExternalVariableGroup]);
}

void gcGame::MemCardReplicate(gcReplicationVisitor& visitor)
{
    // On a client the server's state is what counts.
    if (gcNetGame::s_nFlags & gcNetGame::s_nClient)
        return;
    // No script runs while the state is rebuilt or taken.
    --gcEvent::s_nEnableEvents;
    bool const bWrite = (visitor.GetMode() & gcReplicationVisitor::MODE_WRITE) != 0;
    if (bWrite) {
        if (cOutStream* pStream = visitor.GetOutStream())
            eAudio::Write(*pStream);
    } else if (cInStream* pStream = visitor.GetInStream()) {
        eAudio::Read(*pStream);
    }
    Replicate(&visitor);
    gcViewport::MemoryCardReplicateDynamic(visitor);
    if (gcMap* pMap = gcMap::Get())
        pMap->MemCardReplicate(visitor);
    gcPlayer::MemCardReplicate(visitor);
    gcViewport::MemCardReplicate(visitor);
    gcCinematicInstance::MemCardReplicate(visitor);
    // The restored game is no longer skipping a cinematic.
    if (!bWrite)
        if (gcUIDialog* pSkip = m_cinematicSkipDialog.Get(); pSkip && pSkip->GetUI())
            pSkip->GetUI()->CloseDialog(pSkip, nullptr, nullptr, false);
    ++gcEvent::s_nEnableEvents;
}
