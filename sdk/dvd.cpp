#include "sdk/dvd.h"

#include "sdk/host_path.h"
#include "sdk/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

struct DVDHostWriteFile {
    int fd = -1;
    // The end of the furthest write, and whether the host refused a write.
    uint32_t nSize = 0;
    bool bFailed = false;
};

namespace {

constexpr int kNumPrios = DVD_PRIO_LOWEST + 1;

// The most bytes the drive reads ahead of the last read.
constexpr uint32_t kReadAheadBytes = 256 * 1024;

// The drive's read-ahead: chunks of the file last read, running on from the
// end of the last read, read by the worker while no command waits. A reader
// that streams a file asks for them next: a read of bytes that one chunk
// holds is a copy, carried out at once when the drive is idle (a read with a
// callback still completes on the worker), and the worker reads further on
// meanwhile. So the disc's reading overlaps the reader's parsing, and
// neither waits for the other to be woken for every block.
struct ReadAhead {
    struct Chunk {
        uint32_t nOffset;
        std::vector<uint8_t> bytes;
    };
    int fd = -1; // none when -1
    uint32_t nFileLength = 0;
    uint32_t nEnd = 0;   // where the next chunk starts
    uint32_t nChunk = 0; // bytes a chunk: the last read's length
    uint32_t nBytes = 0; // held in chunks
    std::deque<Chunk> chunks;
    // Buffers of chunks read out, kept for the next chunks: a chunk is read
    // into one whose size it already has, neither allocated nor cleared.
    std::vector<std::vector<uint8_t>> spare;

    void PopFront()
    {
        nBytes -= static_cast<uint32_t>(chunks.front().bytes.size());
        spare.push_back(std::move(chunks.front().bytes));
        chunks.pop_front();
    }
};

// The drive: its roots, its command queues and its worker. One per process,
// reached through Drive() so that it exists before any caller's statics use it.
struct DriveState {
    std::mutex mutex;
    std::condition_variable wake;     // the worker waits for a command
    std::condition_variable finished; // DVDCancel waits for the active command
    std::deque<DVDCommandBlock*> queue[kNumPrios];
    DVDCommandBlock* pActive = nullptr;
    bool bActiveCancelled = false;
    std::thread worker;
    bool bQuit = false;
    int32_t nInjected = DVD_STATE_END;
    uint32_t nDelayMicroseconds = 0;
    // Reads are carried out inside the call that queues them
    // (DVDHostSetSynchronousReads).
    bool bSynchronous = false;
    bool bAutoFatalMessaging = true;
    fs::path root;         // canonical; empty until DVDInit or DVDHostSetRoot
    fs::path writableRoot; // canonical; empty while writing is off
    std::map<std::string, int32_t> entries;
    ReadAhead ahead;
    // Counts the events that make read-ahead bytes stale (a file closed, a
    // write): a read-ahead that ran across one is dropped.
    uint64_t nAheadGeneration = 0;
    // The file the worker reads ahead from outside the lock (-1 for none):
    // DVDClose waits for it to finish before the descriptor goes.
    int nAheadReadingFd = -1;

    ~DriveState()
    {
        // The worker is normally stopped at exit already (StopWorker).
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                bQuit = true;
            }
            wake.notify_all();
            worker.join();
        }
    }
};

DriveState& Drive()
{
    static DriveState s_drive;
    return s_drive;
}

// Called with the lock held: the default root on first use.
fs::path const& RootLocked(DriveState& d)
{
    if (d.root.empty()) {
        char const* pEnv = std::getenv("ENGINE_DISC_ROOT");
        if (!HostCanonicalFolder(pEnv && *pEnv ? pEnv : ".", d.root))
            HostCanonicalFolder(".", d.root);
    }
    return d.root;
}

// The host file that a disc path names inside the disc root, resolving links;
// false when the path is refused or leaves the root.
bool ResolveExisting(char const* pPath, fs::path& out)
{
    std::string rel;
    if (!HostRelativePath(pPath, rel))
        return false;
    fs::path root;
    {
        DriveState& d = Drive();
        std::lock_guard lock(d.mutex);
        root = RootLocked(d);
    }
    return HostResolveExisting(root, rel, out);
}

fs::path WritableRoot()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    return d.writableRoot;
}

