#pragma once
// The game's side of the network: it starts and stops a network game as a
// client or as its host, keeps the network game flags that the whole
// framework tests to decide who simulates what, sends game messages to the
// server or to every peer, flushes the buffered messages once per frame,
// reads the command line's network keys and turns connection errors and
// lobby notifications into the game's script events.
//
// Command line: "max_connections" (connections of a host), "net_mode"
// ("lan", "adhoc", "internet", any case; else the local area network),
// "server" (starts the network interface only), "host" (starts the
// interface and hosts a game on the configured port: our own key, since
// "server" never hosted) and "connect=HOST" (joins the game hosted at HOST
// on the configured port). A host and its clients share one connection
// password, the setting ENGINE_NET_PASSWORD of the environment (at most 7
// characters are used; empty by default). The password is never logged
// or shown.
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

    // The connection password's setting, and its room (7 characters and
    // the terminator).
    static constexpr char s_sPasswordSetting[] = "ENGINE_NET_PASSWORD";
    static constexpr int s_nPasswordSize = 8;

    // Starts a client: stops a running network game, sets flags 0x1 and
    // 0x2 (and 0x8 from the configuration's start-state flag), makes the
    // game socket for one connection on the configured port and connects
    // to the server's address with the password (through the lobby when
    // bLobby is set). False, offline, when no socket or connection results.
    static bool StartClient(bool bLobby, nwAddress const& server, char const* pPassword);
    // Starts hosting: stops a running network game, sets flags 0x1 and
    // 0x4, makes the game socket for s_nMaxConnections connections (taken
    // within 0 to nwNetwork::s_nMaxGameConnections, with a message on
    // stderr when it was outside) on the
    // configured port (exactly that port: peers look for it there), and
    // makes it host with the password setting and its callbacks (a peer is
    // accepted while this console hosts; an accepted peer tells the game;
    // connection errors go to OnConnectionError). False, offline, when the
    // socket cannot be made.
    static bool StartServer();
    // Every frame, before the map's entities: the network layer's update,
    // the entities made for peers that have gone go with them, then the
    // game's event "OnLobbyNotification" when a lobby service
    // reports a pending notification.
    static void Update(cTimeValue step);
    // Once per frame after everything that sends: flushes the game
    // socket's buffered messages; without a socket, nothing.
    static void SendAllBufferedMessages();
    // True when the client's connection to the server resolves and has
    // joined the game (send mask bit 0).
    static bool IsServerReady();
    // True offline, on a client, with s_nMaxConnections 0 or without a game
    // socket; otherwise true when every joined peer (send mask bit 0) also
    // holds the bits of the regions in the map's two streamed slots.
    static bool AreClientsInSync();
    // Once before the first map: the network keys (see above). "connect"
    // makes the first present controller the default one and clears the
    // game's map request (with a new odd stamp) and the map's initial
    // regions for the server to fill, then starts the client when the
    // address parses.
    static void HandleCommandLine();
    // The error callback of the network game's connections: the loss of
    // the server (an error on the client's connection while a network game
    // runs) ends the network game; every error then runs the game's event
    // "OnConnectionError" with the connection's player number (index + 1,
    // -1 for none) and the "ConnectionErrors" entry of the code (none for
    // a code outside 0 to 10).
    static void OnConnectionError(nwConnectionHandle hConnection, nwConnection::nwConnectionError nError);
    // The password setting, cut to 7 characters.
    static void GetPasswordSetting(char (&sPassword)[s_nPasswordSize]);
    // On the client's connection (when it resolves), then on every
    // connection of the game socket in slot order: sets the send-mask bits
    // of nOn and clears those of nOff (clearing wins).
    static void SetAllSendMaskOnOff(uint32_t nOn, uint32_t nOff);
    // At a map's end: the game, the players, the map and the entities
    // forget what they replicated to connection slot 0.
    static void ResetAllNetworkConnections();
    // The game, the players, the map and its entities forget what they
    // replicated to connection slot nSlot: the next update visits write
    // every group there.
    static void ResetNetworkConnection(int nSlot);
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
    // Ends a running network game: the local talker removed, the lobby
    // left, the game socket destroyed (its peers told), flags 0x1, 0x2, 0x4
    // and 0x10 cleared and no server client id. Nothing when no network
    // game runs.
    static void Stop();
};
