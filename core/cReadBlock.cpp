#include "core/cReadBlock.h"

#include "core/cBase.h"
#include "core/cEndian.h"
#include "core/cFile.h"
#include "core/cFileSystem.h"
#include "core/cGUID.h"
#include "core/cType.h"
#include "core/cWriteBlock.h"

#include <cstring>
#include <type_traits>

namespace {

uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }

// Header: begin marker, end offset, version.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kMarkerSize = 4;

uint32_t Word(uint8_t const* p) { return cLoadBigEndian<uint32_t>(p); }

// The value of the bytes stored big-endian at p (the mirror of the writer's
// encoding): a bool is true for any non-zero byte.
template <class T>
T Decode(uint8_t const* p)
{
    if constexpr (std::is_same_v<T, bool>)
        return *p != 0;
    else
        return cLoadBigEndian<T>(p);
}

// Steps over one stored block: open it, move to its end, consume its end
// marker.
void SkipBlock(cFile& file)
{
    cReadBlock block(file, 0, true);
    block.Skip();
}

} // namespace

cReadBlock::cReadBlock(cFile& file, unsigned int, bool)
    : m_pFile(&file), m_nEndOffset(0), m_nVersion(0), m_pOuter(file.m_pReadBlock),
      m_nDepth(m_pOuter ? m_pOuter->m_nDepth + 1 : 1), m_bSound(false)
{
    file.m_pReadBlock = this;
    // Inside a block whose own header failed nothing can be trusted; a block
    // nested too deeply is refused before its reader could recurse further.
    if (!file.GetHandle() || (m_pOuter && !m_pOuter->m_bSound) || m_nDepth > s_nMaxDepth) {
        file.SetFailed();
        return;
    }
    uint32_t nPos = file.GetCurrentPos();
    uint32_t nStart = Align4(nPos);
    // The block, with its end marker, must lie inside the enclosing block's
    // content, or inside the file at the top.
    uint64_t nLimit = m_pOuter ? m_pOuter->m_nEndOffset : file.GetSize();
    if (uint64_t{nStart} + kHeaderSize > nLimit) {
        file.SetFailed();
        return;
    }
    if (nStart != nPos)
        file.SetCurrentPos(nStart);
    uint8_t header[kHeaderSize];
    cFileSystem::Read(file.GetHandle(), header, kHeaderSize);
    uint32_t nEndOffset = Word(header + 4);
    if (Word(header) != cWriteBlock::s_nBeginMarker || nEndOffset % 4 != 0 || nEndOffset < nStart + kHeaderSize ||
        uint64_t{nEndOffset} + kMarkerSize > nLimit) {
        file.SetFailed();
        return;
    }
    m_nEndOffset = nEndOffset;
    m_nVersion = Word(header + 8);
    m_bSound = true;
}

cReadBlock::~cReadBlock()
{
    m_pFile->m_pReadBlock = m_pOuter;
    if (!m_bSound || !m_pFile->GetHandle())
        return;
    uint32_t nPos = m_pFile->GetCurrentPos();
    if (Align4(nPos) != m_nEndOffset) {
        // The reader stopped short of the content, or ran past it: the data
        // does not match the version it claims. Resume after the block.
        m_pFile->SetFailed();
        m_pFile->SetCurrentPos(m_nEndOffset + kMarkerSize);
        return;
    }
    if (nPos != m_nEndOffset)
        m_pFile->SetCurrentPos(m_nEndOffset);
    uint8_t marker[kMarkerSize];
    cFileSystem::Read(m_pFile->GetHandle(), marker, kMarkerSize);
    if (Word(marker) != cWriteBlock::s_nEndMarker)
        m_pFile->SetFailed();
}

void cReadBlock::Skip()
{
    if (m_bSound)
        m_pFile->SetCurrentPos(m_nEndOffset);
}

void cReadBlock::ReadBytes(void* pDest, unsigned int nSize)
{
    if (!m_bSound) {
        std::memset(pDest, 0, nSize);
        return;
    }
    if (uint64_t{m_pFile->GetCurrentPos()} + nSize > m_nEndOffset) {
        std::memset(pDest, 0, nSize);
        m_pFile->SetFailed();
        return;
    }
    cFileSystem::Read(m_pFile->GetHandle(), pDest, nSize);
}

