#pragma once
// One versioned block being read (the layout is in cWriteBlock.h). A reader
// opens a block, compares GetVersion() with the versions it knows, reads the
// fields the stored version holds or calls Skip(), and leaves the scope: the
// destructor consumes the end marker.
//
// A data file is outside input, so the block checks what the format
// promises: the begin marker; an end offset that is a multiple of 4, at least
// the end of the header, and with its end marker inside the enclosing block
// (or the file); and, on closing, that the reader stands at the end offset
// and finds the end marker there. A failed check sets the file's failure
// state (cFile::HasFailed), which the enclosing readers test. A block whose
// header fails reports version 0, reads as zeros and does not move the
// position any further; a block whose content fails moves to its end, so the
// blocks around it stay readable. A read that would cross the block's end
// reads zeros and sets the failure state. The reads of a block do not depend
// on an earlier failure: a sound block after a damaged one reads as stored.
//
// Nesting is bounded: every polymorphic member and every inline object record
// opens a block inside its holder's, and its reader recurses once per level,
// so a block more than s_nMaxDepth levels deep fails as a damaged header does
// (the loader thread's stack holds that many levels, not a file's worth).
//
// Reading costs: the header, the end marker and every value that lies in the
// file's current read buffer are taken through the handle's cursor, inline,
// with the same checks; whatever crosses a buffer's end, or fails a check,
// goes the long way through the file system.
#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "core/cWriteBlock.h"

#include <cstdint>
#include <type_traits>

class cBase;
class cType;
class cMemPool;

class cReadBlock {
public:
    // The most blocks open at once on one file, the outermost counted.
    static constexpr unsigned int s_nMaxDepth = 256;

    // Aligns the position to 4 and reads the header. The newest version the
    // caller knows and the flag (false when only a file's header information
    // is wanted) are not acted on: the caller compares GetVersion() itself.
    cReadBlock(cFile& file, unsigned int nVersion, bool bFlag);
    // Consumes the end marker (see above).
    ~cReadBlock();
    cReadBlock(cReadBlock const&) = delete;
    cReadBlock& operator=(cReadBlock const&) = delete;

    // The stored version; 0 for a block whose header failed.
    unsigned int GetVersion() const { return m_nVersion; }
    cFile& GetFile() const { return *m_pFile; }
    // The absolute position of the end marker.
    unsigned int GetEndOffset() const { return m_nEndOffset; }
    // Moves to the end marker, for a reader that stops early or refuses the
    // version.
    void Skip();

    // One value as stored, big-endian; a bool is true for any non-zero byte.
    void Read(bool& bValue) { ReadValue(bValue); }
    void Read(char& nValue) { ReadValue(nValue); }
    void Read(unsigned char& nValue) { ReadValue(nValue); }
    void Read(short& nValue) { ReadValue(nValue); }
    void Read(unsigned short& nValue) { ReadValue(nValue); }
    void Read(char16_t& nValue) { ReadValue(nValue); }
    void Read(int& nValue) { ReadValue(nValue); }
    void Read(unsigned int& nValue) { ReadValue(nValue); }
    void Read(float& fValue) { ReadValue(fValue); }
    void Read(cGUID& guid)
    {
        ReadValue(guid.m_nFirst);
        ReadValue(guid.m_nSecond);
    }

    // nCount values, each as its single read; when they would cross the
    // block's end, all become zeros and the file fails. Nothing for a count
    // of 0 or less.
    void Read(int nCount, bool* pValues);
    void Read(int nCount, char* pValues);
    void Read(int nCount, unsigned char* pValues);
    void Read(int nCount, short* pValues);
    void Read(int nCount, unsigned short* pValues);
    void Read(int nCount, char16_t* pValues);
    void Read(int nCount, int* pValues);
    void Read(int nCount, float* pValues);

