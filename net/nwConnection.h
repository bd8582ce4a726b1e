#pragma once
// A connection of the game socket to one peer. Only its error codes and
// its handle are declared yet: the game globals give each code an
// enumeration entry that scripts compare with.
#include <cstdint>

// A connection's 32-bit handle: its low 8 bits are the connection's slot in
// the socket's connection table; a handle kept after its connection is gone
// resolves to nothing. 0 names none.
using nwConnectionHandle = uint32_t;

class nwConnection {
public:
    // The first error a connection met; 0 while there is none. The game
    // globals' "ConnectionErrors" enumeration has one entry per value.
    enum nwConnectionError : int32_t {
        nwConnectionError_None = 0,
        // The peer's connect check word is wrong (game version or handshake).
        nwConnectionError_BadCheckWord = 1,
        // The peer's connection password differs from the socket's.
        nwConnectionError_BadPassword = 2,
        // The two reliable buffers could not be allocated.
        nwConnectionError_NoBufferMemory = 3,
        // The connection table is full, or no connection object was allocated.
        nwConnectionError_NoConnection = 4,
        // The socket's accept callback refused the peer.
        nwConnectionError_Refused = 5,
        // The peer disconnected, or the transport failed to send.
        nwConnectionError_Disconnected = 6,
        // Nothing was received from the peer for too long.
        nwConnectionError_Timeout = 7,
        // A message was too large for a block.
        nwConnectionError_MessageTooLarge = 8,
        // The reliable resend buffer had no room for a block.
        nwConnectionError_ResendBufferFull = 9,
        nwConnectionError_Reserved = 10,
        nwConnectionError_Count = 11,
    };
};
