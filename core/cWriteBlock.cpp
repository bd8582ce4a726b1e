#include "core/cWriteBlock.h"

#include "core/cBase.h"
#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "core/cType.h"

#include <type_traits>

namespace {

uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }

// Stores a value big-endian at pOut (a bool as the byte 0 or 1); returns the
// bytes stored.
template <class T>
unsigned int Encode(T value, uint8_t* pOut)
{
    if constexpr (std::is_same_v<T, bool>)
        *pOut = value ? 1 : 0;
    else
        cStoreBigEndian(pOut, value);
    return sizeof(T);
}

template <class T>
void Put(cFile& file, T value)
{
    uint8_t bytes[sizeof(uint32_t)];
    cFileSystem::Write(file.GetHandle(), bytes, Encode(value, bytes));
}

// Encodes an array in chunks, so that a long one costs few file writes.
template <class T>
void PutArray(cFile& file, int nCount, T const* pValues)
{
    uint8_t chunk[1024];
    for (int i = 0; i < nCount;) {
        unsigned int n = 0;
        for (; i < nCount && n + sizeof(uint32_t) <= sizeof chunk; ++i)
            n += Encode(pValues[i], chunk + n);
        cFileSystem::Write(file.GetHandle(), chunk, n);
    }
}

} // namespace

cWriteBlock::cWriteBlock(cFile& file, unsigned int nVersion) : m_pFile(&file), m_nEndOffsetPos(0), m_bEnded(false)
{
    // The bytes skipped are padding: the writer passes over them, and a file
    // being created holds zeros there.
    uint32_t nPos = file.GetCurrentPos();
    if (Align4(nPos) != nPos)
        file.SetCurrentPos(Align4(nPos));
    Put(file, s_nBeginMarker);
    m_nEndOffsetPos = file.GetCurrentPos();
    Put(file, uint32_t{0});
    Put(file, uint32_t{nVersion});
}

cWriteBlock::~cWriteBlock() { End(); }

void cWriteBlock::End()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    uint32_t nEndOffset = Align4(m_pFile->GetCurrentPos());
    m_pFile->SetCurrentPos(m_nEndOffsetPos);
    Put(*m_pFile, nEndOffset);
    m_pFile->SetCurrentPos(nEndOffset);
    Put(*m_pFile, s_nEndMarker);
}

void cWriteBlock::Write(bool bValue) { Put(*m_pFile, bValue); }
void cWriteBlock::Write(char nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(unsigned char nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(short nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(unsigned short nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(char16_t nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(int nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(unsigned int nValue) { Put(*m_pFile, nValue); }
void cWriteBlock::Write(float fValue) { Put(*m_pFile, fValue); }

void cWriteBlock::Write(cGUID const& guid)
{
    Put(*m_pFile, guid.m_nFirst);
    Put(*m_pFile, guid.m_nSecond);
}

void cWriteBlock::Write(int nCount, bool const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, char const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, unsigned char const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, short const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, unsigned short const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, char16_t const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, int const* pValues) { PutArray(*m_pFile, nCount, pValues); }
void cWriteBlock::Write(int nCount, float const* pValues) { PutArray(*m_pFile, nCount, pValues); }

void cWriteBlock::WriteBase(cBase const* pObject)
{
    if (!pObject) {
        Put(*m_pFile, s_nNullType);
        return;
    }
    Put(*m_pFile, pObject->GetType()->GetTypeId());
    pObject->Write(*m_pFile);
}