    // Reads a polymorphic member's type id and makes rpObject hold a
    // suitable object created in pPool and owned by pOwner: null for
    // 0xFFFFFFFF and for a class that cannot be created (its block is
    // skipped); the held object when it is exactly of the stored class; else
    // a new one (the held one is deleted), or null with the block skipped
    // when the creation function gives none.
    void CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject);
    // CreateBase, then the object's Read. False when that Read fails, when
    // the creation function gives no object (a full pool: the stored block
    // is skipped) or the file's failure state is set afterwards.
    bool ReadBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject);
    // Steps over a polymorphic member.
    void SkipBase();

    // CreateBase and ReadBase for a member held as class pFieldType: a
    // stored id of a class that is not that class (or derived from it) makes
    // no object: the held one is deleted, the block is skipped, rpObject
    // becomes null and the result is false. A null member
    // and a class that cannot be created give null, as CreateBase does.
    bool CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType);
    bool ReadBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType);
    // The same for a field declared as T*: the member's class is T's.
    template <class T>
    bool CreateBaseAs(cMemPool* pPool, cBase* pOwner, T*& rpObject)
    {
        return Typed(rpObject, [&](cBase*& rpBase) { return CreateBase(pPool, pOwner, rpBase, T::Type()); });
    }
    template <class T>
    bool ReadBaseAs(cMemPool* pPool, cBase* pOwner, T*& rpObject)
    {
        return Typed(rpObject, [&](cBase*& rpBase) { return ReadBase(pPool, pOwner, rpBase, T::Type()); });
    }

    // The read matching cWriteBlock::Write<T>.
    template <class T>
    void Read(T& value);

private:
    // Header: begin marker, end offset, version; then the end marker.
    static constexpr uint32_t s_nHeaderSize = 12;
    static constexpr uint32_t s_nMarkerSize = 4;

    static uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }
    // The value of the bytes stored big-endian at p (the mirror of the
    // writer's encoding): a bool is true for any non-zero byte.
    template <class T>
    static T Decode(uint8_t const* p)
    {
        if constexpr (std::is_same_v<T, bool>)
            return *p != 0;
        else
            return cLoadBigEndian<T>(p);
    }

    // The long ways of the constructor and the destructor: the same checks,
    // through the file system.
    void OpenThroughFileSystem();
    void CloseThroughFileSystem();
    // Takes the checked header read at nStart, the block lying inside nLimit;
    // a header that fails sets the file's failure state.
    void AcceptHeader(uint8_t const* pHeader, uint32_t nStart, uint64_t nLimit);
    // The nSize bytes of content at the position, through the cursor, when
    // the block is sound, they lie inside it and in the current buffer; null
    // otherwise.
    uint8_t const* TakeInPlace(uint64_t nSize);
    // CreateBase; false when the stored class's creation function gave no
    // object (its block is skipped, as for a class that cannot be created).
    // CreateBase; with pFieldType, a stored class that is not of that class
    // (or derived from it) is refused before any object is made.
    bool Create(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType = nullptr);
    // Runs a read on the field through a cBase pointer and stores the
    // result back as a T (the read left null or an object of T's class).
    template <class T, class F>
    static bool Typed(T*& rpObject, F&& read)
    {
        static_assert(std::is_base_of_v<cBase, T>, "a polymorphic member derives from cBase");
        cBase* pBase = rpObject;
        bool const bResult = read(pBase);
        rpObject = static_cast<T*>(pBase);
        return bResult;
    }
    // Reads nSize raw bytes of content, or zeros (see above).
    void ReadBytes(void* pDest, unsigned int nSize);
    // One value or an array of them, decoded from big-endian.
    template <class T>
    void ReadValue(T& value);
    template <class T>
    void ReadArray(int nCount, T* pValues);

    cFile* m_pFile;
    uint32_t m_nEndOffset;
    uint32_t m_nVersion;
    // The enclosing block on the same file, null for a block at the top.
    cReadBlock* m_pOuter;
    // 1 for a block at the top, one more per enclosing block.
    unsigned int m_nDepth;
    // The header passed its checks: the end offset can be trusted.
    bool m_bSound;
};

// ---------------------------------------------------------------------------
// The inline paths

