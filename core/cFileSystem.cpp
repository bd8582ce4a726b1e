/*
 * Turns calls on a path or a handle into double-buffered disc reads or, on a host, into buffered
 * writes. The cFileSystem functions that open, close, seek or copy data take one shared lock and
 * pass the work to a slot; TakeSlot picks that slot, runs Open or Create on it and undoes a
 * partial start with Close. Reading rotates two buffers: Reset loads both, Read drains the current
 * one, and NextBuffer swaps them and reloads the one just left. Each change of buffer ends in
 * UpdateCursor, so that the lock-free cursor sees the same block. Writing collects in the first
 * buffer until StoreWrites hands it to the kit, at the latest in Close.
 */
#include "core/cFileSystem.h"

#include "core/cCommandLine.h"
#include "core/cFile.h"
#include "core/cLock.h"
#include "core/cMemPool.h"
#include "core/cThread.h"
#include "core/cUpdateOS.h"

#include <algorithm>
#include <cstring>

namespace {

// Block reads start at multiples of the buffer size, at priority 2.
constexpr uint32_t kBlockMask = cBufferedFile::s_nBufferSize - 1;
constexpr int32_t kReadPriority = 2;

// The file-buffer pool: flags 0x5 (MEM1, and 0x1, carried only).
constexpr unsigned int kFileMemPoolSize = 0x20400;
constexpr unsigned int kFileMemPoolFlags = 0x5;

// Rounds up to a multiple of 32, the unit of length in which the kit reads the disc: 1 and 32 give
// 32, 33 gives 64.
uint32_t RoundUp32(uint32_t n) { return (n + 31) & ~31u; }

} // namespace

// ---------------------------------------------------------------------------
// cBufferedFile

cBufferedFile::cBufferedFile()
    : m_pBuffers{nullptr, nullptr}, m_bOpen(false), m_nCurrent(0), m_nPos(0), m_nBufferOffsets{0, 0}, m_nReadEnd(0),
      m_pReadBuffer(nullptr), m_nReadOffset(0), m_pWriteFile(nullptr), m_nWritePos(0), m_nWindowStart(0),
      m_nWindowLength(0), m_bWindowAtEnd(false), m_nFailures(0)
{
}

bool cBufferedFile::Open(char const* pPath)
{
    if (!DVDOpen(pPath, &m_fileInfo))
        return false;
    // Set before the buffers are taken: Close returns at once while this is false, so a failed
    // TakeBuffers could not be undone otherwise.
    m_bOpen = true;
    m_nFailures = 0;
    m_nCurrent = 0;
    if (!TakeBuffers(2))
        return false;
    Reset(0, true);
    return true;
}

bool cBufferedFile::TakeBuffers(int nCount)
{
    cMemAllocator* pAllocator = cFileSystemPlatform::GetFileMemPool().GetAllocator();
    for (int i = 0; i < nCount; ++i)
        m_pBuffers[i] = pAllocator->Malloc(s_nBufferSize, 32, nullptr, 0);
    // With one buffer both tests look at the first pointer, with two they cover both. On failure a
    // buffer that was had stays held until Close frees it.
    return m_pBuffers[0] && m_pBuffers[nCount - 1];
}

bool cBufferedFile::Create(char const* pPath)
{
    m_pWriteFile = DVDHostCreate(pPath);
    if (!m_pWriteFile)
        return false;
    m_bOpen = true;
    m_nFailures = 0;
    m_nWritePos = 0;
    m_nWindowStart = 0;
    m_nWindowLength = 0;
    m_bWindowAtEnd = true;
    // The write buffer's bytes past what it holds are zeros (WriteInPlace).
    if (!TakeBuffers(1))
        return false;
    std::memset(m_pBuffers[0], 0, s_nBufferSize);
    return true;
}