bool HasQueued(DriveState const& d)
{
    for (auto const& q : d.queue) {
        if (!q.empty())
            return true;
    }
    return false;
}

DVDCommandBlock* PopQueued(DriveState& d)
{
    for (auto& q : d.queue) {
        if (!q.empty()) {
            DVDCommandBlock* pBlock = q.front();
            q.pop_front();
            return pBlock;
        }
    }
    return nullptr;
}

bool RemoveQueued(DriveState& d, DVDCommandBlock* pBlock)
{
    for (auto& q : d.queue) {
        for (auto it = q.begin(); it != q.end(); ++it) {
            if (*it == pBlock) {
                q.erase(it);
                return true;
            }
        }
    }
    return false;
}

// Reads up to n bytes at nOffset of a host file; returns the bytes read.
uint32_t ReadFully(int fd, uint8_t* p, uint32_t n, uint32_t nOffset)
{
    uint32_t nGot = 0;
    while (nGot < n) {
        ssize_t nRead = pread(fd, p + nGot, n - nGot, static_cast<off_t>(nOffset) + nGot);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0)
            break;
        nGot += static_cast<uint32_t>(nRead);
    }
    return nGot;
}

// The bytes of a read that the file has: the rest of the block reads as
// zeros.
uint32_t WantedBytes(DVDCommandBlock const& block)
{
    DVDFileInfo const& info = *block.pInfo;
    return block.nOffset < info.length ? std::min(info.length - block.nOffset, block.nLength) : 0;
}

// Carries out one read: the bytes the file has, zeros for the rest. Returns
// the length, or -1 when the host could not read what the file holds.
int32_t CarryOut(DVDCommandBlock const& block)
{
    uint8_t* pDst = static_cast<uint8_t*>(block.pAddr);
    uint32_t const nWanted = WantedBytes(block);
    uint32_t const nGot = ReadFully(block.pInfo->hostFd, pDst, nWanted, block.nOffset);
    std::memset(pDst + nGot, 0, block.nLength - nGot);
    return nGot == nWanted ? static_cast<int32_t>(block.nLength) : -1;
}

// Called with the lock held: drops the read-ahead (one running outside the
// lock is dropped when it ends).
void DropReadAheadLocked(DriveState& d)
{
    ++d.nAheadGeneration;
    d.ahead.fd = -1;
    while (!d.ahead.chunks.empty())
        d.ahead.PopFront();
}

// Called with the lock held: carries out a read that one chunk of the
// read-ahead holds whole, dropping that chunk and those before it. False
// (nothing done) when none holds it.
bool CarryOutFromReadAhead(DriveState& d, DVDCommandBlock const& block)
{
    ReadAhead& a = d.ahead;
    uint32_t const nWanted = WantedBytes(block);
    if (a.fd != block.pInfo->hostFd)
        return false;
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        ReadAhead::Chunk const& chunk = a.chunks[i];
        if (block.nOffset < chunk.nOffset || uint64_t{block.nOffset} + nWanted > chunk.nOffset + chunk.bytes.size())
            continue;
        uint8_t* pDst = static_cast<uint8_t*>(block.pAddr);
        std::memcpy(pDst, chunk.bytes.data() + (block.nOffset - chunk.nOffset), nWanted);
        std::memset(pDst + nWanted, 0, block.nLength - nWanted);
        for (size_t n = 0; n <= i; ++n)
            a.PopFront();
        a.nChunk = block.nLength;
        return true;
    }
    return false;
}

// Called with the lock held after a read from the disc: the read-ahead
// starts again where it ended.
void StartReadAhead(DriveState& d, DVDCommandBlock const& block, int32_t nResult)
{
    DropReadAheadLocked(d);
    ReadAhead& a = d.ahead;
    a.fd = nResult < 0 ? -1 : block.pInfo->hostFd;
    a.nFileLength = block.pInfo->length;
    a.nEnd = block.nOffset + WantedBytes(block);
    a.nChunk = block.nLength;
}

bool WantsReadAhead(DriveState const& d)
{
    ReadAhead const& a = d.ahead;
    return a.fd >= 0 && d.nDelayMicroseconds == 0 && a.nEnd < a.nFileLength && a.nBytes < kReadAheadBytes;
}

