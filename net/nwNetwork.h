#pragma once
// The static front of the network layer. Only its two callbacks to the game
// are here so far; the mode, the game socket and the per-frame update come
// with the network layer's own code.
class nwNetwork {
public:
    // A network error, and an established connection: installed by the game
    // while its loop runs, null otherwise.
    static void (*s_errorNotify)();
    static void (*s_networkConnEst)();
};
