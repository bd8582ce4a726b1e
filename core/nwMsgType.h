#pragma once
// The registry of network message types: which class a received message's
// 6-bit type id names, and how to build it.
//
// The 64 entries are constant data. The game's message types are in them
// from the start with their flag byte and name; a message class adds its
// creation function when it registers. So no static initialiser can find
// the table unprepared or wipe registrations made before it, whatever order
// the layers' initialisers run in. The registry only refers to messages and
// buffers; it includes nothing of the network layer.
#include <cstdint>

class nwMsg;
class nwMsgBuffer;

// Builds an empty message of one class in a message buffer.
using nwMsgNewFunc = nwMsg* (*)(nwMsgBuffer&);

class nwMsgType {
public:
    // Message type ids are 6 bits: 0 to 63.
    static constexpr unsigned int s_nNumTypes = 64;

    // A blank entry: id 0, no name, no creation function.
    constexpr nwMsgType() = default;
    // An entry as the table holds it, without a creation function.
    constexpr nwMsgType(uint8_t nId, uint8_t nFlag, char const* pName) : m_nId(nId), m_nFlag(nFlag), m_pName(pName) {}

    // Registers a message class and returns its entry; the arguments are type
    // id, flag byte, class name and creation function. A free id is filled
    // from them. An id registered already (every game message type is) keeps
    // its flag and name and gains the creation function if it has none yet;
    // the flag and name given must be the entry's (asserted). Id 0 returns the
    // blank entry 0 unchanged, and so does an id of 64 or more, which asserts.
    static nwMsgType const* InitializeType(unsigned char nId, unsigned char nFlag, char const* pName,
                                           nwMsg* (*pNew)(nwMsgBuffer&));

    // Fills this entry from the same arguments.
    void Initialize(unsigned char nId, unsigned char nFlag, char const* pName, nwMsg* (*pNew)(nwMsgBuffer&));

    // The entry that builds a received message of type id nId; null when the
    // id is 64 or more, when no class has it (0 among them) or when its class
    // has no creation function in this build. The receiver then skips the
    // message by its length.
    static nwMsgType const* FindReceivable(unsigned int nId);

    constexpr uint8_t GetId() const { return m_nId; }
    uint8_t GetFlag() const { return m_nFlag; }
    char const* GetName() const { return m_pName; }
    nwMsgNewFunc GetNewFunc() const { return m_pNew; }

    // The registry: s_nNumTypes entries indexed by type id.
    static nwMsgType* s_types;
    // True from the start: the table is ready before any code runs.
    static bool s_bInitialized;

private:
    uint8_t m_nId = 0;
    // A property byte given at registration; nothing in the system reads it.
    uint8_t m_nFlag = 0;
    char const* m_pName = nullptr;
    nwMsgNewFunc m_pNew = nullptr;
};