// Called with the lock held and nothing queued: reads the next chunk, without
// the lock, and keeps it unless the file was closed or written meanwhile.
void ReadAheadOnce(DriveState& d, std::unique_lock<std::mutex>& lock)
{
    ReadAhead& a = d.ahead;
    int const fd = a.fd;
    uint32_t const nAt = a.nEnd;
    uint32_t const n = std::min({a.nChunk, kReadAheadBytes - a.nBytes, a.nFileLength - nAt});
    uint64_t const nGeneration = d.nAheadGeneration;
    std::vector<uint8_t> bytes;
    if (!a.spare.empty()) {
        bytes = std::move(a.spare.back());
        a.spare.pop_back();
    }
    d.nAheadReadingFd = fd;
    lock.unlock();
    bytes.resize(n);
    uint32_t const nGot = ReadFully(fd, bytes.data(), n, nAt);
    lock.lock();
    d.nAheadReadingFd = -1;
    d.finished.notify_all();
    if (nGeneration != d.nAheadGeneration || nGot != n) {
        a.spare.push_back(std::move(bytes));
        if (nGeneration == d.nAheadGeneration)
            a.fd = -1; // the host could not read on: the disc is read when asked
        return;
    }
    a.chunks.push_back({nAt, std::move(bytes)});
    a.nBytes += n;
    a.nEnd = nAt + n;
}

void WorkerMain(DriveState& d)
{
    std::unique_lock lock(d.mutex);
    for (;;) {
        // Asleep while no command waits and nothing is to be read ahead.
        d.wake.wait(lock,
                    [&] { return d.bQuit || (d.nInjected == DVD_STATE_END && (HasQueued(d) || WantsReadAhead(d))); });
        if (d.bQuit)
            return;
        if (!HasQueued(d)) {
            ReadAheadOnce(d, lock);
            continue;
        }
        DVDCommandBlock* pBlock = PopQueued(d);
        d.pActive = pBlock;
        d.bActiveCancelled = false;
        pBlock->state = DVD_STATE_BUSY;
        uint32_t nDelay = d.nDelayMicroseconds;
        int32_t nResult = static_cast<int32_t>(pBlock->nLength);
        if (nDelay || !CarryOutFromReadAhead(d, *pBlock)) {
            lock.unlock();
            if (nDelay)
                std::this_thread::sleep_for(std::chrono::microseconds(nDelay));
            nResult = CarryOut(*pBlock);
            lock.lock();
            StartReadAhead(d, *pBlock, nResult);
        }

        // Once the state reads END the caller may free the record: take what
        // the callback needs first.
        DVDCallback callback = d.bActiveCancelled ? nullptr : pBlock->callback;
        DVDFileInfo* pInfo = pBlock->pInfo;
        d.pActive = nullptr;
        pBlock->state = DVD_STATE_END;
        d.finished.notify_all();
        if (callback) {
            lock.unlock();
            callback(nResult, pInfo);
            lock.lock();
        }
    }
}

void StopWorker()
{
    DriveState& d = Drive();
    {
        std::lock_guard lock(d.mutex);
        d.bQuit = true;
    }
    d.wake.notify_all();
    if (d.worker.joinable())
        d.worker.join();
}

// Called with the lock held. The worker is stopped by an exit handler that is
// registered after the file buffers exist (they are allocated before the
// first read), so it runs before those buffers are destroyed.
bool StartWorkerLocked(DriveState& d)
{
    if (d.worker.joinable())
        return true;
    if (d.bQuit)
        return false;
    try {
        d.worker = std::thread(WorkerMain, std::ref(d));
    } catch (std::system_error const&) {
        return false;
    }
    static bool s_bExitHandler = false;
    if (!s_bExitHandler) {
        s_bExitHandler = true;
        std::atexit(StopWorker);
    }
    return true;
}

} // namespace

void DVDInit()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    RootLocked(d);
}

void DVDSetAutoFatalMessaging(bool bEnable)
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    d.bAutoFatalMessaging = bEnable;
}

int32_t DVDConvertPathToEntrynum(char const* pPath)
{
    fs::path p;
    std::error_code ec;
    if (!ResolveExisting(pPath, p) || !fs::is_regular_file(p, ec))
        return -1;
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    auto [it, bNew] = d.entries.try_emplace(p.string(), static_cast<int32_t>(d.entries.size()));
    return it->second;
}

