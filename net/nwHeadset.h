#pragma once
// The voice headset service: voice data in and out and the talkers'
// channels and availability. This build has no headset: every operation
// gives the fixed answer noted beside it.
#include "net/nwSocketHandles.h"

#include <cstdint>

class nwMsgVoice;

// One talker's voice limit record; nothing in this build reads or changes
// them.
struct nwVoiceLimitStatus {
    int32_t m_nLimit = -1;
    int32_t m_nStatus = 0;
};

class nwHeadset {
public:
    static constexpr int s_nNumVoiceLimits = 8;
    static nwVoiceLimitStatus s_voiceLimit[s_nNumVoiceLimits];

    // Sends a voice message on (nothing).
    static void SendVoiceData(nwMsgVoice const&, nwSocketHandle, nwConnectionHandle) {}
    // Plays a talker's voice data (nothing).
    static void ReceiveVoiceData(int, char const*, int) {}
    // Whether the talker talks or may (false).
    static bool IsTalkingOrCanTalk(int) { return false; }
    static void SetChannel(int) {}
    // 0.
    static int GetChannel() { return 0; }
    static void SetChannelIndex(int, int) {}
    // Whether two talkers share a channel (false).
    static bool OnSameChannel(int, int) { return false; }
    static void AllowVoice(bool) {}
    // Whether voice is allowed (false).
    static bool IsVoiceAllowed() { return false; }
    static void SetVoiceAvailableIndex(int, bool) {}
    // False.
    static bool IsVoiceAvailable(int) { return false; }
    // False.
    static bool IsHeadsetAvailable() { return false; }
    static void AddLocalTalker() {}
    static void RemoveLocalTalker() {}
    // Per frame (nothing).
    static void Update() {}
};
