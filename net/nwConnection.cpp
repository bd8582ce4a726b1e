#include "net/nwConnection.h"

#include "core/cOutStream.h"
#include "net/nwMsg.h"

#include <cstring>

nwConnection::nwConnection(nwSocket* pSocket, nwConnectionHandle hConnection, int nBufferSize, nwAddress const&,
                           void (*pErrorCallback)(nwConnectionHandle, nwConnectionError))
    : m_pSocket(pSocket), m_hConnection(hConnection), m_nBufferSize(nBufferSize), m_pErrorCallback(pErrorCallback)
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
        if (!BuildMessage(msg, own, 0, nwAddress{}, m_hConnection))
            return;
        pStream = &own;
    }
    int const nBytes = (pStream->m_nBitPos + 7) / 8;
    if (pStream->m_bOverflow || nBytes + 2 >= s_nBlockCapacity) {
        SetError(nwConnectionError_MessageTooLarge);
        return;
    }
    if (m_nPendingBytes[nMethod] + nBytes + 2 >= s_nBlockCapacity)
        Flush(nMethod);
    // The header: the 6-bit type id above the 10-bit payload length.
    uint8_t* const pBlock = m_pendingBlocks[nMethod] + m_nPendingBytes[nMethod];
    unsigned const nHeader = (unsigned{msg.GetType().m_nId} & 0x3Fu) << 10 | (static_cast<unsigned>(nBytes) & 0x3FFu);
    pBlock[0] = static_cast<uint8_t>(nHeader >> 8);
    pBlock[1] = static_cast<uint8_t>(nHeader);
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
