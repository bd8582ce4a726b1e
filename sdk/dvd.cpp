#include "sdk/dvd.h"

#include "sdk/host_path.h"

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

namespace fs = std::filesystem;

struct DVDHostWriteFile {
    int fd = -1;
    // The end of the furthest write, and whether the host refused a write.
    uint32_t nSize = 0;
    bool bFailed = false;
};

namespace {

constexpr int kNumPrios = DVD_PRIO_LOWEST + 1;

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
    bool bAutoFatalMessaging = true;
    fs::path root;         // canonical; empty until DVDInit or DVDHostSetRoot
    fs::path writableRoot; // canonical; empty while writing is off
    std::map<std::string, int32_t> entries;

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

// Carries out one read: the bytes the file has, zeros for the rest. Returns
// the length, or -1 when the host could not read what the file holds.
int32_t CarryOut(DVDCommandBlock const& block)
{
    DVDFileInfo const& info = *block.pInfo;
    uint8_t* pDst = static_cast<uint8_t*>(block.pAddr);
    uint32_t nWanted = 0;
    if (block.nOffset < info.length)
        nWanted = std::min(info.length - block.nOffset, block.nLength);
    uint32_t nGot = 0;
    while (nGot < nWanted) {
        ssize_t n = pread(info.hostFd, pDst + nGot, nWanted - nGot, static_cast<off_t>(block.nOffset) + nGot);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nGot += static_cast<uint32_t>(n);
    }
    std::memset(pDst + nGot, 0, block.nLength - nGot);
    return nGot == nWanted ? static_cast<int32_t>(block.nLength) : -1;
}

void WorkerMain(DriveState& d)
{
    std::unique_lock lock(d.mutex);
    for (;;) {
        d.wake.wait(lock, [&] { return d.bQuit || (d.nInjected == DVD_STATE_END && HasQueued(d)); });
        if (d.bQuit)
            return;
        DVDCommandBlock* pBlock = PopQueued(d);
        d.pActive = pBlock;
        d.bActiveCancelled = false;
        pBlock->state = DVD_STATE_BUSY;
        uint32_t nDelay = d.nDelayMicroseconds;
        lock.unlock();

        if (nDelay)
            std::this_thread::sleep_for(std::chrono::microseconds(nDelay));
        int32_t nResult = CarryOut(*pBlock);

        lock.lock();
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
    if (!ResolveExisting(pPath, p))
        return false;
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
        std::lock_guard lock(d.mutex);
        DVDCommandBlock& block = pInfo->cb;
        if (block.state != DVD_STATE_END || !StartWorkerLocked(d))
            return false;
        block.pAddr = pAddr;
        block.nLength = static_cast<uint32_t>(nLength);
        block.nOffset = static_cast<uint32_t>(nOffset);
        block.nPrio = nPrio;
        block.callback = callback;
        block.pInfo = pInfo;
        block.state = DVD_STATE_WAITING;
        d.queue[nPrio].push_back(&block);
    }
    // The worker sleeps on the condition while nothing is queued; woken
    // after the lock is let go, it takes the command at once. A reader that
    // double-buffers queues its next block before it parses the one it has,
    // so the wake-up and the read run while it parses.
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
