#pragma once
// A peer's transport address: five 32-bit words whose meaning belongs to the
// transport. Two addresses name the same peer when all five words are equal.
#include <cstdint>

struct nwAddress {
    uint32_t m_nWords[5] = {};
    bool operator==(nwAddress const&) const = default;
};
