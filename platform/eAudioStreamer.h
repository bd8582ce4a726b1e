#pragma once
// The reader of streamed sounds: a thread that reads a stream file in halves
// of a looping double buffer while a voice plays the other half. The main
// thread hands it one request at a time (eAudio::PlayChannel and
// eAudio::StopChannel) and feeds it once a frame (eAudio::PlatformUpdate).
//
// Stream file "<data dir>\Sounds\<GUID as %08X%08X>.mus": 40 bytes of ADPCM
// parameters (big-endian words), the data size (u32, big-endian), then the
// mono ADPCM frames at 32,000 samples a second.
//
// Sharing without a lock: the main thread touches the record only while
// the thread is not busy (cThread::IsRunning), and the thread runs only
// between Start and the end of its job. The stop request is the one field
// both write at any time (the reader sets it when a one-shot stream's data
// ends), so it is atomic.
#include "core/cThread.h"
#include "platform/eAudioPlatform.h"

#include <atomic>
#include <cstdint>

class cFileHandle;

class eAudioStreamer : public cThread {
public:
    static constexpr int s_nPathSize = 256;
    static constexpr uint32_t s_nBufferSize = 0x24000; // bytes of each of the two buffers
    static constexpr uint32_t s_nHalfSize = 0x12000;   // bytes of one read job
    static constexpr uint32_t s_nHeaderSize = 44;      // ADPCM parameters and data size
    static constexpr unsigned int s_nStackSize = 0x8000;

    // Lowest priority class, a 32 KB stack, parked until the first Start.
    eAudioStreamer();
    // Closes the file when one is still open.
    ~eAudioStreamer() override;

    // One read job (see eAudioStreamer.cpp).
    void Run() override;

    // Asks for a stream (main thread): the next feeder run that finds no
    // file open starts it. An empty path cancels a pending request.
    void RequestStream(char const* pPath, uint32_t nStartOffset, bool bLooping,
                       eAudioPlatform::eAudioPlatformChannel* pRecord, int nRemote);
    // Ends the current stream (main thread). Its voice is then never
    // started: a half read for it is dropped.
    void StopStream()
    {
        m_bVoiceStopped = true;
        m_bStopRequest.store(true);
    }
    // Whether the record plays (or will play) the current stream.
    bool IsCurrentRecord(eAudioPlatform::eAudioPlatformChannel const* pRecord) const { return pRecord == m_pRecord; }
    // Host: waits for the thread, closes the file and forgets every stream,
    // for a start-up run again in the same process.
    void Reset();
    // The feeder, once a frame on the main thread.
    void Feed();

    // The streamer made by eAudioPlatform::Initialize; null before.
    static eAudioStreamer* Get() { return s_pInstance; }

    // Host test face: while set, the feeder runs each read job on its own
    // thread at once instead of starting the reader thread, so that a fuzz
    // target runs many streams a second without waiting for thread switches.
    bool m_bRunJobsInline = false;

    // The request.
    char m_requestedPath[s_nPathSize] = {};
    bool m_bRequestedLooping = false;
    uint32_t m_nRequestedStartOffset = 0;
    eAudioPlatform::eAudioPlatformChannel* m_pRequestedRecord = nullptr;
    // The current stream.
    cFileHandle* m_pFile = nullptr;
    uint32_t m_nDataSize = 0;
    uint32_t m_nReadPosition = 0;
    // Halves read since the stream started.
    int m_nFillCount = 0;
    int m_nReadSize = static_cast<int>(s_nHalfSize);
    bool m_bBufferReady = false;
    bool m_bStartRequest = false;
    std::atomic<bool> m_bStopRequest{false};
    bool m_bLooping = false;
    bool m_bCloseRequest = false;
    uint32_t m_nStartOffset = 0;
    char m_path[s_nPathSize] = {};
    eAudioPlatform::eAudioPlatformChannel* m_pRecord = nullptr;
    // Toggled at each stream start: the first stream uses buffer 0.
    int m_nBufferIndex = 1;
    uint8_t* m_pBuffers[2] = {};
    uint8_t* m_pDestination = nullptr;
    uint8_t* m_pHalves[2] = {};
    int m_nCurrentHalf = 0;
    AXPBADPCM m_adpcm = {};
    int m_nRemote = -1;
    // Main thread only: the stop request came from StopStream, not from the
    // end of a one-shot stream's data.
    bool m_bVoiceStopped = false;

private:
    friend class eAudioPlatform;
    // Sets the halves from the buffer index.
    void SelectBuffer();
    // Starts a read job into the half m_nCurrentHalf.
    void StartHalf();
    // Starts the reader thread on a job (or runs the job, see above).
    void StartJob();

    static eAudioStreamer* s_pInstance;
};
