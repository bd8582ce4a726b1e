/*
 * Supplies the slower paths of block writing, used when the inline code cannot place bytes in the
 * file's write buffer. Values are encoded into local storage and passed to cFileSystem::Write,
 * with the same encoding as the inline path. Arrays first try the buffer as a whole, then fall
 * back to chunks.
 */
#include "core/cWriteBlock.h"

#include "core/cBase.h"
#include "core/cType.h"

// The inline Put calls this from other translation units, but the body is visible only here, so a
// new value type needs its own instantiation below or linking fails.
template <class T>
void cWriteBlock::PutThroughFileSystem(T value)
{
    uint8_t bytes[sizeof(T)];
    Encode(value, bytes);
    cFileSystem::Write(m_pFile->GetHandle(), bytes, sizeof bytes);
}

// The long way of every value type the inline Put takes.
template void cWriteBlock::PutThroughFileSystem(bool);
template void cWriteBlock::PutThroughFileSystem(char);
template void cWriteBlock::PutThroughFileSystem(unsigned char);
template void cWriteBlock::PutThroughFileSystem(short);
template void cWriteBlock::PutThroughFileSystem(unsigned short);
template void cWriteBlock::PutThroughFileSystem(char16_t);
template void cWriteBlock::PutThroughFileSystem(int);
template void cWriteBlock::PutThroughFileSystem(unsigned int);
template void cWriteBlock::PutThroughFileSystem(float);

template <class T>
void cWriteBlock::PutArray(int nCount, T const* pValues)
{
    if (nCount <= 0)
        return;
    // All at once into the write buffer when it has room.
    if (cFileHandle* pHandle = m_pFile->GetHandle()) {
        // Computed in 64 bits so that a huge count cannot wrap to a small size: 0x40000001 ints
        // would wrap to 4 bytes in 32 bits and pass the test below.
        uint64_t const nSize = uint64_t{sizeof(T)} * static_cast<unsigned int>(nCount);
        if (nSize <= cBufferedFile::s_nBufferSize) {
            if (uint8_t* p = pHandle->WriteInPlace(0, static_cast<uint32_t>(nSize))) {
                for (int i = 0; i < nCount; ++i)
                    Encode(pValues[i], p + i * sizeof(T));
                return;
            }
        }
    }
    // Otherwise in chunks, so that a long one costs few file writes.
    uint8_t chunk[1024];
    // Whole values only, so none is split between writes: 512 shorts or 256 ints. An array of 600
    // ints goes out as 256, 256 and 88.
    constexpr int kPerChunk = sizeof chunk / sizeof(T);
    for (int i = 0; i < nCount; i += kPerChunk) {
        int const n = nCount - i < kPerChunk ? nCount - i : kPerChunk;
        for (int k = 0; k < n; ++k)
            Encode(pValues[i + k], chunk + k * sizeof(T));
        cFileSystem::Write(m_pFile->GetHandle(), chunk, static_cast<unsigned int>(n * sizeof(T)));
    }
}

void cWriteBlock::BeginThroughFileSystem(unsigned int nVersion)
{
    // The bytes skipped are padding: the writer passes over them, and a file
    // being created holds zeros there.
    uint32_t nPos = m_pFile->GetCurrentPos();
    if (Align4(nPos) != nPos)
        m_pFile->SetCurrentPos(Align4(nPos));
    PutThroughFileSystem(s_nBeginMarker);
    // Taken after the begin marker, so it is the position of the field itself. From position 10
    // the block starts at 12, this field is at 16 and the content starts at 24.
    m_nEndOffsetPos = m_pFile->GetCurrentPos();
    PutThroughFileSystem(uint32_t{0});
    PutThroughFileSystem(uint32_t{nVersion});
}

void cWriteBlock::EndThroughFileSystem()
{
    // Worked out before seeking back, while the position still marks the end of the content.
    // Content ending at 29 gives 32, where the end marker then goes.
    uint32_t nEndOffset = Align4(m_pFile->GetCurrentPos());
    m_pFile->SetCurrentPos(m_nEndOffsetPos);
    PutThroughFileSystem(nEndOffset);
    m_pFile->SetCurrentPos(nEndOffset);
    PutThroughFileSystem(s_nEndMarker);
}

void cWriteBlock::Write(int nCount, bool const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, char const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, unsigned char const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, short const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, unsigned short const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, char16_t const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, int const* pValues) { PutArray(nCount, pValues); }
void cWriteBlock::Write(int nCount, float const* pValues) { PutArray(nCount, pValues); }

void cWriteBlock::WriteBase(cBase const* pObject)
{
    if (!pObject) {
        Put(s_nNullType);
        return;
    }
    Put(pObject->GetType()->GetTypeId());
    // The object writes to the same file, so its record follows the id inside this block, which
    // must still be open.
    pObject->Write(*m_pFile);
}
