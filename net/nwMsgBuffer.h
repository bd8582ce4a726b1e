#pragma once
// The room a received message is built in: 1,200 bytes on the receiver's
// stack and the bytes used so far. A message class's creation function
// reserves its size here and constructs the message in it; the message
// lives only while it is read, and no destructor runs for it (messages own
// nothing).
#include "core/nwMsgType.h"

#include <cstddef>
#include <cstdint>
#include <new>

class nwMsg;

class nwMsgBuffer {
public:
    static constexpr int s_nSize = 1200;

    // An empty message of class T in the buffer; null when it has no room.
    template <class T>
    T* New()
    {
        static_assert(sizeof(T) <= s_nSize, "a message class fits its buffer");
        int const nStart = static_cast<int>((m_nUsed + alignof(T) - 1) / alignof(T) * alignof(T));
        if (nStart + static_cast<int>(sizeof(T)) > s_nSize)
            return nullptr;
        m_nUsed = nStart + static_cast<int>(sizeof(T));
        return new (m_data + nStart) T();
    }

    alignas(std::max_align_t) unsigned char m_data[s_nSize];
    int m_nUsed = 0;
};

// The creation function of message class T, for its registry entry.
template <class T>
nwMsg* nwMsgNew(nwMsgBuffer& buffer)
{
    return buffer.New<T>();
}

// Message class T's registry entry under T::s_nTypeId with its creation
// function, registered on the first call.
template <class T>
nwMsgType const& nwMsgRegisteredType(char const* pName, uint8_t nFlag = 0)
{
    static nwMsgType const* const s_pType = nwMsgType::InitializeType(T::s_nTypeId, nFlag, pName, &nwMsgNew<T>);
    return *s_pType;
}
