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
//
// Writing costs: the header, the end offset, the end marker and every value
// go straight into the file's write buffer through the handle's cursor,
// inline; when the buffer is full, or the end offset to patch has left it,
// they go the long way through the file system.
#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"

#include <cstdint>
#include <type_traits>

class cBase;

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
    void Write(bool bValue) { Put(bValue); }
    void Write(char nValue) { Put(nValue); }
    void Write(unsigned char nValue) { Put(nValue); }
    void Write(short nValue) { Put(nValue); }
    void Write(unsigned short nValue) { Put(nValue); }
    void Write(char16_t nValue) { Put(nValue); }
    void Write(int nValue) { Put(nValue); }
    void Write(unsigned int nValue) { Put(nValue); }
    void Write(float fValue) { Put(fValue); }
    void Write(cGUID const& guid)
    {
        Put(guid.m_nFirst);
        Put(guid.m_nSecond);
    }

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
    // Header: begin marker, end offset, version; then the end marker.
    static constexpr uint32_t s_nHeaderSize = 12;
    static constexpr uint32_t s_nMarkerSize = 4;

    static uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }
    // Stores a value big-endian at pOut (a bool as the byte 0 or 1).
    template <class T>
    static void Encode(T value, uint8_t* pOut)
    {
        if constexpr (std::is_same_v<T, bool>)
            *pOut = value ? 1 : 0;
        else
            cStoreBigEndian(pOut, value);
    }

    // One value: through the cursor, or the long way.
    template <class T>
    void Put(T value);
    template <class T>
    void PutThroughFileSystem(T value);
    // nCount values: through the cursor at once, or the long way in chunks.
    template <class T>
    void PutArray(int nCount, T const* pValues);
    // The long ways of the constructor and of End: the same steps, through
    // the file system.
    void BeginThroughFileSystem(unsigned int nVersion);
    void EndThroughFileSystem();

    cFile* m_pFile;
    // The absolute position of this block's end-offset field.
    uint32_t m_nEndOffsetPos;
    bool m_bEnded;
};

// ---------------------------------------------------------------------------
// The inline paths

inline cWriteBlock::cWriteBlock(cFile& file, unsigned int nVersion)
    : m_pFile(&file), m_nEndOffsetPos(0), m_bEnded(false)
{
    if (cFileHandle* pHandle = file.GetHandle()) {
        // The bytes skipped up to a multiple of 4 are padding: passed over,
        // they keep what the file holds (zeros in a file being created).
        uint32_t const nPos = pHandle->GetFilePos();
        uint32_t const nStart = Align4(nPos);
        if (uint8_t* p = pHandle->WriteInPlace(nStart - nPos, s_nHeaderSize)) {
            cStoreBigEndian(p, s_nBeginMarker);
            cStoreBigEndian(p + 4, uint32_t{0});
            cStoreBigEndian(p + 8, uint32_t{nVersion});
            m_nEndOffsetPos = nStart + 4;
            return;
        }
    }
    BeginThroughFileSystem(nVersion);
}

inline cWriteBlock::~cWriteBlock() { End(); }

inline void cWriteBlock::End()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    if (cFileHandle* pHandle = m_pFile->GetHandle()) {
        uint32_t const nPos = pHandle->GetFilePos();
        uint32_t const nEndOffset = Align4(nPos);
        if (uint8_t* pField = pHandle->WrittenInPlace(m_nEndOffsetPos, 4)) {
            if (uint8_t* p = pHandle->WriteInPlace(nEndOffset - nPos, s_nMarkerSize)) {
                cStoreBigEndian(pField, nEndOffset);
                cStoreBigEndian(p, s_nEndMarker);
                return;
            }
        }
    }
    EndThroughFileSystem();
}

template <class T>
inline void cWriteBlock::Put(T value)
{
    if (cFileHandle* pHandle = m_pFile->GetHandle()) {
        if (uint8_t* p = pHandle->WriteInPlace(0, sizeof(T))) {
            Encode(value, p);
            return;
        }
    }
    PutThroughFileSystem(value);
}
