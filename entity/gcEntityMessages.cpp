// Queued entity messages, delivered at the start of the next frame, and the
// forwarding of network messages about an entity to the machine that
// controls it.
#include "core/cInStream.h"
#include "entity/gcEntity.h"
#include "math/mOCS.h"
#include "net/gcNetGame.h"
#include "net/nwNetwork.h"
#include "net/nwSocket.h"
#include "script/gcEvent.h"

constinit uint8_t gcEntity::s_msgQueueBuffer[2 * s_nMsgQueueSize] = {};
cOutStream gcEntity::s_msgQueueStream1(gcEntity::s_msgQueueBuffer, gcEntity::s_nMsgQueueSize);
cOutStream gcEntity::s_msgQueueStream2(gcEntity::s_msgQueueBuffer + gcEntity::s_nMsgQueueSize,
                                       gcEntity::s_nMsgQueueSize);
constinit cOutStream* gcEntity::s_pMsgQueue = &gcEntity::s_msgQueueStream1;
constinit int32_t gcEntity::s_nMsgQueue = 0;

void gcEntity::Post(bool bHandlersFirst, gcDesiredStateMachine nMachine, gcEnumerationKey const& key,
                    gcEventParams const& params, gcEventStackData const& stackData)
{
    if (!HasTemplate() || !IsLocallyControlled())
        return;
    cOutStream& queue = *s_pMsgQueue;
    int32_t const nStart = queue.m_nBitPos;
    cHandleT<gcEntity>(this).Write(queue);
    queue.Write(bHandlersFirst ? 1u : 0u, 1, false);
    queue.Write(static_cast<int>(nMachine), 32, true);
    gcWriteEnumerationKey(queue, key);
    params.Write(queue);
    for (float const fParam : stackData.m_fParams)
        queue.Write(fParam, true);
    for (gcEnumerationKey const& param : stackData.m_enumParams)
        gcWriteEnumerationKey(queue, param);
    queue.m_nBitPos = (queue.m_nBitPos + 7) & ~7;
    if (queue.m_bOverflow) {
        // The record is dropped whole; the queue takes later ones that fit.
        queue.m_nBitPos = nStart;
        queue.m_bOverflow = false;
        return;
    }
    ++s_nMsgQueue;
}

void gcEntity::ProcessQueuedMessages()
{
    // Messages posted while these are delivered go into the other queue and
    // wait for the next call.
    cOutStream const& full = *s_pMsgQueue;
    int const nRecords = s_nMsgQueue;
    cInStream stream(full.m_pBuffer, (full.m_nBitPos + 7) / 8);
    s_pMsgQueue = s_pMsgQueue == &s_msgQueueStream1 ? &s_msgQueueStream2 : &s_msgQueueStream1;
    s_pMsgQueue->m_nBitPos = 0;
    s_pMsgQueue->m_bOverflow = false;
    s_nMsgQueue = 0;
    for (int i = 0; i < nRecords && !stream.m_bOverflow; ++i) {
        cHandleT<gcEntity> target;
        target.Read(stream);
        unsigned int nHandlersFirst = 0;
        stream.Read(nHandlersFirst, 1, false);
        int nMachine = 0;
        stream.Read(nMachine, 32, true);
        gcEnumerationKey key;
        gcReadEnumerationKey(stream, key);
        mOCS location = mOCS::Identity();
        char16_t text[gcEventParams::s_nTextCapacity];
        gcEventParams params;
        params.m_pLocation = &location;
        params.m_pText = text;
        params.Read(stream);
        if (text[0] == u'\0')
            params.m_pText = nullptr;
        gcEventStackData stackData;
        for (float& fParam : stackData.m_fParams)
            stream.Read(fParam, true);
        for (gcEnumerationKey& param : stackData.m_enumParams)
            gcReadEnumerationKey(stream, param);
        stream.m_nBitPos = (stream.m_nBitPos + 7) & ~7;
        // A record whose entity or message no longer resolves is dropped.
        gcEntity* const pEntity = target.Get();
        gcEnumeration const* const pEnumeration = key.Get();
        if (!pEntity || !pEnumeration || !pEnumeration->IsValid(key.m_subHandle, 0))
            continue;
        pEntity->Send(nHandlersFirst != 0, static_cast<gcDesiredStateMachine>(nMachine), key, params, stackData);
    }
}

void gcEntity::Deliver(nwMsg const& msg, nwConnectionHandle hFrom)
{
    uint32_t const nNetFlags = gcNetGame::s_nFlags;
    if ((nNetFlags & gcNetGame::s_nStartState) || (m_nFlags & FLAG_NET_SIMULATED) ||
        (nNetFlags & gcNetGame::s_nClient)) {
        // Toward the server: the host passes it on to every other peer.
        SendToPeers(msg, hFrom);
        return;
    }
    // The client that controls the entity sits on connection client id - 1.
    nwSocket const* const pSocket = nwSocket::GetSocket(nwNetwork::GetGameSocket());
    if (m_nNetClientId <= 0 || !pSocket)
        return;
    nwConnectionHandle const hOwner = pSocket->GetConnection(m_nNetClientId - 1);
    nwConnection* const pConnection = nwSocket::GetConnection(hOwner);
    if (pConnection && hOwner != hFrom)
        pConnection->Send(nwConnection::nwSendMethod_Reliable, msg, 1, nullptr);
}
