// Seeds of the game-message target: every game message as its own writer
// writes it about the target's game, as the server receives it from peer B
// and as a client receives it from its server.
#include "fuzz/net_game_messages/FuzzGameMessages.h"

#include "net/messages/gcMsgAckEntityState.h"
#include "net/messages/gcMsgAckPlayerState.h"
#include "net/messages/gcMsgAssignEntityControl.h"
#include "net/messages/gcMsgAssignPlayerId.h"
#include "net/messages/gcMsgAttachEntity.h"
#include "net/messages/gcMsgCinematicEnded.h"
#include "net/messages/gcMsgConnected.h"
#include "net/messages/gcMsgEntityDestroy.h"
#include "net/messages/gcMsgEntityMoveTo.h"
#include "net/messages/gcMsgEntitySendMessage.h"
#include "net/messages/gcMsgEntitySpawn.h"
#include "net/messages/gcMsgLoadMap.h"
#include "net/messages/gcMsgLoadRegions.h"
#include "net/messages/gcMsgLoadedState.h"
#include "net/messages/gcMsgPlayCinematic.h"
#include "net/messages/gcMsgPlayMovie.h"
#include "net/messages/gcMsgPlaySound.h"
#include "net/messages/gcMsgRequestLoadedState.h"
#include "net/messages/gcMsgRequestPlayerId.h"
#include "net/messages/gcMsgSynchronize.h"
#include "net/messages/gcMsgUpdateEntityState.h"
#include "net/messages/gcMsgUpdateGameState.h"
#include "net/messages/gcMsgUpdateMapState.h"
#include "net/messages/gcMsgUpdatePlayerState.h"
#include "net/messages/gcMsgUpdateRegionState.h"

#include <cstring>
#include <string>

namespace {

// Inverse of the lookup the target does with an input's second byte: it finds where a type id
// stands in kFuzzMessageIds. Id 19 gives 13, since ids 5 to 17 fill places 0 to 12.
int IndexOf(uint8_t nId)
{
    for (int i = 0; i < kFuzzNumMessages; ++i)
        if (kFuzzMessageIds[i] == nId)
            return i;
    // An id outside the table gives the same index as id 5, so a message type seeded here needs
    // its id in kFuzzMessageIds to be named correctly.
    return 0;
}

// The choice bytes, then the payload the message writes for peer A.
FuzzBytes Seed(bool bClient, int nFrom, nwMsg const& msg)
{
    FuzzMessageWorld& world = FuzzWorld();
    // As large as the longest payload the target passes on, so nothing written here is cut off
    // when the seed is read.
    uint8_t payload[1023] = {};
    cOutStream out(payload, sizeof payload);
    msg.Write(out, 0, nwAddress{}, world.m_hPeers[0]);
    // The stream counts bits, so a partly filled last byte is kept: 13 bits give (13 + 7) / 8 = 2
    // bytes.
    size_t const nBytes = static_cast<size_t>(out.m_nBitPos + 7) / 8;
    FuzzBytes bytes(2 + nBytes);
    // A server seed from peer B gets 0 | 2 << 1 = 4, a client seed from peer A gets 1 | 1 << 1 =
    // 3; the target splits the byte back into the same role and sender.
    bytes[0] = FuzzMessageChoice::Role(bClient, nFrom);
    bytes[1] = static_cast<uint8_t>(IndexOf(msg.GetType().GetId()));
    std::memcpy(bytes.data() + 2, payload, nBytes);
    return bytes;
}

} // namespace

