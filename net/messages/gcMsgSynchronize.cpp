/*
 * Brings a client's random generator to the sender's position and then keeps both moving together,
 * one draw at a time. Each side acts inside Write and Read, so the moment a message is serialised
 * decides which state or number it carries.
 */
#include "net/messages/gcMsgSynchronize.h"

#include "core/cInStream.h"
#include "core/cOutStream.h"
#include "core/cRand.h"
#include "net/messages/gcMsgReceive.h"

GC_MSG_REGISTER(gcMsgSynchronize, 0)
GC_MSG_REGISTER(gcMsgCheckSynchronization, 0)

void gcMsgSynchronize::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    unsigned int nSeed = 0;
    unsigned int nCounter = 0;
    cGetRandomSeed(&nSeed, &nCounter);
    stream.Write(nSeed, 32, true);
    stream.Write(nCounter, 32, true);
}

void gcMsgSynchronize::Read(cInStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle hConnection)
{
    // Reseeding is the server's to do.
    if (!gcMsgReceive::FromServer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    unsigned int nSeed = 0;
    unsigned int nCounter = 0;
    stream.Read(nSeed, 32, true);
    stream.Read(nCounter, 32, true);
    // The members keep what was read even after an overflow; only a complete pair reaches the
    // generator, which otherwise goes on as it was.
    m_nSeed[0] = nSeed;
    m_nSeed[1] = nCounter;
    if (!stream.m_bOverflow)
        cSetRandomSeed(nSeed, nCounter);
}

void gcMsgCheckSynchronization::Write(cOutStream& stream, nwSocketHandle, nwAddress const&, nwConnectionHandle) const
{
    // Serialising has a side effect: each call moves the sender's generator on by one.
    stream.Write(cRand(), 32, true);
}

void gcMsgCheckSynchronization::Read(cInStream& stream, nwSocketHandle, nwAddress const&,
                                     nwConnectionHandle hConnection)
{
    if (!gcMsgReceive::FromPeer(hConnection)) {
        gcMsgReceive::Skip(stream);
        return;
    }
    unsigned int nDrawn = 0;
    stream.Read(nDrawn, 32, true);
    cRand();
}
