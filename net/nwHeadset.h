#pragma once
// Voice chat: the headset service's entry points. This host has no voice
// headset, so every function gives the fixed answer noted beside it and the
// voice-limit table keeps its initial records.
#include "net/nwMsg.h"

#include <cstdint>

class nwMsgVoice;

// A talker's voice limit: a target, -1 for none, and a value, 0.
struct nwVoiceLimitStatus {
    int32_t m_nTarget = -1;
    int32_t m_nValue = 0;
};

class nwHeadset {
public:
    static constexpr int s_nNumVoiceLimits = 8;
    static nwVoiceLimitStatus s_voiceLimit[s_nNumVoiceLimits];

    // Nothing.
    static void SendVoiceData(nwMsgVoice const&, nwSocketHandle, nwConnectionHandle) {}
    static void ReceiveVoiceData(int, char const*, int) {}
    // False.
    static bool IsTalkingOrCanTalk(int) { return false; }
    static void SetChannel(int) {}
    // 0.
    static int GetChannel() { return 0; }
    static void SetChannelIndex(int, int) {}
    static bool OnSameChannel(int, int) { return false; }
    static void AllowVoice(bool) {}
    static bool IsVoiceAllowed() { return false; }
    static void SetVoiceAvailableIndex(int, bool) {}
    static bool IsVoiceAvailable(int) { return false; }
    static bool IsHeadsetAvailable() { return false; }
    static void AddLocalTalker() {}
    static void RemoveLocalTalker() {}
    // Per frame, from the network update.
    static void Update() {}
};
