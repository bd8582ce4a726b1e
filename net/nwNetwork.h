#pragma once
// The static front of the network layer: its two callbacks to the game, the
// game socket's handle and the lobby service. This build has no lobby
// service; the mode and the per-frame update come with the network layer's
// own code.
#include "net/nwLobby.h"
#include "net/nwMsg.h"

#include <cstdint>

class cMemPool;

class nwNetwork {
public:
    // A network error, and an established connection: installed by the game
    // while its loop runs, null otherwise.
    static void (*s_errorNotify)();
    static void (*s_networkConnEst)();

    // The game socket's handle (0: none); it may be stale, callers resolve
    // it with nwSocket::GetSocket.
    static nwSocketHandle GetGameSocket() { return s_hGameSocket; }
    // The lobby service; this build has none.
    static nwLobby* GetLobby() { return nullptr; }
    // The network pool "nwNetwork", made on the first call: every socket,
    // connection table, connection and reliable buffer lives in it.
    static cMemPool* GetMemPool();

    static nwSocketHandle s_hGameSocket;
    // The last platform network error; 0 for none. Cleared by
    // nwSocket::Connect.
    static int32_t s_lastError;
};
