#include "platform/eAudioStreamer.h"

#include "core/cEndian.h"
#include "core/cFileSystem.h"
#include "platform/eAudio.h"

#include <cstdio>
#include <cstring>

eAudioStreamer* eAudioStreamer::s_pInstance = nullptr;

eAudioStreamer::eAudioStreamer() : cThread(THREAD_PRIORITY_LOW, s_nStackSize, nullptr, 0) {}

eAudioStreamer::~eAudioStreamer()
{
    WaitForFinish();
    if (m_pFile)
        cFileSystem::Close(m_pFile);
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void eAudioStreamer::Reset()
{
    WaitForFinish();
    if (m_pFile)
        cFileSystem::Close(m_pFile);
    m_pFile = nullptr;
    m_requestedPath[0] = '\0';
    m_path[0] = '\0';
    m_pRequestedRecord = nullptr;
    m_pRecord = nullptr;
    m_bStartRequest = false;
    m_bStopRequest.store(false);
    m_bVoiceStopped = false;
    m_bCloseRequest = false;
    m_bBufferReady = false;
    m_nFillCount = 0;
    m_pBuffers[0] = m_pBuffers[1] = nullptr;
    m_pHalves[0] = m_pHalves[1] = nullptr;
    m_pDestination = nullptr;
}

void eAudioStreamer::SelectBuffer()
{
    uint8_t* pBuffer = m_pBuffers[m_nBufferIndex];
    m_pHalves[0] = pBuffer;
    m_pHalves[1] = pBuffer ? pBuffer + s_nHalfSize : nullptr;
}

void eAudioStreamer::RequestStream(char const* pPath, uint32_t nStartOffset, bool bLooping,
                                   eAudioPlatform::eAudioPlatformChannel* pRecord, int nRemote)
{
    std::snprintf(m_requestedPath, sizeof m_requestedPath, "%s", pPath);
    m_nRequestedStartOffset = nStartOffset;
    m_bRequestedLooping = bLooping;
    m_pRequestedRecord = pRecord;
    m_nRemote = nRemote;
    m_bStartRequest = true;
}

// One job on the reader thread: close the file, or read the next half (the
// file opened first when it is not open yet).
void eAudioStreamer::Run()
{
    if (m_bCloseRequest) {
        if (m_pFile)
            cFileSystem::Close(m_pFile);
        m_pFile = nullptr;
        m_bCloseRequest = false;
        return;
    }
    if (!m_pDestination)
        return;
    if (!m_pFile) {
        m_pFile = cFileSystem::Open(m_path);
        if (!m_pFile)
            return;
        uint8_t header[s_nHeaderSize];
        cFileSystem::Read(m_pFile, header, s_nHeaderSize);
        for (int i = 0; i < 20; ++i)
            reinterpret_cast<uint16_t*>(&m_adpcm)[i] = cLoadBigEndian<uint16_t>(header + 2 * i);
        m_nDataSize = cLoadBigEndian<uint32_t>(header + 40);
        // The data ends at the file's end whatever the header says; a file
        // with no data plays like one that cannot be opened.
        unsigned int const nFileSize = cFileSystem::GetSize(m_pFile);
        uint32_t const nStored = nFileSize > s_nHeaderSize ? nFileSize - s_nHeaderSize : 0;
        if (m_nDataSize > nStored)
            m_nDataSize = nStored;
        if (m_nDataSize == 0) {
            cFileSystem::Close(m_pFile);
            m_pFile = nullptr;
            return;
        }
        m_nReadPosition = m_nStartOffset % m_nDataSize;
        cFileSystem::SetCurrentPos(m_pFile, s_nHeaderSize + m_nReadPosition);
    }

    auto const nWanted = static_cast<uint32_t>(m_nReadSize);
    uint32_t const nLeft = m_nDataSize - m_nReadPosition;
    uint32_t n = nWanted < nLeft ? nWanted : nLeft;
    cFileSystem::Read(m_pFile, m_pDestination, n);
    m_nReadPosition += n;
    if (n < nWanted) {
        if (!m_bLooping) {
            // The last half: silence after the data, and the stream ends.
            std::memset(m_pDestination + n, 0, nWanted - n);
            m_bStopRequest.store(true);
        } else {
            // The data starts over in the same half, as often as the half
            // needs when the data is shorter than a half: read once, the
            // repeats copied from what was read.
            cFileSystem::SetCurrentPos(m_pFile, s_nHeaderSize);
            uint32_t const nFirst = nWanted - n < m_nDataSize ? nWanted - n : m_nDataSize;
            cFileSystem::Read(m_pFile, m_pDestination + n, nFirst);
            uint8_t const* pStart = m_pDestination + n;
            for (uint32_t nDone = nFirst; n + nDone < nWanted;) {
                uint32_t const nCopy = nWanted - n - nDone < nDone ? nWanted - n - nDone : nDone;
                std::memcpy(m_pDestination + n + nDone, pStart, nCopy);
                nDone += nCopy;
            }
            m_nReadPosition = (nWanted - n) % m_nDataSize;
            cFileSystem::SetCurrentPos(m_pFile, s_nHeaderSize + m_nReadPosition);
        }
    }
    DCStoreRange(m_pDestination, nWanted);
    m_bBufferReady = true;
    ++m_nFillCount;
}

void eAudioStreamer::StartJob()
{
    if (m_bRunJobsInline)
        Run();
    else
        Start();
}

void eAudioStreamer::StartHalf()
{
    m_pDestination = m_pHalves[m_nCurrentHalf];
    m_nReadSize = static_cast<int>(s_nHalfSize);
    m_bBufferReady = false;
    StartJob();
}

void eAudioStreamer::Feed()
{
    if (IsRunning())
        return;
    if (m_bStopRequest.load()) {
        if (m_pFile) {
            m_bCloseRequest = true;
            StartJob();
        }
        m_bStopRequest.store(false);
        if (m_bVoiceStopped) {
            // A stream stopped before its voice started: its half is
            // dropped, and its record (perhaps another sound's by now) is
            // never started.
            m_bVoiceStopped = false;
            m_bBufferReady = false;
            m_pRecord = nullptr;
        }
        return;
    }
    if (m_bStartRequest) {
        if (m_pFile && m_requestedPath[0] != '\0') {
            // The old file closes first; the request waits for a later frame.
            m_bCloseRequest = true;
            StartJob();
            return;
        }
        if (m_requestedPath[0] == '\0') {
            m_bStartRequest = false;
        } else {
            m_nBufferIndex = 1 - m_nBufferIndex;
            SelectBuffer();
            m_bLooping = m_bRequestedLooping;
            m_pRecord = m_pRequestedRecord;
            m_nStartOffset = m_nRequestedStartOffset;
            std::memcpy(m_path, m_requestedPath, sizeof m_path);
            m_bStartRequest = false;
            m_nFillCount = 0;
            m_nCurrentHalf = 0;
            StartHalf();
            return;
        }
    }
    if (!m_bBufferReady || !m_pRecord || !m_pRecord->m_pVoice)
        return;
    uint8_t* pBuffer = m_pHalves[0];
    if (m_nFillCount == 1) {
        uint32_t const nBuffer = OSCachedToPhysical(pBuffer);
        eAudioPlatform::InitializeVoice(m_pRecord->m_pVoice, &m_adpcm,
                                        static_cast<int>((nBuffer + m_nCurrentHalf * s_nHalfSize) * 2),
                                        static_cast<int>((nBuffer + s_nBufferSize) * 2), static_cast<int>(nBuffer * 2),
                                        true, true, 1.0f, m_nRemote);
        AXSetVoiceState(m_pRecord->m_pVoice, AX_PB_STATE_RUN);
        if (m_pFile) {
            m_nCurrentHalf = 1 - m_nCurrentHalf;
            StartHalf();
        } else {
            m_bBufferReady = false;
        }
        return;
    }
    if (!m_pFile)
        return;
    // The other half is free once the voice plays in the half filled last.
    uint32_t const nPlaying = AXGetVoiceCurrentAddr(m_pRecord->m_pVoice) / 2;
    uint32_t const nHalfStart = OSCachedToPhysical(m_pHalves[m_nCurrentHalf]);
    if (nPlaying >= nHalfStart && nPlaying < nHalfStart + s_nHalfSize) {
        m_nCurrentHalf = 1 - m_nCurrentHalf;
        StartHalf();
    }
}

void eAudio::PlatformUpdate()
{
    if (eAudioStreamer* pStreamer = eAudioStreamer::Get())
        pStreamer->Feed();
}
