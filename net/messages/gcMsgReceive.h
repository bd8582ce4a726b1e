#pragma once
// What every game message's receiver has in common: the receive gate, the
// checks of who sent the message, skipping a payload, and the registration
// of the message classes (type id, flag byte, name and creation function).
//
// The receive gate is open when no map load runs on the background loader
// and the current map exists and has been loaded. A receiver that finds its
// gate closed, or its sender not the one that may send it, moves the input
// to the end of the payload and does nothing.
//
// Senders: a message that only a server sends acts only on a client, and
// only when it came by the client's connection to its server; a message
// from a client to its server acts only on the host side. No game message
// acts without a connection that resolves: a connectionless message proves
// nothing about its sender.
#include "core/cObjectKey.h"
#include "net/gcReplicationVisitor.h"
#include "net/nwConnection.h"
#include "net/nwMsgBuffer.h"

class cHandle;
class cInStream;
class cOutStream;
class gcEntity;

class gcMsgReceive {
public:
    // The receive gate (see above).
    static bool IsGateOpen();
    // The gate, and no full-screen streamed cinematic in progress.
    static bool IsGateOpenOutsideCinematics();
    // The gate, a running map and no full-screen streamed cinematic in
    // progress: what the entity messages need.
    static bool IsMapRunning();

    // The sender's connection resolves.
    static bool FromPeer(nwConnectionHandle hConnection);
    // This console is a client and the message came by its connection to
    // the server.
    static bool FromServer(nwConnectionHandle hConnection);
    // This console is on the host side and the message came by a
    // connection that resolves.
    static bool FromClient(nwConnectionHandle hConnection);
    // On a client, from its server; on the host side, from a client.
    static bool FromServerOrClient(nwConnectionHandle hConnection);
    // Whether the message's sender may speak for the entity: on the host
    // side only the client that owns it (network client id = its slot +
    // 1); on a client, the server, which has checked it.
    static bool IsOwnedBySender(gcEntity const& entity, nwConnectionHandle hConnection);
    // Whether a peer's word may move or attach the entity: on a client,
    // the server's may; on the host side a client's, unless the entity is
    // a player's that the client does not own: a player's entity moves
    // only through its own console's messages.
    static bool MayBeMovedBySender(gcEntity const& entity, nwConnectionHandle hConnection);

    // One bit, as a flag.
    static bool ReadBit(cInStream& stream);
    // The object's replication groups in an update visit towards, or from,
    // the connection: CRC low bytes, every group when forced (else those
    // changed for the connection's slot). The write's visitor clears the
    // send flag; a group that goes out sets it.
    template <class T>
    static void WriteUpdate(cOutStream& stream, nwConnectionHandle hConnection, bool bForced, T& object)
    {
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_WRITE);
        visitor.SetNetStream(&stream, hConnection, bForced, true);
        object.Replicate(&visitor);
    }
    template <class T>
    static void ReadUpdate(cInStream& stream, nwConnectionHandle hConnection, bool bForced, T& object)
    {
        gcReplicationVisitor visitor(gcReplicationVisitor::MODE_NET_UPDATE_READ);
        visitor.SetNetStream(&stream, hConnection, bForced, true);
        object.Replicate(&visitor);
    }

    // A controller id a peer may name: 0 to 3, or -1 for none (the 5-bit
    // field holds -16 to 15; the other values name no controller).
    static bool IsControllerId(int nId) { return nId >= -1 && nId <= 3; }

    // Moves the input to the end of the payload.
    static void Skip(cInStream& stream);

    // The connection's slot: the low byte of its handle.
    static int Slot(nwConnectionHandle hConnection) { return static_cast<int>(hConnection & 0xFFu); }
    // The connection's send mask loses its low 16 bits (ready and regions)
    // when it resolves.
    static void ClearReadyBits(nwConnectionHandle hConnection);

    // The entity an object key names: the object with that key when it is a
    // gcEntity or derived from it; else null.
    static gcEntity* FindEntity(cObjectKey const& key);
    // Whether the entity has entered a world (it is in the entity ring).
    static bool IsInWorld(gcEntity const& entity);
    // An entity's dynamic bit, then for a dynamic entity its template's
    // handle.
    static void WriteTemplate(cOutStream& stream, gcEntity const& entity);
    // Reads them: the template's handle (none when the bit is clear) and the
    // bit in *pbDynamic.
    static cHandle ReadTemplate(cInStream& stream, bool* pbDynamic);
    // Whether the entity was made from the template the handle names.
    static bool IsOfTemplate(gcEntity const& entity, cHandle const& templateHandle);
    // The owning network client id of an entity a peer makes this console
    // create: 0 (the server) on a client, else the sender's slot + 1.
    static int CreatorClientId(nwConnectionHandle hConnection);
    // The entity with the key, or else a new dynamic instance of the
    // template owned by the sender's side (CreatorClientId). On the host
    // side the new entity is made for the sender's connection, counts
    // against its gcEntity::s_nMaxEntitiesPerPeer and goes with it; past
    // that count nothing is made. Null when nothing was found or made.
    static gcEntity* CreateDynamic(cHandle const& templateHandle, cObjectKey const& key,
                                   nwConnectionHandle hConnection);
};

// Defines Class::Type() (registration on the first call with the class's
// id, flag byte, name and creation function; the registry asserts that
// they match its table) and registers the class from a static initialiser,
// so that every id is known before the first packet arrives.
#define GC_MSG_REGISTER(Class, nFlag)                                                                                  \
    nwMsgType const& Class::Type() { return nwMsgRegisteredType<Class>(#Class, nFlag); }                               \
    namespace {                                                                                                        \
    [[maybe_unused]] nwMsgType const& s_registered##Class = Class::Type();                                             \
    }