// Goes through the whole list once per role, so each message is also seeded for the role that may
// not expect it. The seeds depend on the shared world, which Seed reaches through the same static
// object.
void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    FuzzMessageWorld& world = FuzzWorld();
    for (bool bClient : {false, true}) {
        // Has to come before the handles below: Reset destroys the dynamic entity of the previous
        // pass and makes a new one, and it sets the role flags in force while the messages are
        // written.
        world.Reset(bClient);
        int const nFrom = bClient ? 1 : 2;
        std::string const prefix = bClient ? "client_" : "server_";
        cHandleT<gcEntity> const dynamic(world.m_pDynamic);
        cHandleT<gcEntity> const placed(world.m_pPlaced);
        // The message is turned into bytes within the call, so temporaries and messages that point
        // to locals need to live only until add returns.
        auto add = [&](char const* pName, nwMsg const& msg) { seeds.Add(prefix + pName, Seed(bClient, nFrom, msg)); };

        gcMsgPlayMovie movie;
        movie.m_name.Set("Intro");
        add("movie", movie);
        add("spawn", gcMsgEntitySpawn(dynamic));
        add("ack_entity", gcMsgAckEntityState(placed));
        gcMsgAckPlayerState ackPlayer;
        ackPlayer.m_nPlayer = 2;
        add("ack_player", ackPlayer);
        gcMsgUpdatePlayerState player;
        player.m_nPlayer = 1;
        player.m_bForced = true;
        add("player", player);
        gcMsgRequestPlayerId request;
        request.m_nControllerId = 1;
        std::strcpy(request.m_sName, "Guest");
        add("request", request);
        gcMsgAssignPlayerId assign;
        assign.m_nControllerId = 0;
        assign.m_nPlayer = 3;
        assign.m_entity = placed;
        std::strcpy(assign.m_sName, "Host");
        add("assign", assign);
        gcMsgLoadMap load = gcMsgLoadMap::Current();
        load.m_nLoadId = 7;
        add("load_map", load);
        add("loaded_state", gcMsgLoadedState::CurrentState(true));
        gcMsgUpdateGameState game;
        game.m_bForced = true;
        add("game_state", game);
        gcMsgUpdateMapState map;
        // The GUID the world gave its own map, so the message names the map that is loaded when
        // the target reads it.
        map.m_map = cGUIDT<gcMap>(kFuzzMap);
        map.m_bForced = true;
        add("map_state", map);
        gcMsgUpdateRegionState region;
        region.m_region = cGUIDT<gcRegion>(0x52, 1);
        add("region_state", region);
        add("entity_state", gcMsgUpdateEntityState(dynamic, true));
        add("connected", gcMsgConnected(3));
        add("control", gcMsgAssignEntityControl(dynamic));
        add("destroy", gcMsgEntityDestroy(cObjectKey(world.m_pDynamic->GetGUID())));
        add("simulated", gcMsgUpdateEntityStateSimulated(placed));
        gcMsgEntitySendMessage send;
        send.m_entity = placed;
        send.m_nSelector = 2;
        // Both locals are held by address in m_params, so they must stay in scope until the add
        // below has written them.
        mOCS location = mOCS::Identity();
        char16_t text[] = u"hello";
        send.m_params.m_pLocation = &location;
        send.m_params.m_pText = text;
        add("send_message", send);
        // The kind stays as the constructor leaves it; the second move sets it to lerp and fills
        // in the target, node and duration as well.
        gcMsgEntityMoveTo snap;
        snap.m_entity = dynamic;
        snap.m_frame.position = {1.5f, -2.0f, 3.25f};
        add("move_snap", snap);
        gcMsgEntityMoveTo lerp;
        lerp.m_entity = dynamic;
        lerp.m_nKind = gcMsgEntityMoveTo::s_nKindLerp;
        lerp.m_target = placed;
        lerp.m_nNode = 3;
        lerp.m_duration = 600;
        add("move_lerp", lerp);
        add("attach", gcMsgAttachEntity(dynamic, placed, 2, true));
        // The second entry is a default GUID, so the list carries one named region and one unnamed
        // one.
        cGUIDT<gcRegion> const regions[2] = {cGUIDT<gcRegion>(0x52, 1), {}};
        add("load_regions", gcMsgLoadRegions(regions, true));
        gcMsgPlayCinematic announce;
        announce.m_nPhase = 0;
        add("cinematic_announce", announce);
        gcMsgPlayCinematic start;
        start.m_bFullscreen = true;
        start.m_bStreamed = true;
        start.m_streamedCinematic = cGUIDT<gcStreamedCinematic>(0x5D, 3);
        add("cinematic_start", start);
        // The messages from here on are written as constructed. Even one with an empty payload
        // makes a valid input, because the two choice bytes meet the target's minimum size.
        add("cinematic_ended", gcMsgCinematicEnded());
        add("request_loaded", gcMsgRequestLoadedState());
        add("synchronize", gcMsgSynchronize());
        add("check", gcMsgCheckSynchronization());
        add("sound", gcMsgPlaySound());
    }
}
