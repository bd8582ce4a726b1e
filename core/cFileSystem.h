#pragma once
// The disc file system: a static service over the kit's DVD layer. A disc
// file is opened into one of two handle slots; each is a double-buffered
// reader that keeps the next 32 KiB block of the file loading while the
// current one is consumed. The drive's state becomes a small status that the
// game watches through a callback, made only on the primary thread.
//
// Reads never run past the end of a file: a read returns the bytes there
// are, fills the rest of the destination with zeros and sets the handle's
// failure state, which stays set until the handle is closed. A seek past the
// end stops at the end and sets it too.
//
// Writing: where the kit has a writable root (tests and tools), Create gives
// a handle that Write, SetCurrentPos and GetCurrentPos act on; the bytes
// collect in a buffer of the handle and go to the kit in pieces of up to
// 32 KiB, and the file reaches the host when it is closed. On the disc itself
// Create fails and Write writes nothing.
//
// The cursor (its fields, SeekInPlace, WriteInPlace, WrittenInPlace) is the
// block reader's and writer's way in: bytes inside the current read buffer,
// or inside the write buffer, are taken or stored there without the
// file-system lock. What a cursor touches (the handle's position, its current
// buffer and its write buffer) belongs to the one thread that reads or
// writes the file; the drive only ever fills the other buffer, and a buffer
// becomes current only after its read has completed (the command block's
// state orders the two). Whatever reaches shared state (the slot table, the
// buffer pool, the drive, the kit's write record) goes through the file
// system under the lock: open, create and close, the read that crosses into
// the next buffer, a seek outside the current buffer and the storing of the
// write buffer.
#include "core/cStr.h"
#include "sdk/dvd.h"

#include <atomic>
#include <cstdint>

class cDynamicMemPool;
class cLock;

// A double-buffered reader of one disc file, or (host only) a file being
// written under the kit's writable root.
class cBufferedFile {
public:
    // Bytes per buffer and per block of the file.
    static constexpr unsigned int s_nBufferSize = 0x8000;

    cBufferedFile();

    // Opens a disc file, takes two buffers from the file-buffer pool and
    // reads the first block (the second is then loading). False when the
    // file cannot be opened or a buffer cannot be had; the caller then calls
    // Close, which gives back what was taken.
    bool Open(char const* pPath);
    // Host only: creates a file under the writable root and takes its write
    // buffer (the first buffer) from the file-buffer pool. False when the kit
    // refuses the file or the pool has no room; the caller then calls Close.
    bool Create(char const* pPath);
    // Cancels the read in flight, closes the file and gives the buffers back.
    void Close();
    // Copies nCount bytes from the position on and returns how many the file
    // had; the rest of the destination becomes zeros and sets the failure
    // state.
    unsigned int Read(void* pDest, unsigned int nCount);
    // Host only: writes nCount bytes at the position of a file being written
    // and returns how many were written (0 for a disc file).
    unsigned int Write(void const* pSource, unsigned int nCount);
    // Waits for a read in flight when bWait, cancels it, and refills both
    // buffers around the position (bytes from the file's start).
    void Reset(unsigned int nPos, bool bWait);
    // Starts the read of buffer nIndex's block (0 or 1), unless the block
    // starts at or past the end of the file.
    void FillBuffer(int nIndex);
    // Waits until the read in flight has completed, checking the drive.
    void WaitForFill();
    // Makes the other buffer current and starts loading the block after it.
    void NextBuffer();
    // Moves to a position in bytes; cheap inside the current and the next
    // block. A position past the end stops at the end and sets the failure
    // state.
    void SetFilePos(unsigned int nPos);
    // The position in bytes from the file's start.
    unsigned int GetFilePos() const { return m_pWriteFile ? m_nWritePos : m_nBufferOffsets[m_nCurrent] + m_nPos; }
    // The file's size in bytes.
    unsigned int GetSize() const;
    // On the primary thread only: reports a drive that is not ready to the
    // file system's error notification.
    static void CheckDVDStatus();

