#pragma once
// The packets a transport carries: an outgoing one is built in a bit stream
// over a 1,200-byte area on the stack, an incoming one is read from a
// 1,200-byte area through a bounded input stream.
#include "core/cInStream.h"
#include "core/cOutStream.h"

#include <cstdint>

// The room of every packet, in bytes.
inline constexpr int s_nPacketBytes = 1200;

// The byte area under a packet; a base of its own so that the area exists
// before the stream over it is constructed.
struct nwPacketArea {
    uint8_t m_data[s_nPacketBytes] = {};
};

// An outgoing packet: a stream over its own zeroed 1,200 bytes.
class nwOutPacket : public nwPacketArea, public cOutStream {
public:
    nwOutPacket() : cOutStream(m_data, s_nPacketBytes) {}
    nwOutPacket(nwOutPacket const&) = delete;
    nwOutPacket& operator=(nwOutPacket const&) = delete;

    // The bytes to send: the bit position rounded up to whole bytes.
    int GetByteLength() const { return (m_nBitPos + 7) / 8; }
};

// An incoming packet: a stream over its own 1,200 bytes, bounded by the byte
// length the transport delivered.
class nwInPacket : public nwPacketArea, public cInStream {
public:
    nwInPacket() : cInStream(m_data, 0) {}
    nwInPacket(nwInPacket const&) = delete;
    nwInPacket& operator=(nwInPacket const&) = delete;

    // Bounds the stream to the first nLength bytes (clamped to 0 to 1,200)
    // and clears its overflow; the bit position is kept.
    void SetLength(int nLength);
    int GetLength() const { return m_nLength; }

    // The byte length as the transport delivered it (0 to 1,200).
    int32_t m_nLength = 0;
};
