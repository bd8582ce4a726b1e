#include "net/nwConnection.h"

#include "core/cOutStream.h"
#include "net/nwMsg.h"
#include "net/nwSocket.h"

#include <cstring>

nwConnection::nwConnection(nwSocket* pSocket, nwConnectionHandle hConnection, int nBufferSize, nwAddress const& address,
                           void (*pErrorCallback)(nwConnectionHandle, nwConnectionError))
    : m_pSocket(pSocket), m_hConnection(hConnection), m_address(address), m_nBufferSize(nBufferSize),
      m_pErrorCallback(pErrorCallback)
{
}

bool nwConnection::BuildMessage(nwMsg const& msg, cOutStream& stream, uint32_t hSocket, nwAddress const& address,
                                nwConnectionHandle hConnection)
{
    stream.m_bSend = true;
    msg.Write(stream, hSocket, address, hConnection);
    return stream.m_bSend;
}

void nwConnection::Send(nwSendMethod nMethod, nwMsg const& msg, unsigned int nMask, cOutStream* pPrebuilt)
{
    if (m_nState != s_nConnected || nMethod < 0 || nMethod >= nwSendMethod_Count)
        return;
    if (nMask != 0 && (nMask & m_nSendMask) == 0)
        return;
    uint8_t buffer[s_nPacketCapacity] = {};
    cOutStream own(buffer, sizeof buffer);
    cOutStream* pStream = pPrebuilt;
    if (!pStream) {
        if (!BuildMessage(msg, own, m_pSocket ? m_pSocket->GetHandle() : 0, m_address, m_hConnection))
            return;
        pStream = &own;
    }
    // An overflowed serialisation is short of what its Write meant to say:
    // it is refused like a message too large, never sent cut off.
    int const nBytes = (pStream->m_nBitPos + 7) / 8;
    if (pStream->m_bOverflow || nBytes + 2 >= s_nBlockCapacity) {
        SetError(nwConnectionError_MessageTooLarge);
        return;
    }
    if (m_nPendingBytes[nMethod] + nBytes + 2 >= s_nBlockCapacity)
        Flush(nMethod);
    // The header in stream bit order, low bits first: the 6-bit type id,
    // then the 10-bit payload length.
    uint8_t* const pBlock = m_pendingBlocks[nMethod] + m_nPendingBytes[nMethod];
    unsigned const nHeader = (unsigned{msg.GetType().m_nId} & 0x3Fu) | (static_cast<unsigned>(nBytes) & 0x3FFu) << 6;
    pBlock[0] = static_cast<uint8_t>(nHeader);
    pBlock[1] = static_cast<uint8_t>(nHeader >> 8);
    std::memcpy(pBlock + 2, pStream->m_pBuffer, static_cast<size_t>(nBytes));
    m_nPendingBytes[nMethod] += nBytes + 2;
}

void nwConnection::Flush(nwSendMethod nMethod)
{
    // The block would go out in a packet through the socket's transport;
    // there is none in this build.
    m_nPendingBytes[nMethod] = 0;
}

void nwConnection::Close() { m_nState = s_nClosed; }

void nwConnection::SetError(nwConnectionError nError)
{
    if (m_nError != nwConnectionError_None)
        return;
    m_nError = nError;
    for (int i = 0; i < nwSendMethod_Count; ++i)
        Flush(static_cast<nwSendMethod>(i));
    m_nState = s_nClosed;
}