void cBufferedFile::StoreWrites()
{
    // An empty window stores nothing; the call then only moves the window to the write position.
    if (m_nWindowLength) {
        DVDHostWrite(m_pWriteFile, m_nWindowStart, m_pBuffers[0], m_nWindowLength);
        // Clearing the stored bytes is enough, because those after them are zeros already.
        std::memset(m_pBuffers[0], 0, m_nWindowLength);
        m_nWindowLength = 0;
    }
    m_nWindowStart = m_nWritePos;
    // Asked after the write, so the size includes the bytes just stored. With 100 bytes stored and
    // the position moved back to 40, the window starts at 40 and is not at the end.
    m_bWindowAtEnd = m_nWindowStart >= DVDHostGetWriteSize(m_pWriteFile);
}

void cBufferedFile::FreeBuffers()
{
    for (void*& pBuffer : m_pBuffers) {
        if (pBuffer) {
            if (cMemPool* pPool = cMemPool::GetPoolFromPtr(pBuffer))
                pPool->GetAllocator()->Free(pBuffer);
            pBuffer = nullptr;
        }
    }
}

void cBufferedFile::Close()
{
    if (!m_bOpen)
        return;
    if (m_pWriteFile) {
        // The buffer is null when Create got the file but no memory; there is nothing to store
        // then.
        if (m_pBuffers[0])
            StoreWrites();
        DVDHostCloseWrite(m_pWriteFile);
        m_pWriteFile = nullptr;
        m_nWritePos = 0;
        m_nWindowStart = m_nWindowLength = 0;
        m_bWindowAtEnd = false;
    } else {
        // DVDClose cancels the read in flight: once it returns the kit no
        // longer writes into a buffer, so they can go back to the pool.
        DVDClose(&m_fileInfo);
    }
    FreeBuffers();
    m_bOpen = false;
    m_nFailures = 0;
    m_nBufferOffsets[0] = m_nBufferOffsets[1] = 0;
    m_nCurrent = 0;
    m_nPos = 0;
    // Must follow the freeing and the clearing of m_bOpen: it sets the cursor's length to 0 and
    // its pointer to null, so that it no longer refers to a returned buffer.
    UpdateCursor();
}

unsigned int cBufferedFile::Read(void* pDest, unsigned int nCount)
{
    uint8_t* pOut = static_cast<uint8_t*>(pDest);
    unsigned int nHave = 0;
    if (m_bOpen && !m_pWriteFile) {
        unsigned int nPos = GetFilePos();
        // In a file of 100 bytes at position 90, a read of 20 gives nHave = 10; the other 10 bytes
        // become zeros and count as one failure.
        nHave = nPos < GetSize() ? std::min(nCount, GetSize() - nPos) : 0;
    }
    // The current buffer is complete whenever it is read: every switch waits
    // for its read first.
    for (unsigned int nLeft = nHave; nLeft > 0;) {
        unsigned int n = std::min(nLeft, s_nBufferSize - m_nPos);
        std::memcpy(pOut, static_cast<uint8_t const*>(m_pBuffers[m_nCurrent]) + m_nPos, n);
        m_nPos += n;
        pOut += n;
        nLeft -= n;
        // Switches as soon as the buffer is used up, so m_nPos stays below the buffer size between
        // calls.
        if (m_nPos == s_nBufferSize)
            NextBuffer();
    }
    if (nHave < nCount) {
        std::memset(pOut, 0, nCount - nHave);
        ++m_nFailures;
    }
    return nHave;
}

unsigned int cBufferedFile::Write(void const* pSource, unsigned int nCount)
{
    if (!m_pWriteFile)
        return 0;
    // Fails when the position lies outside the window or the bytes do not fit. With 28000 bytes
    // held, 8000 more would need 36000 of 32768: the window is stored, restarts at the position,
    // and the second try succeeds.
    uint8_t* pIn = WriteInPlace(0, nCount);
    if (!pIn) {
        StoreWrites();
        pIn = WriteInPlace(0, nCount);
    }
    if (pIn) {
        std::memcpy(pIn, pSource, nCount);
        return nCount;
    }
    // More than the buffer holds: straight to the kit.
    unsigned int nWritten = DVDHostWrite(m_pWriteFile, m_nWritePos, pSource, nCount);
    m_nWritePos += nWritten;
    // The window is empty here, so this only restarts it behind the bytes just written.
    StoreWrites();
    return nWritten;
}

