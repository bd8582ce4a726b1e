#pragma once
// The game's side of the network: the network game flags that the whole
// framework tests to decide who simulates what, and the per-frame entry
// points of the frame loops. No transport exists in this build, so no
// network game ever starts: the console plays both roles itself, the sends
// and the flush have no socket to work on and the server is never ready.
#include "core/cTimeValue.h"
#include "net/nwConnection.h"

class nwMsg;

#include <cstdint>

class gcNetGame {
public:
    // Bits of s_nFlags.
    static constexpr uint32_t s_nRunning = 0x1;     // a network game runs
    static constexpr uint32_t s_nClient = 0x2;      // this console is a client
    static constexpr uint32_t s_nServer = 0x4;      // this console is the server
    static constexpr uint32_t s_nStartState = 0x8;  // copy of the configuration's start-state flag
    static constexpr uint32_t s_nSeedShared = 0x10; // the random seed was shared with the joined peers

    // The network game flags; 0 offline.
    static uint32_t s_nFlags;
    // The number of connections a network game may have; 1 unless the
    // command line's "max_connections" says otherwise.
    static int32_t s_nMaxConnections;
    // The id the server gave this client: -1 while a client waits for it,
    // 0 when no network game runs.
    static int32_t s_nServerClientId;
    // On a client, its connection to the server; kept after the network
    // game ends, when it no longer resolves.
    static nwConnectionHandle s_hClientConnection;

    // Every frame, before the map's entities: the network layer's update;
    // there is no network layer nor lobby yet, so nothing happens.
    static void Update(cTimeValue step);
    // Once per frame after everything that sends: flushes the game
    // socket's buffered messages; without a socket, nothing.
    static void SendAllBufferedMessages();
    // True when the client's connection to the server has joined the game;
    // never while no network game runs.
    static bool IsServerReady();
    // True when every client has caught up with the server's state; with
    // no transport there is no client to lag behind, so always.
    static bool AreClientsInSync() { return true; }
    // Once before the first map: "max_connections" sets s_nMaxConnections;
    // "connect" (unless "server" is given) makes a client of this console:
    // the first present controller becomes the default one, and the game's
    // map request (with a new odd stamp) and the map's initial regions are
    // cleared for the server to fill.
    // No transport can start the connection, so no network game runs after.
    static void HandleCommandLine();
    // On the client's connection (when it resolves), then on every
    // connection of the game socket in slot order: sets the send-mask bits
    // of nOn and clears those of nOff (clearing wins).
    static void SetAllSendMaskOnOff(uint32_t nOn, uint32_t nOff);
    // At a map's end: the game, the players, the map and the entities
    // forget what they replicated to connection slot 0.
    static void ResetAllNetworkConnections();
    // Queues the message on every connection of the game socket but
    // hExcept (see nwConnection::Send for the mask); nothing without the
    // socket.
    static void SendToAll(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask,
                          nwConnectionHandle hExcept);
    // Queues the message on the client's connection to the server; nothing
    // when it does not resolve.
    static void SendToServer(nwConnection::nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask);
    // The host side: no network game runs, or this console is its server.
    static bool IsHostSide() { return !(s_nFlags & s_nRunning) || (s_nFlags & s_nServer); }
    // Whether the messages about the map may be acted on: the loader is not
    // loading a map (idle, or its map job is zero) and the current map
    // exists and has been loaded.
    static bool IsMapReady();
    // Ends a running network game: flags 0x1, 0x2, 0x4 and 0x10 cleared and
    // no server client id. Nothing when no network game runs.
    static void Stop();
};
