#pragma once
// The 32-bit form of a GUID (first word XOR second word) by which objects
// travel in network messages and snapshots; 0 stands for no object. Distinct
// GUIDs may share a key: the object manager resolves a key to the first
// registered object that has it.
#include "core/cGUID.h"

#include <cstdint>

class cOutStream;
class cInStream;

struct cObjectKey {
    uint32_t m_nKey = 0;

    // The key of no object.
    constexpr cObjectKey() = default;
    // The key of the object identified by guid.
    constexpr explicit cObjectKey(cGUID const& guid) : m_nKey(guid.m_nFirst ^ guid.m_nSecond) {}

    // Stream form: the key as 32 bits with the 0/1 shortcut, so that the key
    // of a missing object costs 2 bits.
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

    friend constexpr bool operator==(cObjectKey const&, cObjectKey const&) = default;
};