bool DVDOpen(char const* pPath, DVDFileInfo* pInfo)
{
    if (!pInfo || pInfo->hostFd >= 0)
        return false;
    fs::path p;
    if (!ResolveExisting(pPath, p)) {
        DVDHostReportMissing(pPath);
        return false;
    }
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > std::numeric_limits<uint32_t>::max()) {
        close(fd);
        return false;
    }
    pInfo->hostFd = fd;
    pInfo->length = static_cast<uint32_t>(st.st_size);
    pInfo->cb.state = DVD_STATE_END;
    pInfo->cb.pInfo = pInfo;
    return true;
}

bool DVDClose(DVDFileInfo* pInfo)
{
    if (!pInfo || pInfo->hostFd < 0)
        return false;
    DVDCancel(&pInfo->cb);
    {
        // The descriptor's number may be taken by the next file opened: its
        // read-ahead goes first.
        DriveState& d = Drive();
        std::unique_lock lock(d.mutex);
        DropReadAheadLocked(d);
        d.finished.wait(lock, [&] { return d.nAheadReadingFd != pInfo->hostFd; });
    }
    close(pInfo->hostFd);
    pInfo->hostFd = -1;
    pInfo->length = 0;
    return true;
}

bool DVDReadAsyncPrio(DVDFileInfo* pInfo, void* pAddr, int32_t nLength, int32_t nOffset, DVDCallback callback,
                      int32_t nPrio)
{
    if (!pInfo || pInfo->hostFd < 0 || !pAddr || reinterpret_cast<uintptr_t>(pAddr) % 32 != 0 || nLength <= 0 ||
        nLength % 32 != 0 || nOffset < 0 || nOffset % 4 != 0 || static_cast<uint32_t>(nOffset) >= pInfo->length ||
        nPrio < DVD_PRIO_HIGHEST || nPrio > DVD_PRIO_LOWEST)
        return false;
    DriveState& d = Drive();
    {
        std::unique_lock lock(d.mutex);
        DVDCommandBlock& block = pInfo->cb;
        if (block.state != DVD_STATE_END)
            return false;
        // The synchronous drive reads on the calling thread, under the lock,
        // and calls the callback there once the block reads END; a drive
        // problem or a command already waiting queues the read as usual.
        bool const bNow = d.bSynchronous && d.nInjected == DVD_STATE_END && !d.pActive && !HasQueued(d);
        if (!bNow && !StartWorkerLocked(d))
            return false;
        block.pAddr = pAddr;
        block.nLength = static_cast<uint32_t>(nLength);
        block.nOffset = static_cast<uint32_t>(nOffset);
        block.nPrio = nPrio;
        block.callback = callback;
        block.pInfo = pInfo;
        if (bNow) {
            int32_t const nResult = CarryOut(block);
            block.state = DVD_STATE_END;
            lock.unlock();
            if (callback)
                callback(nResult, pInfo);
            return true;
        }
        if (!callback && d.nInjected == DVD_STATE_END && d.nDelayMicroseconds == 0 && !d.pActive && !HasQueued(d) &&
            CarryOutFromReadAhead(d, block)) {
            block.state = DVD_STATE_END;
        } else {
            block.state = DVD_STATE_WAITING;
            d.queue[nPrio].push_back(&block);
        }
    }
    // The worker sleeps on the condition while it has nothing to do; woken
    // after the lock is let go, it takes the command, or reads on ahead into
    // the room a read from the read-ahead left.
    d.wake.notify_one();
    return true;
}

int32_t DVDGetCommandBlockStatus(DVDCommandBlock const* pBlock)
{
    return pBlock ? pBlock->state.load() : DVD_STATE_END;
}

bool DVDCancel(DVDCommandBlock* pBlock)
{
    if (!pBlock)
        return true;
    DriveState& d = Drive();
    std::unique_lock lock(d.mutex);
    if (!RemoveQueued(d, pBlock) && d.pActive == pBlock) {
        d.bActiveCancelled = true;
        d.finished.wait(lock, [&] { return d.pActive != pBlock; });
    }
    pBlock->state = DVD_STATE_END;
    return true;
}

int32_t DVDGetDriveStatus()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    if (d.nInjected != DVD_STATE_END)
        return d.nInjected;
    return d.pActive || HasQueued(d) ? DVD_STATE_BUSY : DVD_STATE_END;
}