void cBufferedFile::Reset(unsigned int nPos, bool bWait)
{
    if (bWait)
        WaitForFill();
    DVDCancel(&m_fileInfo.cb);
    m_nCurrent = 0;
    // Position 40000 gives block offset 32768 and m_nPos 7232; the second buffer takes the block
    // at 65536.
    m_nBufferOffsets[0] = nPos & ~kBlockMask;
    m_nBufferOffsets[1] = m_nBufferOffsets[0] + s_nBufferSize;
    m_nPos = nPos & kBlockMask;
    // Both buffers share the one command block in m_fileInfo, so the first read must be complete
    // before the second starts. The second is left loading.
    FillBuffer(0);
    WaitForFill();
    FillBuffer(1);
    UpdateCursor();
}

void cBufferedFile::UpdateCursor()
{
    uint32_t const nOffset = m_nBufferOffsets[m_nCurrent];
    // In a file of 40000 bytes the first block gives 32767 and the second 7232.
    m_nReadEnd = m_bOpen && !m_pWriteFile && nOffset < m_fileInfo.length
        ? std::min(m_fileInfo.length - nOffset, s_nBufferSize - 1)
        : 0;
    m_pReadBuffer = static_cast<uint8_t const*>(m_pBuffers[m_nCurrent]);
    m_nReadOffset = nOffset;
}

void cBufferedFile::FillBuffer(int nIndex)
{
    CheckDVDStatus();
    uint32_t nOffset = m_nBufferOffsets[nIndex];
    // The buffer keeps its old bytes here. They are not delivered, because Read stops at the
    // file's size and the cursor's length is 0 for such a block.
    if (nOffset >= m_fileInfo.length)
        return;
    // With 100 bytes left 128 are requested, which fits because a buffer's size is itself a
    // multiple of 32.
    uint32_t nLength = std::min(RoundUp32(m_fileInfo.length - nOffset), s_nBufferSize);
    if (!DVDReadAsyncPrio(&m_fileInfo, m_pBuffers[nIndex], static_cast<int32_t>(nLength), static_cast<int32_t>(nOffset),
                          nullptr, kReadPriority)) {
        // The kit refused the read (it cannot start its worker): the block's
        // bytes are unknown, so they read as zeros and the file fails.
        std::memset(m_pBuffers[nIndex], 0, nLength);
        ++m_nFailures;
    }
}

void cBufferedFile::WaitForFill()
{
    while (DVDGetCommandBlockStatus(&m_fileInfo.cb) != DVD_STATE_END) {
        CheckDVDStatus();
        // Lets other threads run between two polls of the drive.
        cThread::Yield();
    }
}

void cBufferedFile::NextBuffer()
{
    // The buffer about to become current may still be loading, and the command block must be free
    // before FillBuffer uses it again.
    WaitForFill();
    m_nPos = 0;
    int nLeft = m_nCurrent;
    m_nCurrent ^= 1;
    // Must precede FillBuffer, which reads this offset. With blocks 0 and 32768 loaded, the second
    // becomes current and the first buffer gets 65536.
    m_nBufferOffsets[nLeft] = m_nBufferOffsets[m_nCurrent] + s_nBufferSize;
    FillBuffer(nLeft);
    UpdateCursor();
}

