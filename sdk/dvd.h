#pragma once
// The kit's disc layer on this host: a host folder is the disc root, read
// only. Files are opened by their disc path ("Textures/0000001A0000002B.txr",
// forward slashes, relative to the root; a leading slash names the root too).
// Asynchronous reads are queued by priority and carried out, one at a time,
// by a worker thread of the kit; a command block is polled for completion.
//
// Every disc path is resolved inside its root and can never leave it: a ".."
// component, an empty path and a symbolic link that points out of the root
// are refused. Paths are case-sensitive.
//
// Functions named DVDHost... exist only on this host:
//   - set-up: the disc root, and a writable root for tests and tools (off by
//     default) under which files can be created and written; the run-time
//     itself never writes to the disc;
//   - test face: an injectable drive status (cover open, no disc, wrong disc,
//     retry, fatal) that holds back every read while it is set, and a delay
//     per read, so that a test can catch a read in flight.
#include <atomic>
#include <cstdint>
#include <string>

// States of a command block (DVDGetCommandBlockStatus) and of the drive
// (DVDGetDriveStatus).
constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0;     // idle: the last command completed or none was issued
constexpr int32_t DVD_STATE_BUSY = 1;    // a command is being carried out
constexpr int32_t DVD_STATE_WAITING = 2; // queued behind another command or a drive problem
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_COVER_OPEN = 5;
constexpr int32_t DVD_STATE_WRONG_DISK = 6;
constexpr int32_t DVD_STATE_RETRY = 11; // the disc could not be read; the drive retries

// Read priorities, highest first.
constexpr int32_t DVD_PRIO_HIGHEST = 0;
constexpr int32_t DVD_PRIO_LOWEST = 3;

struct DVDFileInfo;

// Called on the kit's worker thread (with synchronous reads, on the thread
// that queued the read) when a read completes: the number of
// bytes read (-1 when the host could not read the file) and the file record.
using DVDCallback = void (*)(int32_t nResult, DVDFileInfo* pInfo);

// One asynchronous command. The kit owns the fields while a command is in
// flight; the caller polls the state.
struct DVDCommandBlock {
    std::atomic<int32_t> state{DVD_STATE_END};
    void* pAddr = nullptr; // destination, 32-byte aligned
    uint32_t nLength = 0;  // bytes, a multiple of 32
    uint32_t nOffset = 0;  // file offset in bytes, a multiple of 4
    int32_t nPrio = 0;
    DVDCallback callback = nullptr;
    DVDFileInfo* pInfo = nullptr;
};

// An open disc file: its command block and its length.
struct DVDFileInfo {
    DVDCommandBlock cb;
    uint32_t length = 0; // the file's size in bytes
    int hostFd = -1;     // the host file, -1 while closed
};

// Prepares the drive. Later calls do nothing. When no disc root was set, the
// root is the folder named by the environment variable ENGINE_DISC_ROOT, or
// the current folder.
void DVDInit();

// Whether the kit would show its own message on a fatal drive error. This
// host shows none; the setting is kept for DVDHostGetAutoFatalMessaging.
void DVDSetAutoFatalMessaging(bool bEnable);

// An entry number for a disc path: -1 when the path names no regular file
// inside the root (or is refused); otherwise a number of 0 or more, the same
// for every call with the same file.
int32_t DVDConvertPathToEntrynum(char const* pPath);

// Opens a disc file for reading into the record, which must be closed. False
// when the path names no regular file inside the root or is refused.
bool DVDOpen(char const* pPath, DVDFileInfo* pInfo);

// Cancels the record's command, if any, and closes the file. False when the
// record was not open.
bool DVDClose(DVDFileInfo* pInfo);

// Queues a read of nLength bytes at nOffset into pAddr with a priority (0
// highest to 3 lowest) and an optional completion callback. The part of the
// read past the file's end (a tail rounded up to 32 bytes) is filled with
// zeros. False, queuing nothing, when the record is not open or already has
// a command in flight, pAddr is not 32-byte aligned, nLength is not a
// positive multiple of 32, nOffset is negative or not a multiple of 4, the
// read starts past the file's end rounded up to 32, or the priority is out of
// range.
bool DVDReadAsyncPrio(DVDFileInfo* pInfo, void* pAddr, int32_t nLength, int32_t nOffset, DVDCallback callback,
                      int32_t nPrio);

