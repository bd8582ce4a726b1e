#pragma once
// A word of 32 flags. Collision masks, the collision iterators' flag sets and
// the ray-cast action's options are kept in one; callers test and change the
// bits through the word itself.

class cBitmask {
public:
    // Holds the given flags.
    cBitmask(unsigned int nBits) : m_nBits(nBits) {}

    // The flag word itself, for changing bits in place.
    operator unsigned int&() { return m_nBits; }

    // The flags' value.
    operator unsigned int() const { return m_nBits; }

private:
    unsigned int m_nBits;
};