void cBufferedFile::SetFilePos(unsigned int nPos)
{
    if (m_pWriteFile) {
        // Only the position moves; the window stays until a write no longer fits it, so seeking
        // back to patch a few bytes need not store anything.
        m_nWritePos = nPos;
        return;
    }
    if (!m_bOpen)
        return;
    if (nPos > GetSize()) {
        nPos = GetSize();
        ++m_nFailures;
    }
    // The subtraction is unsigned, so a position before the buffer wraps to a huge value and fails
    // the test too: 100 - 32768 becomes 4294934628.
    if (nPos - m_nBufferOffsets[m_nCurrent] < s_nBufferSize) {
        m_nPos = nPos - m_nBufferOffsets[m_nCurrent];
    } else if (nPos - m_nBufferOffsets[m_nCurrent ^ 1] < s_nBufferSize) {
        NextBuffer();
        m_nPos = nPos - m_nBufferOffsets[m_nCurrent];
    } else {
        // A seek back out of the current block ends here, since the other buffer holds the block
        // after it; both blocks are then read from the disc again.
        Reset(nPos, true);
    }
}

unsigned int cBufferedFile::GetSize() const
{
    if (!m_pWriteFile)
        return m_fileInfo.length;
    uint32_t const nStored = DVDHostGetWriteSize(m_pWriteFile);
    // Counts bytes still waiting in the window: 100 stored and 20 held from 100 on give 120. An
    // empty window is left out, as after a seek it may start past the end.
    return m_nWindowLength ? std::max(nStored, m_nWindowStart + m_nWindowLength) : nStored;
}

void cBufferedFile::CheckDVDStatus()
{
    // Only the primary thread may show the error: a worker waiting for the
    // disc keeps yielding until the drive recovers and its read completes.
    if (!cThread::InPrimary())
        return;
    cFileSystem::cFileStatus status = cFileSystem::GetFileStatus();
    // WaitForFill comes here on every poll, so the notification repeats for as long as the drive
    // is not ready.
    if (status != cFileSystem::cFileStatus_Ready && cFileSystem::s_errorNotify)
        cFileSystem::s_errorNotify(status);
}

cFileHandle::cFileHandle() = default;

// ---------------------------------------------------------------------------
// cFileSystem

void (*cFileSystem::s_errorNotify)(cFileStatus) = nullptr;
void (*cFileSystem::s_errorDisplay)() = nullptr;
std::atomic<cFileSystem::cFileStatus> cFileSystem::s_driveStatus{cFileSystem::cFileStatus_Ready};

bool cFileSystem::Initialize(char const* pCommandLine)
{
    s_sCommandLine = pCommandLine;
    cFile::s_dataDir.Set("%s", "");
    DVDInit();
    DVDSetAutoFatalMessaging(false);
    return true;
}

void cFileSystem::Uninitialize() {}

bool cFileSystem::Exists(char const* pPath) { return DVDConvertPathToEntrynum(pPath) != -1; }

bool cFileSystem::IsReadOnly(char const* pPath) { return !DVDHostCanWrite(pPath); }

cFileHandle* cFileSystem::Create(char const* pPath)
{
    if (!DVDHostCanWrite(pPath))
        return nullptr;
    cLockRef lock(GetLock(), true);
    return TakeSlot(pPath, &cBufferedFile::Create);
}

cFileHandle* cFileSystem::Open(char const* pPath)
{
    cLockRef lock(GetLock(), true);
    return TakeSlot(pPath, &cBufferedFile::Open);
}

cFileHandle* cFileSystem::TakeSlot(char const* pPath, bool (cBufferedFile::*pStart)(char const*))
{
    // A longer path would be cut and could name another file: refused.
    if (!pPath || cStrLength(pPath) >= cStr::s_nSize)
        return nullptr;
    cFileHandle* pSlots = cFileSystemPlatform::GetOpenFiles();
    // The search and the start that marks the slot as open both run under the caller's lock, so
    // two threads cannot take the same slot.
    cFileHandle* pSlot = std::find_if(pSlots, pSlots + cFileSystemPlatform::s_nNumOpenFiles,
                                      [](cFileHandle const& h) { return !h.IsOpen(); });
    if (pSlot == pSlots + cFileSystemPlatform::s_nNumOpenFiles)
        return nullptr;
    cStr path("%s", pPath);
    std::replace(path.m_sText, path.m_sText + cStrLength(path.Get()), '\\', '/');
    pSlot->m_path = path;
    if (!(pSlot->*pStart)(path.Get())) {
        // Gives back what a partial start took; when the kit refused the file, the slot was never
        // marked open and this does nothing.
        pSlot->Close();
        pSlot->m_path.Set("%s", "");
        return nullptr;
    }
    return pSlot;
}

