#include "actions/gcDoNetworkOp.h"

#include "core/cDateTime.h"
#include "core/cRand.h"
#include "net/gcNetGame.h"
#include "net/messages/gcMsgSynchronize.h"
#include "net/nwNetwork.h"
#include "platform/eConfigBase.h"
#include "values/gcValuePattern.h"

C_TYPE_DEFINE(gcDoNetworkOp, gcAction, .m_nTypeId = 424);

namespace {

using A = gcDoNetworkOp;

constexpr gcActionField<A> s_fields[] = {
    gcField<&A::m_nOp>(),
    gcField<&A::m_value>(),
    gcField<&A::m_pAddress>(3),
};

// Shares the random sequence: a standalone console or the server draws a
// new seed and hands it, with its counter, to every peer.
void SynchronizeRandomSequence()
{
    if (!gcNetGame::IsHostSide())
        return;
    cSetRandomSeed(cDateTime::Now(), 0);
    // The message carries the seed and counter at its writing: now.
    gcNetGame::SendToAll(nwConnection::nwSendMethod_Reliable, gcMsgSynchronize(), 1, 0);
    gcNetGame::s_nFlags |= gcNetGame::s_nSeedShared;
}

} // namespace

gcActionForm<gcDoNetworkOp> const gcDoNetworkOp::s_form{3, 2, 3, s_fields};

namespace {
gcActionClass const s_classes[] = {gcActionClassOf<A>("gcDoNetworkOp")};
gcActionClass::gcRegistrar const s_registrar(s_classes);
} // namespace

gcDoNetworkOp::gcDoNetworkOp(cBase* pOwner) : gcActionT(pOwner), m_value(this), m_pAddress(this) {}

float gcDoNetworkOp::Evaluate() const
{
    switch (m_nOp) {
    // Ends the game as stopping it does: the local talker, the lobby's
    // game, the socket and the flags of a running game.
    case Disconnect: gcNetGame::Stop(); break;
    case Configure: nwNetwork::Configure(); break;
    case SetInterface: nwNetwork::SetInterface(gcValueToInt(m_value)); break;
    case ListInterfaces: nwNetwork::ListInterfaces(); break;
    case StartInterface: nwNetwork::StartInterface(); break;
    case StopInterface: nwNetwork::StopInterface(); break;
    case SetMaxConnections: gcNetGame::s_nMaxConnections = gcValueToInt(m_value); break;
    case CheckSecurity: nwNetwork::CheckSecurity(); break;
    case SetOffline: nwNetwork::SetGameMode(nwNetwork::nwGameMode_None); break;
    case SetAdHocMode: nwNetwork::SetGameMode(nwNetwork::nwGameMode_AdHoc); break;
    case SetLanMode: nwNetwork::SetGameMode(nwNetwork::nwGameMode_LAN); break;
    case SetInternetMode: nwNetwork::SetGameMode(nwNetwork::nwGameMode_Internet); break;
    case SynchronizeRandom: SynchronizeRandomSequence(); break;
    case StartWebBrowser: {
        char address[s_nMaxAddress + 1];
        gcNarrowText(m_pAddress, address, sizeof address);
        nwNetwork::StartWebBrowser(address, eConfigBase::s_updateTime);
        break;
    }
    default: break;
    }
    return 0.0f;
}

void gcDoNetworkOp::GetText(char* pBuffer) const
{
    AppendTextF(pBuffer, "Network.%s( ", "???");
    switch (m_nOp) {
    case SetInterface:
    case SetMaxConnections:
        gcAppendValueText(pBuffer, m_value);
        AppendText(pBuffer, " )");
        break;
    case StartWebBrowser:
        gcAppendStringName(pBuffer, m_pAddress, "<none>");
        AppendText(pBuffer, " )");
        break;
    default: AppendText(pBuffer, ")"); break;
    }
}
