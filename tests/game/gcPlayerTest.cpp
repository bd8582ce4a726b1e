// The eight player records and their replication record: the entity part
// that saved games carry, and the name that only network forms carry.
#include "game/gcPlayer.h"

#include "core/cInStream.h"
#include "core/cManager.h"
#include "core/cOutStream.h"
#include "net/gcNetGame.h"
#include "net/gcReplicationVisitor.h"
#include "script/gcEnumeration.h"
#include "script/gcEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Player, TheTableHoldsEightFreeRecordsNamedByIndex)
{
    for (int i = 0; i < gcPlayer::s_nNumPlayers; ++i) {
        gcPlayer const& player = gcPlayer::s_players[i];
        EXPECT_EQ(player.m_sName, "Player" + std::to_string(i));
        EXPECT_EQ(player.GetType()->GetTypeId(), 190u);
        EXPECT_EQ(player.m_nController, -1);
        EXPECT_EQ(player.m_nViewport, -1);
        EXPECT_TRUE(player.m_bLocal);
    }
    gcPlayer other(nullptr);
    EXPECT_STREQ(other.m_sName, "") << "a record outside the table has no index";
}

// A replication record read into a scratch player: the name part of the
// network forms with a name of each length, then a marker that must be the
// next thing read.
TEST(Player, ANetworkRecordKeepsNineteenCharactersAndConsumesTheRest)
{
    for (bool bBuffered : {false, true}) {
        for (int nLength : {0, 5, 19, 20, 30}) {
            SCOPED_TRACE(std::to_string(nLength) + (bBuffered ? " buffered" : ""));
            gcNetGame::s_nFlags = bBuffered ? gcNetGame::s_nStartState : 0;
            std::string const name(static_cast<size_t>(nLength), 'n');
            uint8_t bytes[64] = {};
            cOutStream out(bytes, sizeof bytes);
            out.Write(1u, 1, false); // present
            out.Write(0u, 1, false); // not dynamic
            out.Write(0u, 32, true); // no entity
            out.Write(static_cast<unsigned>(nLength), 16, true);
            for (char c : name)
                out.Write(static_cast<unsigned>(c), 8, false);
            if (bBuffered)
                out.Write(-3, 8, true);
            out.Write(0x2Du, 6, false);

            gcPlayer player(nullptr);
            std::strcpy(player.m_sName, "Old");
            cInStream in(bytes, sizeof bytes);
            gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
            visitor.SetNetStream(&in, 0, false, false);
            int const nEnabled = gcEvent::s_nEnableEvents;
            player.Replicate(&visitor);
            EXPECT_EQ(gcEvent::s_nEnableEvents, nEnabled);
            EXPECT_EQ(std::string(player.m_sName), name.substr(0, 19));
            unsigned nMarker = 0;
            in.Read(nMarker, 6, false);
            EXPECT_EQ(nMarker, 0x2Du);
        }
    }
    gcNetGame::s_nFlags = 0;
}

TEST(Player, ASavedGameHoldsTheEntityPartOfEachOfTheEightRecords)
{
    uint8_t bytes[64] = {};
    cOutStream out(bytes, sizeof bytes);
    gcReplicationVisitor writer(gcReplicationVisitor::MODE_SAVE_WRITE);
    writer.SetMemCardStream(&out);
    gcPlayer::MemCardReplicate(writer);
    // Per record: present, not dynamic, the key 0 of no entity in two bits.
    EXPECT_EQ(out.m_nBitPos, 8 * 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bytes[i], 0b01010101) << i;

    // A dynamic entity cannot be made yet: its template and key are read
    // and the player is left unbound.
    uint8_t record[16] = {};
    cOutStream dynamic(record, sizeof record);
    dynamic.Write(1u, 1, false);
    dynamic.Write(1u, 1, false);
    dynamic.Write(0x1234u, 32, true);
    dynamic.Write(0x5678u, 32, true);
    dynamic.Write(0x2Du, 6, false);
    gcPlayer player(nullptr);
    player.m_entity.m_nHandle = 0x10001;
    cInStream in(record, sizeof record);
    gcReplicationVisitor reader(gcReplicationVisitor::MODE_SAVE_READ);
    reader.SetMemCardStream(&in);
    player.Replicate(&reader);
    EXPECT_EQ(player.m_entity.m_nHandle, 0u);
    unsigned nMarker = 0;
    in.Read(nMarker, 6, false);
    EXPECT_EQ(nMarker, 0x2Du);
}

// A handle from a peer may name a live object of another class: the player
// is bound to none, not to that object.
TEST(Player, IsBoundOnlyToAnEntity)
{
    gcEnumeration other(nullptr);
    other.SetGUID(cGUID{0x504C, 1});
    ASSERT_TRUE(cManager::Add(&other));
    cHandleT<gcEntity> handle;
    handle.m_nHandle = cHandle(&other).m_nHandle;
    ASSERT_NE(handle.m_nHandle, 0u);
    gcPlayer player(nullptr);
    player.SetEntity(handle);
    EXPECT_EQ(player.m_entity.m_nHandle, 0u);
    cManager::Remove(&other);
}

} // namespace