void cFileSystem::Close(cFileHandle* pHandle)
{
    if (!pHandle)
        return;
    cLockRef lock(GetLock(), true);
    pHandle->Close();
    pHandle->m_path.Set("%s", "");
}

unsigned int cFileSystem::Write(cFileHandle* pHandle, void const* pSource, unsigned int nCount)
{
    if (!pHandle || nCount == 0)
        return 0;
    cLockRef lock(GetLock(), true);
    return pHandle->Write(pSource, nCount);
}

unsigned int cFileSystem::Read(cFileHandle* pHandle, void* pDest, unsigned int nCount)
{
    if (nCount == 0)
        return 0;
    // No handle exists to record the failure; HasFailed reports true for a null handle instead.
    if (!pHandle) {
        std::memset(pDest, 0, nCount);
        return 0;
    }
    cLockRef lock(GetLock(), true);
    return pHandle->Read(pDest, nCount);
}

unsigned int cFileSystem::GetSize(cFileHandle* pHandle) { return pHandle ? pHandle->GetSize() : 0; }

void cFileSystem::SetCurrentPos(cFileHandle* pHandle, unsigned int nPos)
{
    if (!pHandle)
        return;
    cLockRef lock(GetLock(), true);
    pHandle->SetFilePos(nPos);
}

unsigned int cFileSystem::GetCurrentPos(cFileHandle* pHandle)
{
    if (!pHandle)
        return 0;
    cLockRef lock(GetLock(), true);
    return pHandle->GetFilePos();
}

bool cFileSystem::HasFailed(cFileHandle const* pHandle) { return !pHandle || pHandle->HasFailed(); }

cFileSystem::cFileStatus cFileSystem::GetFileStatus()
{
    cFileStatus status;
    switch (DVDGetDriveStatus()) {
    case DVD_STATE_RETRY: status = cFileStatus_Retry; break;
    case DVD_STATE_NO_DISK: status = cFileStatus_NoDisc; break;
    case DVD_STATE_COVER_OPEN: status = cFileStatus_CoverOpen; break;
    case DVD_STATE_WRONG_DISK: status = cFileStatus_WrongDisc; break;
    case DVD_STATE_FATAL_ERROR:
        status = cFileStatus_Fatal;
        cDisableReset();
        break;
    // Returns without storing, so an error seen earlier stands until the drive reports a state
    // other than busy.
    case DVD_STATE_BUSY: return s_driveStatus;
    default: status = cFileStatus_Ready; break;
    }
    s_driveStatus = status;
    return status;
}

cLock& cFileSystem::GetLock()
{
    // Built on the first call, so it exists even for a caller that runs during static
    // initialisation.
    static cLock s_lock;
    return s_lock;
}

// ---------------------------------------------------------------------------
// cFileSystemPlatform

cFileHandle* cFileSystemPlatform::GetOpenFiles()
{
    static cFileHandle s_openFiles[s_nNumOpenFiles];
    return s_openFiles;
}

cDynamicMemPool& cFileSystemPlatform::GetFileMemPool()
{
    // The size is 4 * 0x8000 + 0x400: two buffers for each of the two slots, and 1024 bytes beyond
    // them.
    static cDynamicMemPool s_fileMemPool("Buffered File", kFileMemPoolSize, kFileMemPoolFlags);
    return s_fileMemPool;
}

void cBuildPath(char const* pPath)
{
    if (DVDHostCanWrite(pPath))
        DVDHostMakeFolders(pPath);
}
