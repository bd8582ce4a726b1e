/*
 * Holds the program-wide network state: the game mode, the handle of the one game socket, the
 * interface flags and the web address. SetGameMode drops the socket of the old mode,
 * CreateGameSocket opens one from the configured values, and Update drives the lobby, statistics,
 * headset and sockets while a mode is set. The interface calls work on this state alone, and the
 * text getters hand back empty texts.
 */
#include "net/nwNetwork.h"

#include "core/cStr.h"
#include "net/nwConfigBase.h"
#include "net/nwHeadset.h"
#include "net/nwSocket.h"
#include "net/nwStatsTracking.h"

void (*nwNetwork::s_errorNotify)() = nullptr;
void (*nwNetwork::s_networkConnEst)() = nullptr;
nwSocketHandle nwNetwork::s_hGameSocket = 0;
nwNetwork::nwGameMode nwNetwork::s_gameMode = nwNetwork::nwGameMode_None;
int32_t nwNetwork::s_lastError = 0;
bool nwNetwork::s_bInterfaceStarted = false;
bool nwNetwork::s_bInterfaceSecure = false;
nwLobby* nwNetwork::s_pLobby = nullptr;
char nwNetwork::s_sWebAddress[nwNetwork::s_nWebAddressSize] = {};

namespace {

// The current network configuration; without one, its defaults hold.
nwConfigBase const* Config() { return nwConfigBase::s_pInstance; }

void DestroyGameSocket()
{
    if (nwSocket* pSocket = nwSocket::GetSocket(nwNetwork::s_hGameSocket))
        pSocket->Destroy();
    // The handle is cleared even when no socket answers to it, so later calls do not look up a
    // destroyed one.
    nwNetwork::s_hGameSocket = 0;
}

void EmptyText(char* pBuffer, int nSize)
{
    // A null buffer or a size of 0 or less is left untouched.
    if (pBuffer && nSize > 0)
        pBuffer[0] = '\0';
}

} // namespace

void nwNetwork::SetGameMode(nwGameMode nMode)
{
    // The socket goes even when the mode stays the same, and no new one is opened here.
    DestroyGameSocket();
    s_gameMode = nMode;
    if (nMode == nwGameMode_None) {
        if (nwLobby* pLobby = GetLobby())
            pLobby->OnNetworkOff();
    }
}

int nwNetwork::GetGameVersion() { return Config() ? Config()->m_nGameVersion : nwConfigBase::s_nDefaultGameVersion; }

unsigned short nwNetwork::GetConfiguredPort() { return Config() ? Config()->m_nPort : nwConfigBase::s_nDefaultPort; }

int nwNetwork::GetConfiguredBufferSize()
{
    return Config() ? Config()->m_nReliableBufferSize : nwConfigBase::s_nDefaultReliableBufferSize;
}

nwSocketHandle nwNetwork::CreateGameSocket(int nMaxConnections, unsigned short nPort)
{
    // The old socket is destroyed first, so that the same port can be asked for again.
    DestroyGameSocket();
    if (nPort == s_nConfiguredPort)
        nPort = GetConfiguredPort();
    s_hGameSocket = nwSocket::Create(PlatformGetGameTransport(), nPort, static_cast<unsigned>(GetGameVersion()),
                                     nMaxConnections, GetConfiguredBufferSize());
    return s_hGameSocket;
}

void nwNetwork::Update(cTimeValue step)
{
    // PlatformUpdate stands first in the test, so it runs in mode None too; a false result ends
    // the frame's work here.
    if (!PlatformUpdate(step) || s_gameMode == nwGameMode_None)
        return;
    if (nwLobby* pLobby = GetLobby())
        pLobby->Update(step);
    if (nwStatsTracking* pStats = nwStatsTracking::Get())
        pStats->Update(step);
    nwHeadset::Update();
    nwSocket::UpdateAll(step);
}

void nwNetwork::GetInterfaceName(int, char* pBuffer, int nSize) { EmptyText(pBuffer, nSize); }

void nwNetwork::GetInterfaceStatus(char* pBuffer, int nSize) { EmptyText(pBuffer, nSize); }

void nwNetwork::GetLastErrorString(char* pBuffer, int nSize) { EmptyText(pBuffer, nSize); }

void nwNetwork::GetEULA(char* pBuffer, int nSize) { EmptyText(pBuffer, nSize); }

void nwNetwork::StartInterface()
{
    s_lastError = 0;
    s_bInterfaceStarted = true;
    // Each start takes the secure flag back, so CheckSecurity has to be called after it.
    s_bInterfaceSecure = false;
}

void nwNetwork::StopInterface()
{
    s_lastError = 0;
    s_bInterfaceStarted = false;
    s_bInterfaceSecure = false;
}

void nwNetwork::CheckSecurity()
{
    s_lastError = 0;
    s_bInterfaceSecure = true;
}

void nwNetwork::StartWebBrowser(char const* pAddress, cTimeValue)
{
    cStrCopy(s_sWebAddress, pAddress, s_nWebAddressSize);
}
