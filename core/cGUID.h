#pragma once
// The 64-bit identity of a persistent object in files and across sessions.
// Object files are named after it and the object manager finds objects by it.
#include <cstdint>

class cWriteBlock;
class cReadBlock;
class cOutStream;
class cInStream;

struct cGUID {
    uint32_t m_nFirst = 0;
    uint32_t m_nSecond = 0;

    constexpr cGUID() = default;
    constexpr cGUID(uint32_t nFirst, uint32_t nSecond) : m_nFirst(nFirst), m_nSecond(nSecond) {}

    // A new GUID from two draws of the shared random source. Its words always
    // differ: a GUID with equal words has object key 0 and cannot travel.
    static cGUID Generate();

    // The GUID whose words are both 0 stands for no object.
    constexpr bool IsNull() const { return m_nFirst == 0 && m_nSecond == 0; }

    // The 16-character text form, upper-case hexadecimal, first word first
    // ("0000001A0000002B"); pText holds at least 17 characters.
    void GetText(char* pText) const;

    // Block form: the two words as big-endian u32, 8 bytes, no block of its own.
    void Write(cWriteBlock& block) const;
    void Read(cReadBlock& block);

    // Stream form: each word as 32 bits with the 0/1 shortcut.
    void Write(cOutStream& stream) const;
    void Read(cInStream& stream);

    friend constexpr bool operator==(cGUID const&, cGUID const&) = default;
};

// A GUID typed by the class of the object it names (a map's, a loading
// screen's), so that a GUID of one kind is not passed where another is
// wanted; the forms and the zero default are cGUID's.
template <class T>
struct cGUIDT : cGUID {
    constexpr cGUIDT() = default;
    constexpr cGUIDT(uint32_t nFirst, uint32_t nSecond) : cGUID(nFirst, nSecond) {}
    constexpr explicit cGUIDT(cGUID const& guid) : cGUID(guid) {}
};