    // The cursor (see above): none of it takes the lock; the block reader
    // also reads its fields directly.
    //
    // Moves to a position inside the current read buffer; false, changing
    // nothing, for any other position.
    bool SeekInPlace(uint32_t nPos)
    {
        uint32_t const nInBuffer = nPos - m_nReadOffset;
        if (nInBuffer > m_nReadEnd)
            return false;
        m_nPos = nInBuffer;
        return true;
    }
    // Of a file being written: room for nCount bytes after skipping nSkip
    // from the position, when the write buffer can take them there (the
    // skipped bytes keep what the file holds); the position moves past them.
    // Null, changing nothing, otherwise.
    uint8_t* WriteInPlace(uint32_t nSkip, uint32_t nCount)
    {
        uint32_t const nAt = m_nWritePos - m_nWindowStart;
        // A write may start past what the buffer holds only where the file
        // ends: the buffer's bytes there are zeros, as the file's gap would
        // be.
        uint32_t const nReach = m_bWindowAtEnd ? s_nBufferSize : m_nWindowLength;
        if (!m_pWriteFile || nAt > nReach || nSkip > nReach - nAt || nCount > s_nBufferSize - (nAt + nSkip))
            return nullptr;
        uint32_t const nEnd = nAt + nSkip + nCount;
        if (nEnd > m_nWindowLength)
            m_nWindowLength = nEnd;
        m_nWritePos += nSkip + nCount;
        return static_cast<uint8_t*>(m_pBuffers[0]) + nAt + nSkip;
    }
    // Of a file being written: the nCount bytes written at nPos when the
    // write buffer still holds them, to be changed in place; null otherwise.
    uint8_t* WrittenInPlace(uint32_t nPos, uint32_t nCount)
    {
        uint32_t const nAt = nPos - m_nWindowStart;
        if (!m_pWriteFile || nAt > m_nWindowLength || nCount > m_nWindowLength - nAt)
            return nullptr;
        return static_cast<uint8_t*>(m_pBuffers[0]) + nAt;
    }

    bool IsOpen() const { return m_bOpen; }
    bool HasFailed() const { return m_nFailures != 0; }
    void SetFailed() { ++m_nFailures; }
    // Failures recorded since the last Open, Create or Close.
    uint32_t GetFailureCount() const { return m_nFailures; }

private:
    // The block reader takes its header, markers and values straight from
    // the cursor's fields, with its own bounds folded into one test.
    friend class cReadBlock;

    // Gives back the buffers that are held.
    void FreeBuffers();
    // Takes the first nCount buffers (a disc file two, a file being written
    // one) from the file-buffer pool; false when it has not room for them.
    bool TakeBuffers(int nCount);
    // Sets the cursor to the current buffer: how far it may read there (up to
    // the file's end, and short of the buffer's own end, so that the read
    // that reaches it switches buffers under the lock), its bytes and its
    // offset.
    void UpdateCursor();
    // Stores what the write buffer holds through the kit and starts it
    // afresh at the position.
    void StoreWrites();

    void* m_pBuffers[2];
    bool m_bOpen;
    int32_t m_nCurrent;
    uint32_t m_nPos;
    uint32_t m_nBufferOffsets[2];
    DVDFileInfo m_fileInfo;
    // The cursor (see UpdateCursor): the bytes of the current buffer it may
    // read (0 unless a disc file is open), that buffer and its file offset.
    uint32_t m_nReadEnd;
    uint8_t const* m_pReadBuffer;
    uint32_t m_nReadOffset;
    // Host only: the file being written (null for a disc file) and the write
    // position in bytes.
    DVDHostWriteFile* m_pWriteFile;
    uint32_t m_nWritePos;
    // The write buffer (the first buffer): the file position of its first
    // byte, the bytes it holds to be stored (its bytes after them are zeros),
    // and whether it starts at or past the end of what the kit holds.
    uint32_t m_nWindowStart;
    uint32_t m_nWindowLength;
    bool m_bWindowAtEnd;
    // Reads and seeks past the end since the last Open, Create or Close.
    uint32_t m_nFailures;
};

