#pragma once
// The static front of the network layer: the network mode and the one game
// socket, created with the configured port, version and buffer size; the
// per-frame network update; and the platform entry points (network
// interface, security check, web browser, lobby and statistics services)
// that the game's script actions and values call.
//
// This host's platform layer has a packet transport (net/nwUdpTransport.h)
// but no network interface to configure, no lobby and no statistics
// service: the interface entry points give the fixed answers below, the
// interface marks change only through StartInterface, StopInterface and
// CheckSecurity, nothing sets a non-zero last error and nothing calls the
// two callbacks.
#include "core/cTimeValue.h"
#include "net/nwLobby.h"
#include "net/nwMsg.h"
#include "net/nwTransport.h"

class cMemPool;

class nwNetwork {
public:
    enum nwGameMode : int32_t {
        // Networking off: the per-frame update does nothing.
        nwGameMode_None = 0,
        nwGameMode_Internet = 1,
        nwGameMode_LAN = 2,
        // Direct wireless.
        nwGameMode_AdHoc = 3,
    };
    // Asks CreateGameSocket for the configuration's port.
    static constexpr unsigned short s_nConfiguredPort = 0xFFFF;
    // The most connections a game socket takes: one for each player record
    // but one, the host's own. The network pool holds their reliable
    // buffers, and every replication group their history
    // (gcReplicationGroup::s_nNumSlots).
    static constexpr int s_nMaxGameConnections = 7;

    // Destroys the game socket (changing modes always starts without
    // connections) and stores the mode; mode 0 tells the lobby, when there
    // is one, that networking was switched off.
    static void SetGameMode(nwGameMode nMode);
    static nwGameMode GetGameMode() { return s_gameMode; }
    // Destroys the game socket, then makes a new one for nMaxConnections
    // connections on nPort (s_nConfiguredPort: the configured port; 0: any
    // free port) with the configured game version and reliable buffer
    // size. Its handle, also stored as the game socket; 0 on failure.
    static nwSocketHandle CreateGameSocket(int nMaxConnections, unsigned short nPort);
    // The game socket's handle (0: none); it may be stale, callers resolve
    // it with nwSocket::GetSocket.
    static nwSocketHandle GetGameSocket() { return s_hGameSocket; }
    // The configured game version (101 without a configuration).
    static int GetGameVersion();
    // The configured port and reliable buffer size (9876 and 16,384 bytes
    // without a configuration).
    static unsigned short GetConfiguredPort();
    static int GetConfiguredBufferSize();
    // Per frame, with the frame step: unless the mode is 0, the lobby's and
    // the statistics service's updates (when they exist), the headset's,
    // then the game socket's receive and connection updates.
    static void Update(cTimeValue step);
    // The network pool "nwNetwork", made on the first call: every socket,
    // connection table, connection and reliable buffer lives in it.
    static cMemPool* GetMemPool();

    // Platform entry points.
    // The transport type of the game socket.
    static nwTransportType PlatformGetGameTransport() { return nwTransportType_Game; }
    // The lobby service; this host has none (s_pLobby stays null in the
    // program; a test installs a double of its own there).
    static nwLobby* GetLobby() { return s_pLobby; }
    // Whether the network may update this frame: always.
    static bool PlatformUpdate(cTimeValue) { return true; }
    static int GetLastPlatformError() { return 0; }
    static int GetLastPlatformSubError() { return 0; }
    static void Configure() {}
    static void ListInterfaces() {}
    static int GetNumInterfaces() { return 0; }
    static int GetSelectedInterface() { return -1; }
    static bool IsInterfaceValid(int) { return false; }
    static bool IsInterfaceNeedsStart() { return !s_bInterfaceStarted; }
    static bool IsInterfaceStarted() { return s_bInterfaceStarted; }
    static bool IsInterfaceStarting() { return false; }
    // The four texts are empty: each writes a terminator at pBuffer[0]
    // when nSize is 1 or more.
    static void GetInterfaceName(int nInterface, char* pBuffer, int nSize);
    static void GetInterfaceStatus(char* pBuffer, int nSize);
    static void GetLastErrorString(char* pBuffer, int nSize);
    // The online service's user agreement.
    static void GetEULA(char* pBuffer, int nSize);
    static void SetInterface(int) {}
    // Clears the last error; marks the interface started and not secure.
    static void StartInterface();
    // Clears the last error; marks the interface not started and not secure.
    static void StopInterface();
    static bool IsInterfaceCableConnected() { return true; }
    static bool IsCheckingSecurity() { return false; }
    static bool IsInterfaceSecure() { return s_bInterfaceSecure; }
    // Clears the last error; marks the interface secure.
    static void CheckSecurity();
    // Records the address (the last one asked for, cut to
    // s_nWebAddressSize - 1 characters) in s_sWebAddress: this host opens
    // no browser, and no text of a script reaches a shell.
    static void StartWebBrowser(char const* pAddress, cTimeValue);

    // A network error, and an established connection: installed by the game
    // while its loop runs, null otherwise.
    static void (*s_errorNotify)();
    static void (*s_networkConnEst)();
    static nwSocketHandle s_hGameSocket;
    static nwGameMode s_gameMode;
    // The last platform network error, 0 for none.
    static int32_t s_lastError;
    static bool s_bInterfaceStarted;
    static bool s_bInterfaceSecure;
    static nwLobby* s_pLobby;
    static constexpr int s_nWebAddressSize = 2048;
    static char s_sWebAddress[s_nWebAddressSize];
};
