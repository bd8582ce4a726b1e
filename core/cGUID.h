#pragma once
// The 64-bit identity of a persistent object in files and across sessions.
// Object files are named after it and the object manager finds objects by it.
#include <cstdint>

struct cGUID {
    uint32_t m_nFirst = 0;
    uint32_t m_nSecond = 0;

    constexpr cGUID() = default;
    constexpr cGUID(uint32_t nFirst, uint32_t nSecond) : m_nFirst(nFirst), m_nSecond(nSecond) {}

    // The GUID whose words are both 0 stands for no object.
    constexpr bool IsNull() const { return m_nFirst == 0 && m_nSecond == 0; }

    friend constexpr bool operator==(cGUID const&, cGUID const&) = default;
};
