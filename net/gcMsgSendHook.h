#pragma once
// Sending a game message. No game socket exists in this build, so a send
// hands the message, its destination, send method and flags to the hook of
// its class, which a transport (or a test) installs; with no hook nothing
// is sent. Send method 0 is unreliable, 2 reliable; the flags are the send
// mask the connections must share with the message.
#include <cstdint>

template <class Msg>
struct gcMsgSendHook {
    enum Destination : int {
        // Every connection of the game socket.
        TO_ALL = 0,
        // A client's connection to the server.
        TO_SERVER = 1,
    };
    using Hook = void (*)(Msg const& message, Destination destination, int nSendMethod, uint32_t nFlags);

    static inline Hook s_pSend = nullptr;

    void SendToAll(int nSendMethod, uint32_t nFlags) const { Send(TO_ALL, nSendMethod, nFlags); }
    void SendToServer(int nSendMethod, uint32_t nFlags) const { Send(TO_SERVER, nSendMethod, nFlags); }

private:
    void Send(Destination destination, int nSendMethod, uint32_t nFlags) const
    {
        if (s_pSend)
            s_pSend(static_cast<Msg const&>(*this), destination, nSendMethod, nFlags);
    }
};