inline cReadBlock::cReadBlock(cFile& file, unsigned int, bool)
    : m_pFile(&file), m_nEndOffset(0), m_nVersion(0), m_pOuter(file.m_pReadBlock),
      m_nDepth(m_pOuter ? m_pOuter->m_nDepth + 1 : 1), m_bSound(false)
{
    file.m_pReadBlock = this;
    cFileHandle* pHandle = file.GetHandle();
    if (pHandle && (!m_pOuter || m_pOuter->m_bSound) && m_nDepth <= s_nMaxDepth) {
        // Buffers start at multiples of 4, so the block's aligned start is
        // aligned inside the buffer too; the padding is passed over with the
        // header.
        uint32_t const nStartIn = Align4(pHandle->m_nPos);
        uint32_t const nHeaderEnd = nStartIn + s_nHeaderSize;
        uint32_t const nStart = pHandle->m_nReadOffset + nStartIn;
        uint64_t const nLimit = m_pOuter ? m_pOuter->m_nEndOffset : pHandle->m_fileInfo.length;
        if (nHeaderEnd <= pHandle->m_nReadEnd && uint64_t{nStart} + s_nHeaderSize <= nLimit) {
            pHandle->m_nPos = nHeaderEnd;
            AcceptHeader(pHandle->m_pReadBuffer + nStartIn, nStart, nLimit);
            return;
        }
    }
    OpenThroughFileSystem();
}

inline cReadBlock::~cReadBlock()
{
    m_pFile->m_pReadBlock = m_pOuter;
    cFileHandle* pHandle = m_pFile->GetHandle();
    if (!m_bSound || !pHandle)
        return;
    // At the end offset (or in the padding before it) inside the current
    // buffer: the end marker is taken there.
    uint32_t const nMarkerIn = Align4(pHandle->m_nPos);
    if (pHandle->m_nReadOffset + nMarkerIn == m_nEndOffset && nMarkerIn + s_nMarkerSize <= pHandle->m_nReadEnd) {
        pHandle->m_nPos = nMarkerIn + s_nMarkerSize;
        if (cLoadBigEndian<uint32_t>(pHandle->m_pReadBuffer + nMarkerIn) != cWriteBlock::s_nEndMarker)
            m_pFile->SetFailed();
        return;
    }
    CloseThroughFileSystem();
}

inline void cReadBlock::AcceptHeader(uint8_t const* pHeader, uint32_t nStart, uint64_t nLimit)
{
    uint32_t const nEndOffset = cLoadBigEndian<uint32_t>(pHeader + 4);
    if (cLoadBigEndian<uint32_t>(pHeader) != cWriteBlock::s_nBeginMarker || nEndOffset % 4 != 0 ||
        nEndOffset < nStart + s_nHeaderSize || uint64_t{nEndOffset} + s_nMarkerSize > nLimit) {
        m_pFile->SetFailed();
        return;
    }
    m_nEndOffset = nEndOffset;
    m_nVersion = cLoadBigEndian<uint32_t>(pHeader + 8);
    m_bSound = true;
}

inline uint8_t const* cReadBlock::TakeInPlace(uint64_t nSize)
{
    // A block whose header failed has the end offset 0, so its reads never
    // pass the bound and take the long way.
    cFileHandle* pHandle = m_pFile->GetHandle();
    if (!pHandle)
        return nullptr;
    uint32_t const nAt = pHandle->m_nPos;
    uint64_t const nEnd = nAt + nSize;
    if (nEnd > pHandle->m_nReadEnd || pHandle->m_nReadOffset + nEnd > m_nEndOffset)
        return nullptr;
    pHandle->m_nPos = static_cast<uint32_t>(nEnd);
    return pHandle->m_pReadBuffer + nAt;
}

template <class T>
inline void cReadBlock::ReadValue(T& value)
{
    if (uint8_t const* p = TakeInPlace(sizeof(T))) {
        value = Decode<T>(p);
        return;
    }
    uint8_t bytes[sizeof(T)];
    ReadBytes(bytes, sizeof bytes);
    value = Decode<T>(bytes);
}

// Reads one block of a record whose reader accepts the versions nFirst to
// nLast: readContent(block, nVersion) reads the fields the stored version
// holds and returns whether they were sound. Another version, or content
// that reports failure, moves to the block's end: false. The block's own
// checks end when it closes, so the file's failures are counted after that.
template <class ReadContent>
bool cReadVersionedBlock(cFile& file, unsigned int nFirst, unsigned int nLast, ReadContent readContent)
{
    uint32_t const nFailures = file.GetFailureCount();
    {
        cReadBlock block(file, nLast, true);
        unsigned int const nVersion = block.GetVersion();
        if (nVersion < nFirst || nVersion > nLast || !readContent(block, nVersion)) {
            block.Skip();
            return false;
        }
    }
    return file.GetFailureCount() == nFailures;
}
