#pragma once
// The 32-bit handles by which the network layer's users name sockets and
// connections, so that a stale handle never reaches a destroyed object.
// 0 names none.
#include <cstdint>

// A socket's handle: a tag in bits 16 to 31, the socket's index in the
// socket table in bits 0 to 7.
using nwSocketHandle = uint32_t;

// A connection's handle: a tag in bits 16 to 31, its socket's index in bits
// 8 to 15 and the connection's slot in the socket's table in bits 0 to 7.
using nwConnectionHandle = uint32_t;
