#pragma once
// A network message: its registered type (6-bit id, flag byte, name; see
// core/nwMsgType.h) and its stream form. The sender builds one on the stack and hands it to a
// connection; the receiving console's Read decodes the payload and acts on
// it at once.
#include "core/nwMsgType.h"
#include "net/nwConnection.h"

#include <cstdint>

class cInStream;
class cOutStream;

class nwMsg {
public:
    virtual ~nwMsg() = default;
    virtual nwMsgType const& GetType() const = 0;
    // Writes the payload; clearing the stream's send flag cancels the send.
    // hConnection is the connection the message goes to, 0 when it is
    // written once for all.
    virtual void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                       nwConnectionHandle hConnection) const = 0;
    // Reads the payload and acts on it; hConnection is the sender's
    // connection.
    virtual void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address,
                      nwConnectionHandle hConnection) = 0;
};

// The members every message class declares after "public:": its type id
// and type record (defined beside its operations) and the three operations
// of nwMsg.
#define NW_MSG_MEMBERS(nId)                                                                                            \
    static constexpr uint8_t s_nTypeId = nId;                                                                          \
    static nwMsgType const s_type;                                                                                     \
    nwMsgType const& GetType() const override { return s_type; }                                                       \
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address, nwConnectionHandle hConnection)   \
        const override;                                                                                                \
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address, nwConnectionHandle hConnection)     \
        override;

// The members of a message class that registers a creation function, so
// that received messages of its type are read: its type id, its registry
// entry (registered on the first call, see nwMsgRegisteredType) and the
// three operations of nwMsg.
#define NW_MSG_REGISTERED_MEMBERS(nId)                                                                                 \
    static constexpr uint8_t s_nTypeId = nId;                                                                          \
    static nwMsgType const& Type();                                                                                    \
    nwMsgType const& GetType() const override { return Type(); }                                                       \
    void Write(cOutStream& stream, nwSocketHandle hSocket, nwAddress const& address, nwConnectionHandle hConnection)   \
        const override;                                                                                                \
    void Read(cInStream& stream, nwSocketHandle hSocket, nwAddress const& address, nwConnectionHandle hConnection)     \
        override;
