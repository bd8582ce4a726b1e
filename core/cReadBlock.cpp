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

// Steps over one stored block: open it, move to its end, consume its end
// marker.
void SkipBlock(cFile& file)
{
    cReadBlock block(file, 0, true);
    block.Skip();
}

} // namespace

void cReadBlock::OpenThroughFileSystem()
{
    cFile& file = *m_pFile;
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
    if (uint64_t{nStart} + s_nHeaderSize > nLimit) {
        file.SetFailed();
        return;
    }
    if (nStart != nPos)
        file.SetCurrentPos(nStart);
    uint8_t header[s_nHeaderSize];
    cFileSystem::Read(file.GetHandle(), header, s_nHeaderSize);
    AcceptHeader(header, nStart, nLimit);
}

void cReadBlock::CloseThroughFileSystem()
{
    uint32_t nPos = m_pFile->GetCurrentPos();
    if (Align4(nPos) != m_nEndOffset) {
        // The reader stopped short of the content, or ran past it: the data
        // does not match the version it claims. Resume after the block.
        m_pFile->SetFailed();
        m_pFile->SetCurrentPos(m_nEndOffset + s_nMarkerSize);
        return;
    }
    if (nPos != m_nEndOffset)
        m_pFile->SetCurrentPos(m_nEndOffset);
    uint8_t marker[s_nMarkerSize];
    cFileSystem::Read(m_pFile->GetHandle(), marker, s_nMarkerSize);
    if (cLoadBigEndian<uint32_t>(marker) != cWriteBlock::s_nEndMarker)
        m_pFile->SetFailed();
}

void cReadBlock::Skip()
{
    if (!m_bSound)
        return;
    // Inside the current buffer the cursor moves; anywhere else the file
    // system seeks.
    cFileHandle* pHandle = m_pFile->GetHandle();
    if (!pHandle || !pHandle->SeekInPlace(m_nEndOffset))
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
    if (uint8_t const* p = TakeInPlace(nSize)) {
        for (int i = 0; i < nCount; ++i)
            pValues[i] = Decode<T>(p + i * sizeof(T));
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

void cReadBlock::Read(int nCount, bool* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, char* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, unsigned char* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, short* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, unsigned short* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, char16_t* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, int* pValues) { ReadArray(nCount, pValues); }
void cReadBlock::Read(int nCount, float* pValues) { ReadArray(nCount, pValues); }

void cReadBlock::CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject) { Create(pPool, pOwner, rpObject); }

bool cReadBlock::Create(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType)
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
    if (pFieldType && !pType->IsDerivedFrom(pFieldType)) {
        // The stored id names a class the holder cannot use as its field:
        // the object would be called through the wrong class. None is made,
        // so nothing its construction does (taking over its pool, say)
        // happens for a member that is thrown away.
        delete rpObject;
        rpObject = nullptr;
        SkipBlock(*m_pFile);
        return false;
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

bool cReadBlock::CreateBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType)
{
    return Create(pPool, pOwner, rpObject, pFieldType);
}

bool cReadBlock::ReadBase(cMemPool* pPool, cBase* pOwner, cBase*& rpObject, cType const* pFieldType)
{
    uint32_t const nFailures = m_pFile->GetFailureCount();
    if (!CreateBase(pPool, pOwner, rpObject, pFieldType))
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