// A handle slot: a buffered file and its path.
class cFileHandle : public cBufferedFile {
public:
    cFileHandle();

    // The path the slot was opened with (backslashes turned into slashes);
    // empty while the slot is free.
    char const* GetPath() const { return m_path.Get(); }

private:
    friend class cFileSystem;
    cStr m_path;
};

class cFileSystem {
public:
    // The drive's state as the game sees it.
    enum cFileStatus : int32_t {
        cFileStatus_Retry = 0, // the disc was not readable; the drive retries
        cFileStatus_NoDisc = 1,
        cFileStatus_CoverOpen = 2,
        cFileStatus_WrongDisc = 3,
        cFileStatus_Fatal = 4, // also disables reset
        cFileStatus_Ready = 5,
    };

    // The game's disc-error notification, or null; called on the primary
    // thread whenever the drive is not ready.
    static void (*s_errorNotify)(cFileStatus);
    // The game's error display, or null; held here for the game's error
    // handler, which calls it (the file system never does).
    static void (*s_errorDisplay)();
    // The last status computed by GetFileStatus; ready at first.
    static std::atomic<cFileStatus> s_driveStatus;

    // Stores the command line (not copied), empties cFile::s_dataDir and
    // prepares the drive without the kit's own fatal-error message. True.
    static bool Initialize(char const* pCommandLine);
    // Nothing.
    static void Uninitialize();

    // Whether the path names a disc file. The path is used unchanged.
    static bool Exists(char const* pPath);
    // True, unless the kit has a writable root that the path lies in.
    static bool IsReadOnly(char const* pPath);

    // Host only: a handle for a new file under the kit's writable root; null
    // on the disc itself (always, on the console), when the path is refused
    // or when both slots are taken.
    static cFileHandle* Create(char const* pPath);
    // A handle for a disc file (backslashes count as slashes), or null when
    // the file cannot be opened, the path is longer than 255 characters or
    // both slots are taken.
    static cFileHandle* Open(char const* pPath);
    // Closes a handle and frees its slot.
    static void Close(cFileHandle* pHandle);
    // Writes nCount bytes at the position of a file being written; the number
    // written (0 for a disc file or no handle).
    static unsigned int Write(cFileHandle* pHandle, void const* pSource, unsigned int nCount);
    // Reads nCount bytes from the position; the number the file had (see
    // above). Without a handle the destination becomes zeros and 0 is
    // returned.
    static unsigned int Read(cFileHandle* pHandle, void* pDest, unsigned int nCount);
    // The file's size in bytes; 0 without a handle.
    static unsigned int GetSize(cFileHandle* pHandle);
    // Moves to / reports the position in bytes; nothing and 0 without a handle.
    static void SetCurrentPos(cFileHandle* pHandle, unsigned int nPos);
    static unsigned int GetCurrentPos(cFileHandle* pHandle);
    // Whether the handle's failure state is set (true without a handle).
    static bool HasFailed(cFileHandle const* pHandle);

    // The drive's state, mapped from the kit's; a busy drive leaves the last
    // status as it was. A fatal error also disables reset.
    static cFileStatus GetFileStatus();

    // The file-system lock: serialises Open, Close, Read, Write and the
    // position operations. Created on first use.
    static cLock& GetLock();

private:
    // Takes the first free slot for a path and opens or creates it with
    // pStart; null when the path is too long, no slot is free or the kit
    // refuses the file. Called under the file-system lock.
    static cFileHandle* TakeSlot(char const* pPath, bool (cBufferedFile::*pStart)(char const*));
};

// The two handle slots and the pool of their read buffers, created on first
// use.
class cFileSystemPlatform {
public:
    static constexpr int s_nNumOpenFiles = 2;

    // The handle slots.
    static cFileHandle* GetOpenFiles();
    // "Buffered File": 132,096 bytes asked for, in MEM1; holds the read
    // buffers of both slots.
    static cDynamicMemPool& GetFileMemPool();
};

// Creates the folders of a path for writing: under the kit's writable root
// only; nothing elsewhere (the disc).
void cBuildPath(char const* pPath);