// The state of a command block: DVD_STATE_END once its command completed or
// was cancelled, or when none was issued; DVD_STATE_WAITING while queued;
// DVD_STATE_BUSY while being carried out.
int32_t DVDGetCommandBlockStatus(DVDCommandBlock const* pBlock);

// Cancels the block's command: a queued command is dropped; a command being
// carried out is waited for. Once this returns the worker no longer writes
// into the command's destination, no callback is made for it and the block's
// state is DVD_STATE_END. Returns true (also when nothing was in flight).
bool DVDCancel(DVDCommandBlock* pBlock);

// The drive's state: the injected state while one is set (DVDHostSetDriveStatus);
// otherwise DVD_STATE_BUSY while any command is queued or being carried out,
// else DVD_STATE_END.
int32_t DVDGetDriveStatus();

// ---------------------------------------------------------------------------
// Host set-up

// Makes an existing host folder the disc root. False, changing nothing, when
// the folder does not exist.
bool DVDHostSetRoot(char const* pHostFolder);

// Makes an existing host folder the writable root under which DVDHostCreate
// and DVDHostMakeFolders work; null turns writing off again (the default).
// False, changing nothing, when the folder does not exist.
bool DVDHostSetWritableRoot(char const* pHostFolder);

// Whether a writable root is set and the disc path resolves inside it.
bool DVDHostCanWrite(char const* pPath);

// The host folders the disc root and the writable root are; empty when none
// is set.
std::string DVDHostGetRoot();
// Names on stderr, once a run, a disc file the game asked for and the disc
// lacks (DVDOpen does for every file it cannot find; a reader that found out
// another way calls it).
void DVDHostReportMissing(char const* pPath);
std::string DVDHostGetWritableRoot();

// ---------------------------------------------------------------------------
// Host writing face (tests and tools)

// A file being written. Its bytes go to the host file as they are written,
// at any offset (a gap reads as zeros); DVDHostCloseWrite closes it. Writers
// that store many small pieces collect them first (cBufferedFile does).
struct DVDHostWriteFile;

// Creates (or truncates) a file under the writable root; its folder must
// exist. Null when writing is off, the path is refused or the host refuses
// the file.
DVDHostWriteFile* DVDHostCreate(char const* pPath);

// Writes nSize bytes at nOffset; returns the number written (all of them,
// unless the host refuses: DVDHostCloseWrite then reports false).
uint32_t DVDHostWrite(DVDHostWriteFile* pFile, uint32_t nOffset, void const* pData, uint32_t nSize);

// The file's size so far in bytes.
uint32_t DVDHostGetWriteSize(DVDHostWriteFile const* pFile);

// Closes the host file and releases the record. False when the host could
// not store all the bytes written.
bool DVDHostCloseWrite(DVDHostWriteFile* pFile);

// Creates the folders leading to a disc path's last component under the
// writable root. False when writing is off, the path is refused, or a folder
// cannot be made.
bool DVDHostMakeFolders(char const* pPath);

// ---------------------------------------------------------------------------
// Test face

// Injects a drive state (DVD_STATE_RETRY, DVD_STATE_NO_DISK, ...) that
// DVDGetDriveStatus returns and that holds back every queued read until it is
// cleared with DVD_STATE_END. A read already being carried out completes.
void DVDHostSetDriveStatus(int32_t nState);

// The deterministic mode's drive (sdk/virtual_time.h): while set, a read is
// carried out inside the DVDReadAsyncPrio that queues it, on the calling
// thread, which also makes its callback before the call returns; the block
// reads DVD_STATE_END on return. Reads held back by an injected drive state,
// or queued behind others, still go to the worker. Off by default.
void DVDHostSetSynchronousReads(bool bSynchronous);

// Makes each read take at least the given time, in microseconds (0: none).
void DVDHostSetReadDelay(uint32_t nMicroseconds);

// The setting last given to DVDSetAutoFatalMessaging (true before any call).
bool DVDHostGetAutoFatalMessaging();
