#pragma once
// The online lobby service: matchmaking, lobby-made connections and voice
// status. The network layer calls it only when nwNetwork::GetLobby returns
// one; this build has none.
#include "core/cTimeValue.h"
#include "net/nwSocketHandles.h"

class nwLobby {
public:
    virtual ~nwLobby() = default;
    // The virtual operations the network layer calls, in this order.
    // Per frame, with the frame step.
    virtual void Update(cTimeValue step) = 0;
    // Networking was switched off (mode 0).
    virtual void OnNetworkOff() = 0;
    // Makes the connection hConnection through the lobby; whether the
    // request was taken.
    virtual bool Connect(nwConnectionHandle hConnection) = 0;
    // Cancels the lobby connection of hConnection.
    virtual void CancelConnect(nwConnectionHandle hConnection) = 0;
    // Leaves the network game.
    virtual void LeaveGame() = 0;
    // Whether a notification waits.
    virtual bool IsNotificationPending() = 0;
    // Voice status of a talker: its target flag.
    virtual void UpdateVoiceTarget(int nTalker, bool bFlag) = 0;
    // Voice status of a talker: its two availability flags.
    virtual void UpdateVoiceAvailable(int nTalker, bool bFlag0, bool bFlag1) = 0;

    // The name of this console's user.
    virtual char const* GetLocalUserName() const = 0;
};
