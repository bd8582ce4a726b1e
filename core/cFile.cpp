/*
 * Opens, creates and closes binary files that begin with two big-endian words, a signature and a
 * platform id, and end, when written here, with a trailer word. Open and Create expect no handle
 * to be held, and Close gives it up, so one cFile can serve several files in turn. Failures are
 * counted rather than thrown: a caller compares two readings of the count to learn whether
 * something failed in between. A created file can also list the objects written to it; that list
 * outlives Close and goes at the next Open or Create, or with the cFile.
 */
#include "core/cFile.h"

#include "core/cAssert.h"
#include "core/cEndian.h"
#include "core/cFileSystem.h"
#include "core/cPlatformMalloc.h"

#include <cstring>

namespace {

// The bytes 00 00 00 08 give 8 whatever the host's byte order.
uint32_t ReadWord(cFileHandle* pHandle)
{
    uint8_t b[4];
    cFileSystem::Read(pHandle, b, 4);
    return cLoadBigEndian<uint32_t>(b);
}

void WriteWord(cFileHandle* pHandle, uint32_t n)
{
    uint8_t b[4];
    cStoreBigEndian(b, n);
    cFileSystem::Write(pHandle, b, 4);
}

} // namespace

bool cFile::s_bWritePack = false;
bool cFile::s_bWritePackLocalized = false;
uint32_t cFile::s_nTargetPlatformId = 8;
bool cFile::s_bWriteObjectList = false;
cStr cFile::s_dataDir;

cFile::cFile()
    : m_pHandle(nullptr), m_bOpenForRead(false), m_bPack(false), m_bPackLocalized(false), m_nNumWrittenObjects(0),
      m_ppWrittenObjects(nullptr), m_nMaxWrittenObjects(0), m_nFailures(0), m_pReadBlock(nullptr)
{
}

cFile::~cFile() { ReleaseWrittenObjects(); }

bool cFile::Open(char const* pName)
{
    cAssert(!m_pHandle);
    ReleaseWrittenObjects();
    m_name.Set("%s", pName ? pName : "");
    m_nFailures = 0;
    m_pReadBlock = nullptr;
    m_pHandle = cFileSystem::Open(pName);
    if (!m_pHandle)
        return false;
    uint32_t nSignature = ReadWord(m_pHandle);
    uint32_t nPlatform = ReadWord(m_pHandle);
    // Both signatures are accepted, but only one platform id. A refused file is closed here and
    // the handle nulled, so a later Close returns at once and Open may be called again.
    if ((nSignature != s_nFileSignature && nSignature != s_nPackSignature) || nPlatform != s_nReadPlatformId) {
        cFileSystem::Close(m_pHandle);
        m_pHandle = nullptr;
        return false;
    }
    m_bOpenForRead = true;
    m_bPack = nSignature == s_nPackSignature;
    return true;
}

bool cFile::Create(char const* pName)
{
    cAssert(!m_pHandle);
    cBuildPath(pName);
    m_name.Set("%s", pName ? pName : "");
    m_nFailures = 0;
    m_pReadBlock = nullptr;
    m_pHandle = cFileSystem::Create(pName);
    // Runs before the header is written, and also when creation failed, so m_pHandle may be null
    // here.
    OnCreated();
    ReleaseWrittenObjects();
    if (m_pHandle && s_bWriteObjectList) {
        constexpr int32_t kFirstCapacity = 16;
        m_ppWrittenObjects = static_cast<cBase**>(cPlatformMalloc(kFirstCapacity * sizeof(cBase*), false));
        m_nMaxWrittenObjects = m_ppWrittenObjects ? kFirstCapacity : 0;
    }
    if (m_pHandle) {
        m_bOpenForRead = false;
        // The static switches are copied now, so changing them later does not alter what this open
        // file reports.
        m_bPack = s_bWritePack;
        m_bPackLocalized = s_bWritePackLocalized;
        WriteWord(m_pHandle, s_bWritePack ? s_nPackSignature : s_nFileSignature);
        WriteWord(m_pHandle, s_nTargetPlatformId);
    }
    return m_pHandle != nullptr;
}

void cFile::Close(bool bReadTrailer)
{
    if (!m_pHandle)
        return;
    // The failure state outlives the handle; the trailer is not part of it
    // (readers never look at it, and a file may end without one).
    m_nFailures = GetFailureCount();
    if (!m_bOpenForRead)
        WriteWord(m_pHandle, s_nTrailer);
    else if (bReadTrailer)
        ReadWord(m_pHandle);
    cFileSystem::Close(m_pHandle);
    OnClosed();
    m_pHandle = nullptr;
    m_pReadBlock = nullptr;
}

unsigned int cFile::GetCurrentPos() const { return cFileSystem::GetCurrentPos(m_pHandle); }

void cFile::SetCurrentPos(unsigned int nPos) { cFileSystem::SetCurrentPos(m_pHandle, nPos); }

unsigned int cFile::GetSize() const { return cFileSystem::GetSize(m_pHandle); }

void cFile::OnCreated() {}

void cFile::OnClosed() {}

// With 1 failure noted here and 2 on the handle this gives 3; Close stores the 3 before dropping
// the handle, so the answer stays 3.
uint32_t cFile::GetFailureCount() const { return m_nFailures + (m_pHandle ? m_pHandle->GetFailureCount() : 0); }

void cFile::SetFailed() { ++m_nFailures; }

// True only when the object is newly listed; false for a duplicate, without a list, or when
// growing fails, which leaves the old list intact.
bool cFile::EnterWrittenObject(cBase* pObject)
{
    if (!m_ppWrittenObjects)
        return false;
    for (int32_t i = 0; i < m_nNumWrittenObjects; ++i)
        if (m_ppWrittenObjects[i] == pObject)
            return false;
    if (m_nNumWrittenObjects == m_nMaxWrittenObjects) {
        // The 17th object finds 16 slots full and moves the list to 32.
        int32_t const nCapacity = m_nMaxWrittenObjects * 2;
        cBase** ppGrown = static_cast<cBase**>(cPlatformMalloc(nCapacity * sizeof(cBase*), false));
        if (!ppGrown)
            return false;
        std::memcpy(ppGrown, m_ppWrittenObjects, m_nNumWrittenObjects * sizeof(cBase*));
        cPlatformFree(m_ppWrittenObjects, false);
        m_ppWrittenObjects = ppGrown;
        m_nMaxWrittenObjects = nCapacity;
    }
    m_ppWrittenObjects[m_nNumWrittenObjects++] = pObject;
    return true;
}

// Frees the pointer array only, never the objects it names.
void cFile::ReleaseWrittenObjects()
{
    cPlatformFree(m_ppWrittenObjects, false);
    m_ppWrittenObjects = nullptr;
    m_nNumWrittenObjects = 0;
    m_nMaxWrittenObjects = 0;
}