bool DVDHostSetRoot(char const* pHostFolder)
{
    fs::path p;
    if (!pHostFolder || !HostCanonicalFolder(pHostFolder, p))
        return false;
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    d.root = p;
    d.entries.clear();
    return true;
}

bool DVDHostSetWritableRoot(char const* pHostFolder)
{
    fs::path p;
    if (pHostFolder && !HostCanonicalFolder(pHostFolder, p))
        return false;
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    d.writableRoot = p;
    return true;
}

void DVDHostReportMissing(char const* pPath)
{
    std::string const path = pPath ? pPath : "";
    OSHostReportOnce(("disc " + path).c_str(),
                     "the disc (%s) holds no file %s, which the game asks for: write the disc again or pass its "
                     "folder with --disc=DIR",
                     DVDHostGetRoot().c_str(), path.c_str());
}

std::string DVDHostGetRoot()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    return d.root.string();
}

std::string DVDHostGetWritableRoot()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    return d.writableRoot.string();
}

bool DVDHostCanWrite(char const* pPath)
{
    std::string rel;
    return !WritableRoot().empty() && HostRelativePath(pPath, rel);
}

DVDHostWriteFile* DVDHostCreate(char const* pPath)
{
    std::string rel;
    fs::path root = WritableRoot();
    if (root.empty() || !HostRelativePath(pPath, rel))
        return nullptr;
    fs::path folder, name;
    if (!HostResolveParent(root, rel, folder, name))
        return nullptr;
    // O_NOFOLLOW: the last component must not be a link, which could point out.
    int fd = open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    DVDHostWriteFile* pFile = new DVDHostWriteFile;
    pFile->fd = fd;
    return pFile;
}

uint32_t DVDHostWrite(DVDHostWriteFile* pFile, uint32_t nOffset, void const* pData, uint32_t nSize)
{
    if (!pFile || !pData || uint64_t{nOffset} + nSize > std::numeric_limits<uint32_t>::max())
        return 0;
    {
        // The file may be one the drive reads ahead of.
        DriveState& d = Drive();
        std::lock_guard lock(d.mutex);
        DropReadAheadLocked(d);
    }
    // Straight into the host file: a gap before the offset reads as zeros.
    uint8_t const* pIn = static_cast<uint8_t const*>(pData);
    uint32_t nDone = 0;
    while (nDone < nSize) {
        ssize_t n = pwrite(pFile->fd, pIn + nDone, nSize - nDone, static_cast<off_t>(nOffset) + nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            pFile->bFailed = true;
            break;
        }
        nDone += static_cast<uint32_t>(n);
    }
    pFile->nSize = std::max(pFile->nSize, nOffset + nDone);
    return nDone;
}

uint32_t DVDHostGetWriteSize(DVDHostWriteFile const* pFile) { return pFile ? pFile->nSize : 0; }

bool DVDHostCloseWrite(DVDHostWriteFile* pFile)
{
    if (!pFile)
        return false;
    bool bOk = !pFile->bFailed;
    if (close(pFile->fd) != 0)
        bOk = false;
    delete pFile;
    return bOk;
}

bool DVDHostMakeFolders(char const* pPath)
{
    std::string rel;
    fs::path root = WritableRoot();
    if (root.empty() || !HostRelativePath(pPath, rel))
        return false;
    fs::path folder = root;
    for (fs::path const& part : fs::path(rel).parent_path()) {
        std::error_code ec;
        fs::path next = folder / part;
        if (!fs::exists(fs::symlink_status(next, ec)))
            fs::create_directory(next, ec);
        next = fs::canonical(next, ec);
        if (ec || !HostIsInside(root, next) || !fs::is_directory(next, ec))
            return false;
        folder = next;
    }
    return true;
}

void DVDHostSetDriveStatus(int32_t nState)
{
    DriveState& d = Drive();
    {
        std::lock_guard lock(d.mutex);
        d.nInjected = nState;
    }
    d.wake.notify_all();
}

void DVDHostSetSynchronousReads(bool bSynchronous)
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    d.bSynchronous = bSynchronous;
}

void DVDHostSetReadDelay(uint32_t nMicroseconds)
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    d.nDelayMicroseconds = nMicroseconds;
}

bool DVDHostGetAutoFatalMessaging()
{
    DriveState& d = Drive();
    std::lock_guard lock(d.mutex);
    return d.bAutoFatalMessaging;
}
