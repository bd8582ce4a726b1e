#pragma once
// One versioned block being written. Every data file, profile and saved game
// is made of nested blocks; a block is self-delimiting, so a reader that does
// not know its version, or the class of a stored object, can step over it.
//
// Layout, from the first multiple of 4 at or after the position (the bytes
// skipped are padding): begin marker 0xBBBBBBBB, the absolute position of
// the end marker (u32), the version (u32), the content, padding to a multiple
// of 4, end marker 0xBEBEBEBE. All values are big-endian; a bool is one byte.
// A polymorphic member is the u32 type id of the object's class (0xFFFFFFFF
// for none) followed by the object's own block.
//
// On a file that cannot be written (Create failed) a block writes nothing.
#include <cstdint>

class cBase;
class cFile;
struct cGUID;

class cWriteBlock {
public:
    static constexpr uint32_t s_nBeginMarker = 0xBBBBBBBB;
    static constexpr uint32_t s_nEndMarker = 0xBEBEBEBE;
    // The type id stored for a null polymorphic member.
    static constexpr uint32_t s_nNullType = 0xFFFFFFFF;

    // Aligns the position to 4 and writes the header of a block of the given
    // version; the end offset stays 0 until End.
    cWriteBlock(cFile& file, unsigned int nVersion);
    // Ends the block unless End has done so.
    ~cWriteBlock();
    cWriteBlock(cWriteBlock const&) = delete;
    cWriteBlock& operator=(cWriteBlock const&) = delete;

    // Pads to 4, writes the end offset into the header and the end marker;
    // the position is then the end offset + 4. Only the first call acts.
    void End();
    cFile& GetFile() const { return *m_pFile; }

    // One value at the position, big-endian.
    void Write(bool bValue);
    void Write(char nValue);
    void Write(unsigned char nValue);
    void Write(short nValue);
    void Write(unsigned short nValue);
    void Write(char16_t nValue);
    void Write(int nValue);
    void Write(unsigned int nValue);
    void Write(float fValue);
    void Write(cGUID const& guid);

    // nCount values back to back, each as its single write; the count is not
    // stored.
    void Write(int nCount, bool const* pValues);
    void Write(int nCount, char const* pValues);
    void Write(int nCount, unsigned char const* pValues);
    void Write(int nCount, short const* pValues);
    void Write(int nCount, unsigned short const* pValues);
    void Write(int nCount, char16_t const* pValues);
    void Write(int nCount, int const* pValues);
    void Write(int nCount, float const* pValues);

    // A polymorphic member: the object's type id and its own record, or
    // 0xFFFFFFFF for null.
    void WriteBase(cBase const* pObject);

    // A record type of another class family writes itself; each such type
    // defines its own specialisation.
    template <class T>
    void Write(T const& value);

private:
    cFile* m_pFile;
    // The absolute position of this block's end-offset field.
    uint32_t m_nEndOffsetPos;
    bool m_bEnded;
};