template <class T>
void cReadBlock::ReadValue(T& value)
{
    uint8_t bytes[sizeof(T)];
    ReadBytes(bytes, sizeof bytes);
    value = Decode<T>(bytes);
}

template <class T>
void cReadBlock::ReadArray(int nCount, T* pValues)
{
    if (nCount <= 0)
        return;
    // Checked as a whole, so that a huge stored count fails at once.
    uint64_t nSize = uint64_t{sizeof(T)} * static_cast<unsigned int>(nCount);
    if (!m_bSound || m_pFile->GetCurrentPos() + nSize > m_nEndOffset) {
        std::memset(pValues, 0, nSize);
        if (m_bSound)
            m_pFile->SetFailed();
        return;
    }
    uint8_t chunk[1024];
    constexpr int kPerChunk = sizeof chunk / sizeof(T);
    for (int i = 0; i < nCount; i += kPerChunk) {
        int n = nCount - i < kPerChunk ? nCount - i : kPerChunk;
        cFileSystem::Read(m_pFile->GetHandle(), chunk, static_cast<unsigned int>(n * sizeof(T)));
        for (int k = 0; k < n; ++k)
            pValues[i + k] = Decode<T>(chunk + k * sizeof(T));
    }
}

void cReadBlock::Read(bool& bValue) { ReadValue(bValue); }
void cReadBlock::Read(char& nValue) { ReadValue(nValue); }
void cReadBlock::Read(unsigned char& nValue) { ReadValue(nValue); }
void cReadBlock::Read(short& nValue) { ReadValue(nValue); }
void cReadBlock::Read(unsigned short& nValue) { ReadValue(nValue); }
void cReadBlock::Read(char16_t& nValue) { ReadValue(nValue); }
void cReadBlock::Read(int& nValue) { ReadValue(nValue); }
void cReadBlock::Read(unsigned int& nValue) { ReadValue(nValue); }
void cReadBlock::Read(float& fValue) { ReadValue(fValue); }

void cReadBlock::Read(cGUID& guid)
{
    ReadValue(guid.m_nFirst);
    ReadValue(guid.m_nSecond);
}

void cReadBlock::Read(int nCount, bool* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, char* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, unsigned char* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, short* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, unsigned short* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, char16_t* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, int* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, float* pValues) { ReadArray(nCount, pValues); }

void cReadBlock::CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject) { Create(pPool, pOwner, rpObject); }

bool cReadBlock::Create(cMemPool* pPool, cBase* pOwner, cBase*& rpObject)
{
    unsigned int nTypeId;
    Read(nTypeId);
    if (nTypeId == cWriteBlock::s_nNullType) {
        delete rpObject;
        rpObject = nullptr;
        return true;
    }
    // The id is tested against the table before it is indexed.
    cType const* pType = cType::s_types && nTypeId < cType::s_nNumTypes ? &cType::s_types[nTypeId] : nullptr;
    if (!pType || !pType->GetNewFunc()) {
        SkipBlock(*m_pFile);
        delete rpObject;
        rpObject = nullptr;
        return true;
    }
    if (rpObject && rpObject->IsExactlyA(pType))
        return true;
    delete rpObject;
    rpObject = pType->GetNewFunc()(pPool, pOwner);
    if (rpObject)
        return true;
    // No object to read the block: step over it, so that the holder's next
    // field is read where it is stored.
    SkipBlock(*m_pFile);
    return false;
}

bool cReadBlock::ReadBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject)
{
    uint32_t const nFailures = m_pFile->GetFailureCount();
    if (!Create(pPool, pOwner, rpObject))
        return false;
    bool bRead = !rpObject || rpObject->Read(*m_pFile, pPool);
    return bRead && m_pFile->GetFailureCount() == nFailures;
}

void cReadBlock::SkipBase()
{
    unsigned int nTypeId;
    Read(nTypeId);
    if (nTypeId != cWriteBlock::s_nNullType)
        SkipBlock(*m_pFile);
}
