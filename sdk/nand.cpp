/*
 * Carries out the NAND storage calls on a folder of the host's file system. A path call locks the
 * one Storage, turns the storage path into a host path (ResolveEntry for what exists, ResolveNew
 * for what is to be made), checks limits where space or entries grow, then uses the host's own
 * file calls. An open file is a slot in Storage's table, and its index is the handle that reads,
 * writes and closes look up again. NANDInit or NANDHostSetRoot must have set the root first, or
 * path calls answer FATAL_ERROR. The banner functions stand apart: they fill and serialise a
 * record in memory without touching the storage.
 */
#include "sdk/nand.h"

#include "sdk/host_path.h"
#include "sdk/os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The title's home directory below the storage root.
constexpr char kHomeDir[] = "/title/00010000/00000001/data";
// What NANDGetStatus reports as the owner of every entry: the title.
constexpr uint32_t kOwnerId = 0x1000;
constexpr uint16_t kGroupId = 0x0001;

// A slot of the handle table, free while fd is -1. The position is kept here because transfers use
// pread and pwrite, which leave the descriptor's own offset alone. The host path stays true while
// the file is open, since NANDDelete and NANDRename refuse open files.
struct OpenFile {
    int fd = -1;
    fs::path host;
    uint8_t nMode = 0;
    bool bInHome = false;
    uint32_t nPos = 0;
};

// The state behind the calls, guarded by mutex. The helpers that take a Storage expect the lock to
// be held already and must not take it again, as std::mutex is not recursive.
struct Storage {
    std::mutex mutex;
    fs::path root; // canonical; empty until NANDInit or NANDHostSetRoot
    // Text of root, held here so that the pointer from NANDHostGetRoot has something lasting to
    // point into.
    std::string rootText;
    NANDHostLimits limits;
    // Writes left until the planned failure; 0 means none is planned.
    uint32_t nFailCountdown = 0;
    int32_t nFailResult = NAND_RESULT_ECC_CRIT;
    // The cut (NANDHostCutAfter): armed with the bytes still to write; once
    // it happened every call fails until the storage is set up again.
    bool bCutArmed = false;
    uint64_t nCutLeft = 0;
    bool bCut = false;
    OpenFile files[NAND_MAX_OPEN];
};

// A function-local static is built at the first call, by one thread only, so the storage is ready
// whichever call comes first.
Storage& GetStorage()
{
    static Storage s_storage;
    return s_storage;
}

// What the blocks and entries below a folder take.
struct Usage {
    uint64_t nBlocks = 0;
    uint64_t nEntries = 0;
};

// Rounds up: 0 bytes take 0 blocks, 1 byte and NAND_BLOCK_SIZE bytes take 1, one byte more takes
// 2. An empty file therefore costs an entry but no block.
uint64_t BlocksOf(uint64_t nBytes) { return (nBytes + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE; }

// Whether a host entry is one the storage could have made: a name of at most
// NAND_MAX_NAME characters, a plain file or folder.
bool IsStorageEntry(fs::directory_entry const& entry, std::error_code& ec)
{
    if (entry.path().filename().native().size() > NAND_MAX_NAME)
        return false;
    // The status is that of the entry itself, so a link is neither file nor folder here and is
    // left out of both usage and listings.
    fs::file_status const st = entry.symlink_status(ec);
    return !ec && (fs::is_regular_file(st) || fs::is_directory(st));
}

// The entries below a folder (not the folder itself), links not followed.
void AddUsage(fs::path const& folder, Usage& usage, uint32_t nDepth = 0)
{
    std::error_code ec;
    // Bounds the recursion when the host folder holds a deeper tree than the storage calls would
    // make.
    if (nDepth > NAND_MAX_DEPTH)
        return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryEc;
        if (!IsStorageEntry(*it, entryEc))
            continue;
        ++usage.nEntries;
        if (it->is_directory(entryEc))
            AddUsage(it->path(), usage, nDepth + 1);
        else
            usage.nBlocks += BlocksOf(it->file_size(entryEc));
    }
}

// The + 1 skips the leading slash: joining an absolute path would replace the root and lead to the
// host's own /title.
fs::path HomeFolder(Storage const& s) { return s.root / (kHomeDir + 1); }

bool IsBelowHome(Storage const& s, fs::path const& host)
{
    fs::path const home = HomeFolder(s);
    // The home directory itself is not below itself, which matches AddUsage not counting the
    // folder it starts from.
    return host != home && HostIsInside(home, host);
}

// Also takes the values of the error codes from std::filesystem, which are errno numbers on a
// POSIX host. Errors without a case of their own become ECC_CRIT.
int32_t FromErrno(int nError)
{
    switch (nError) {
    case EACCES:
    case EPERM: return NAND_RESULT_ACCESS;
    case ENOENT:
    case ENOTDIR: return NAND_RESULT_NOEXISTS;
    case EEXIST: return NAND_RESULT_EXISTS;
    case ENOTEMPTY: return NAND_RESULT_NOTEMPTY;
    case ENOSPC:
    case EDQUOT: return NAND_RESULT_MAXBLOCKS;
    case EMFILE:
    case ENFILE: return NAND_RESULT_MAXFD;
    default: return NAND_RESULT_ECC_CRIT;
    }
}

// A storage path checked and made relative to the root ("" for the root
// itself): absolute, shorter than NAND_MAX_PATH, no ".." and no name longer
// than NAND_MAX_NAME.
int32_t ParsePath(char const* pPath, std::string& rel)
{
    if (!pPath || pPath[0] != '/' || std::strlen(pPath) >= NAND_MAX_PATH)
        return NAND_RESULT_INVALID;
    if (!HostRelativePath(pPath, rel)) {
        // Only slashes and "." components: the root.
        for (char const* p = pPath; *p; ++p) {
            // Tells the two cases apart: "/./" has no two dots in a row and is the root, while
            // "/.." is refused. Reading p[1] at the last character gives the terminator.
            if (*p == '.' && p[1] == '.')
                return NAND_RESULT_INVALID;
        }
        rel.clear();
        return NAND_RESULT_OK;
    }
    for (fs::path const& part : fs::path(rel)) {
        if (part.native().size() > NAND_MAX_NAME)
            return NAND_RESULT_INVALID;
    }
    return NAND_RESULT_OK;
}

// Counts components by their slashes: "" is 0, "a" is 1, "a/b/c" is 3. It relies on the form
// ParsePath produces, with no slash at either end.
uint32_t DepthOf(std::string const& rel)
{
    return rel.empty() ? 0 : static_cast<uint32_t>(std::count(rel.begin(), rel.end(), '/') + 1);
}

// The existing entry a storage path names. Every component must be the
// entry itself, not a link (links are not part of the storage).
int32_t ResolveEntry(Storage const& s, char const* pPath, fs::path& host, std::string* pRel = nullptr)
{
    // Comes before the path is looked at, so a storage without a root or after a cut answers the
    // same for good and bad paths.
    if (s.root.empty() || s.bCut)
        return NAND_RESULT_FATAL_ERROR;
    std::string rel;
    if (int32_t const nResult = ParsePath(pPath, rel); nResult != NAND_RESULT_OK)
        return nResult;
    if (pRel)
        *pRel = rel;
    if (rel.empty()) {
        host = s.root;
        return NAND_RESULT_OK;
    }
    // A path that runs through a link resolves to another place than its plain text says, and the
    // comparison turns that into NOEXISTS. It works only because root is canonical; with a link in
    // root itself no entry would match.
    if (!HostResolveExisting(s.root, rel, host) || host != (s.root / rel).lexically_normal())
        return NAND_RESULT_NOEXISTS;
    return NAND_RESULT_OK;
}

// For an entry to be made: its host path; NOEXISTS without its folder.
int32_t ResolveNew(Storage const& s, char const* pPath, fs::path& host, std::string& rel)
{
    if (s.root.empty() || s.bCut)
        return NAND_RESULT_FATAL_ERROR;
    if (int32_t const nResult = ParsePath(pPath, rel); nResult != NAND_RESULT_OK)
        return nResult;
    if (rel.empty())
        return NAND_RESULT_INVALID;
    fs::path folder, name;
    // Only the folder has to exist. Whether the entry is already there is left to the caller:
    // CreateEntry refuses it, NANDRename may replace a file.
    if (!HostResolveParent(s.root, rel, folder, name) || folder != (s.root / rel).parent_path().lexically_normal())
        return NAND_RESULT_NOEXISTS;
    host = folder / name;
    return NAND_RESULT_OK;
}

bool Exists(fs::path const& host)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(host, ec));
}

// Whether an open file is host or lies below it.
bool IsOpenAt(Storage const& s, fs::path const& host)
{
    for (OpenFile const& f : s.files) {
        if (f.fd >= 0 && HostIsInside(host, f.host))
            return true;
    }
    return false;
}

// The NAND_CHECK_... bits that nBlocks and nEntries more would exceed.
uint32_t CheckBudgets(Storage const& s, uint64_t nBlocks, uint64_t nEntries, bool bHome)
{
    // Usage is counted afresh from the host folder, so files that the host added or removed are
    // taken into account. The price is a walk over the tree at each check.
    Usage storage, home;
    AddUsage(s.root, storage);
    uint32_t nAnswer = 0;
    // The home limits apply only to what goes into the home directory. The storage limits apply in
    // both cases, because the walk from the root includes the home directory.
    if (bHome) {
        AddUsage(HomeFolder(s), home);
        // Reaching a limit exactly is allowed: with a limit of 10 and 9 used, 1 more fits and 2
        // more set the bit.
        if (home.nBlocks + nBlocks > s.limits.nHomeBlocks)
            nAnswer |= NAND_CHECK_HOME_NOSPACE;
        if (home.nEntries + nEntries > s.limits.nHomeEntries)
            nAnswer |= NAND_CHECK_HOME_NOFILES;
    }
    if (storage.nBlocks + nBlocks > s.limits.nStorageBlocks)
        nAnswer |= NAND_CHECK_SYS_NOSPACE;
    if (storage.nEntries + nEntries > s.limits.nStorageEntries)
        nAnswer |= NAND_CHECK_SYS_NOFILES;
    return nAnswer;
}

// Storage permission bits and the host's, pair by pair.
struct PermissionBit {
    uint8_t nStorage;
    mode_t nHost;
};
constexpr PermissionBit kPermissionBits[] = {
    {NAND_PERM_OWNER_READ, S_IRUSR},  {NAND_PERM_OWNER_WRITE, S_IWUSR}, {NAND_PERM_GROUP_READ, S_IRGRP},
    {NAND_PERM_GROUP_WRITE, S_IWGRP}, {NAND_PERM_OTHER_READ, S_IROTH},  {NAND_PERM_OTHER_WRITE, S_IWOTH},
};

// Host permission bits of storage permissions; a folder stays searchable
// and writable by its owner, so that the host can always clean it up.
mode_t HostMode(uint8_t nPermission, bool bFolder)
{
    mode_t nMode = 0;
    for (PermissionBit const& bit : kPermissionBits)
        nMode |= (nPermission & bit.nStorage) ? bit.nHost : 0;
    // As a result a folder made with only the owner's read permission is later reported by
    // NANDGetStatus as readable and writable by its owner.
    return bFolder ? nMode | S_IRWXU : nMode;
}

// The reverse of HostMode through the same table; the file type and the execute bits have no
// counterpart and drop out.
uint8_t StoragePermission(mode_t nMode)
{
    uint8_t nPermission = 0;
    for (PermissionBit const& bit : kPermissionBits)
        nPermission |= (nMode & bit.nHost) ? bit.nStorage : 0;
    return nPermission;
}

// The shared body of NANDCreate and NANDCreateDir. The order of the checks decides which result is
// given when several apply: path, existing entry, depth, then number of entries.
int32_t CreateEntry(char const* pPath, uint8_t nPermission, bool bFolder)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    fs::path host;
    std::string rel;
    if (int32_t const nResult = ResolveNew(s, pPath, host, rel); nResult != NAND_RESULT_OK)
        return nResult;
    if (Exists(host))
        return NAND_RESULT_EXISTS;
    if (DepthOf(rel) > NAND_MAX_DEPTH)
        return NAND_RESULT_MAXDEPTH;
    // A new entry is empty and takes no block, so only the entry bits count; a storage already
    // over its block limit can still take it.
    if (CheckBudgets(s, 0, 1, IsBelowHome(s, host)) & (NAND_CHECK_HOME_NOFILES | NAND_CHECK_SYS_NOFILES))
        return NAND_RESULT_MAXFILES;
    if (bFolder) {
        if (mkdir(host.c_str(), HostMode(nPermission, true)) != 0)
            return FromErrno(errno);
        // The process's umask must not take the owner's bits away.
        chmod(host.c_str(), HostMode(nPermission, true));
        return NAND_RESULT_OK;
    }
    // O_EXCL makes the open fail if the name has appeared since the check above. The mode applies
    // to later opens, so this descriptor works even when the permissions deny writing.
    int const fd =
        open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, HostMode(nPermission, false));
    if (fd < 0)
        return FromErrno(errno);
    // Sets the bits again because open takes the umask off them: with a umask of 022, write
    // permission for group and others would be lost.
    fchmod(fd, HostMode(nPermission, false));
    close(fd);
    return NAND_RESULT_OK;
}

// The open file of a record, or null.
OpenFile* FileOf(Storage& s, NANDFileInfo const* pInfo)
{
    // After a cut no handle is valid, so reads, writes and closes answer INVALID then, where path
    // calls answer FATAL_ERROR.
    if (s.bCut || !pInfo || pInfo->handle < 0 || pInfo->handle >= static_cast<int32_t>(NAND_MAX_OPEN))
        return nullptr;
    OpenFile& f = s.files[pInfo->handle];
    return f.fd >= 0 ? &f : nullptr;
}

// The storage's transfers: 32-byte-aligned buffers, lengths a multiple of 32,
// and a file that stays within 2 GiB.
bool IsTransfer(OpenFile const& f, void const* pBuffer, uint32_t nLength)
{
    // The sum is made in 64 bits so that a large length cannot wrap past the limit. The limit also
    // keeps the byte count within the int32_t that reads and writes return. A length of 0 passes.
    return pBuffer && (reinterpret_cast<uintptr_t>(pBuffer) & 31) == 0 && (nLength & 31) == 0 &&
        uint64_t{f.nPos} + nLength <= 0x7FFFFFFF;
}

// Also closes the descriptors left open by a cut, which NANDClose can no longer reach. Nothing is
// synced here.
void CloseAll(Storage& s)
{
    for (OpenFile& f : s.files) {
        if (f.fd >= 0)
            close(f.fd);
        f = OpenFile();
    }
}

// Most significant byte first, whatever the host's byte order: 0x1234 is stored as 12 34.
void StoreU16(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n >> 8);
    p[1] = static_cast<uint8_t>(n);
}

void StoreU32(uint8_t* p, uint32_t n)
{
    StoreU16(p, n >> 16);
    StoreU16(p + 2, n & 0xFFFF);
}

// Runs call(storage, host, rel) under the storage's lock for the existing
// entry a path names, or returns why there is none.
template <class tCall>
int32_t WithEntry(char const* pPath, tCall const& call)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    fs::path host;
    std::string rel;
    if (int32_t const nResult = ResolveEntry(s, pPath, host, &rel); nResult != NAND_RESULT_OK)
        return nResult;
    // The lock is still held here, so call must not enter a NAND function that takes it: it would
    // wait for itself.
    return call(s, host, rel);
}

} // namespace

// ---------------------------------------------------------------------------
// Banner

void NANDInitBanner(NANDBanner* pBanner, uint32_t nFlag, char16_t const* pTitle, char16_t const* pSubtitle)
{
    // The zeroes also serve as the terminators of the texts, which the loop below does not write.
    std::memset(pBanner, 0, sizeof *pBanner);
    pBanner->signature = NAND_BANNER_SIGNATURE;
    pBanner->flag = nFlag;
    char16_t const* texts[2] = {pTitle, pSubtitle};
    for (int i = 0; i < 2; ++i) {
        // Stops one short of the array, so a longer text is cut and its last character stays zero.
        // A null text leaves its line empty.
        for (uint32_t c = 0; texts[i] && c + 1 < NAND_BANNER_TITLE_MAX && texts[i][c]; ++c)
            pBanner->comment[i][c] = texts[i][c];
    }
}

// Each frame has two bits, frame 0 lowest. For frame 2 and speed 3 the shift is 4: bits 4 and 5
// are cleared, then set to 3. A frame out of range changes nothing.
void NANDSetIconSpeed(NANDBanner* pBanner, uint32_t nFrame, uint32_t nSpeed)
{
    if (nFrame >= NAND_BANNER_ICON_MAX)
        return;
    uint32_t const nShift = nFrame * 2;
    pBanner->iconSpeed = static_cast<uint16_t>((pBanner->iconSpeed & ~(3u << nShift)) | ((nSpeed & 3u) << nShift));
}

// Counts up to the first frame marked as the end; frames after it are ignored even if they have a
// speed.
uint32_t NANDGetIconCount(NANDBanner const* pBanner)
{
    uint32_t n = 0;
    while (n < NAND_BANNER_ICON_MAX && ((pBanner->iconSpeed >> (n * 2)) & 3u) != NAND_BANNER_SPEED_END)
        ++n;
    return n;
}

// Writes the big-endian form and returns its length, which depends on the icon count. pOut must
// have room for NANDBannerSize of that count.
uint32_t NANDStoreBanner(NANDBanner const* pBanner, uint8_t* pOut)
{
    uint32_t const nIcons = NANDGetIconCount(pBanner);
    std::memset(pOut, 0, NAND_BANNER_HEADER_SIZE);
    StoreU32(pOut, pBanner->signature);
    StoreU32(pOut + 4, pBanner->flag);
    StoreU16(pOut + 8, pBanner->iconSpeed);
    for (uint32_t i = 0; i < 2; ++i) {
        // The texts start at 32 and 96, 64 bytes apart, with two bytes a character. The last
        // character of each is thus at offset 62 within its text.
        for (uint32_t c = 0; c < NAND_BANNER_TITLE_MAX; ++c)
            StoreU16(pOut + 32 + i * 64 + c * 2, pBanner->comment[i][c]);
    }
    // The last character stays the terminator whatever the record held.
    StoreU16(pOut + 32 + 62, 0);
    StoreU16(pOut + 96 + 62, 0);
    std::memcpy(pOut + NAND_BANNER_HEADER_SIZE, pBanner->bannerTexture, NAND_BANNER_TEXTURE_SIZE);
    // The size of a banner with i icons is also the offset at which icon i begins, so the icons
    // follow the banner texture without gaps.
    for (uint32_t i = 0; i < nIcons; ++i)
        std::memcpy(pOut + NANDBannerSize(i), pBanner->iconTexture[i], NAND_BANNER_ICON_SIZE);
    return NANDBannerSize(nIcons);
}

// ---------------------------------------------------------------------------
// Storage calls

int32_t NANDInit()
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    std::error_code ec;
    // A root set earlier by NANDHostSetRoot wins over the environment, and a repeated NANDInit
    // keeps the root and only makes sure of the home directory.
    if (s.root.empty()) {
        char const* pEnv = std::getenv("ENGINE_NAND_ROOT");
        // An empty variable counts as unset; the fallback is relative to the process's working
        // directory.
        fs::path const folder = pEnv && *pEnv ? fs::path(pEnv) : fs::path("nand");
        fs::create_directories(folder, ec);
        if (!HostCanonicalFolder(folder.c_str(), s.root)) {
            OSHostReport("cannot make the save storage folder %s (%s): pass a folder that can be written with "
                         "--storage=DIR or ENGINE_NAND_ROOT",
                         folder.c_str(), ec ? ec.message().c_str() : "not a folder");
            return NAND_RESULT_FATAL_ERROR;
        }
        s.rootText = s.root.native();
    }
    fs::create_directories(HomeFolder(s), ec);
    std::error_code isEc;
    // Asks for the outcome instead of trusting the error code above, which serves only for the
    // message.
    if (fs::is_directory(HomeFolder(s), isEc))
        return NAND_RESULT_OK;
    OSHostReport("cannot make the title's home directory %s in the save storage folder (%s): make the folder "
                 "writable or pass another with --storage=DIR",
                 HomeFolder(s).c_str(), ec ? ec.message().c_str() : "not a folder");
    return NAND_RESULT_FATAL_ERROR;
}

int32_t NANDGetHomeDir(char* pPath)
{
    if (!pPath)
        return NAND_RESULT_INVALID;
    // The size includes the terminator, so pPath needs at least 30 bytes. No root is needed for
    // this call.
    std::memcpy(pPath, kHomeDir, sizeof kHomeDir);
    return NAND_RESULT_OK;
}

int32_t NANDCreate(char const* pPath, uint8_t nPermission, uint8_t /*nAttribute*/)
{
    return CreateEntry(pPath, nPermission, false);
}

int32_t NANDCreateDir(char const* pPath, uint8_t nPermission, uint8_t /*nAttribute*/)
{
    return CreateEntry(pPath, nPermission, true);
}

int32_t NANDDelete(char const* pPath)
{
    return WithEntry(pPath, [&](Storage& s, fs::path const& host, std::string const& rel) -> int32_t {
        if (rel.empty())
            return NAND_RESULT_INVALID;
        if (IsOpenAt(s, host))
            return NAND_RESULT_OPENFD;
        std::error_code ec;
        // Takes a folder with everything in it; a link inside is removed itself, not what it
        // points to.
        fs::remove_all(host, ec);
        return ec ? FromErrno(ec.value()) : NAND_RESULT_OK;
    });
}

int32_t NANDRename(char const* pOld, char const* pNew)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    fs::path from, to;
    std::string fromRel, toRel;
    if (int32_t const nResult = ResolveEntry(s, pOld, from, &fromRel); nResult != NAND_RESULT_OK)
        return nResult;
    if (int32_t const nResult = ResolveNew(s, pNew, to, toRel); nResult != NAND_RESULT_OK)
        return nResult;
    // The second test refuses a folder moved into itself, such as /a to /a/b, and also a rename to
    // the same name.
    if (fromRel.empty() || HostIsInside(from, to))
        return NAND_RESULT_INVALID;
    std::error_code ec;
    fs::file_status const fromStatus = fs::symlink_status(from, ec);
    fs::file_status const toStatus = fs::symlink_status(to, ec);
    // An existing target may only be a plain file, and only a file may replace it.
    if (fs::exists(toStatus) && (!fs::is_regular_file(toStatus) || fs::is_directory(fromStatus)))
        return NAND_RESULT_EXISTS;
    if (DepthOf(toRel) > NAND_MAX_DEPTH)
        return NAND_RESULT_MAXDEPTH;
    if (IsOpenAt(s, from) || IsOpenAt(s, to))
        return NAND_RESULT_OPENFD;
    // Into the home directory from outside it: what it takes counts there.
    if (!IsBelowHome(s, from) && IsBelowHome(s, to)) {
        Usage moved;
        // The moved entry itself; AddUsage adds only what lies below it.
        moved.nEntries = 1;
        if (fs::is_directory(fromStatus))
            AddUsage(from, moved);
        else
            moved.nBlocks = BlocksOf(fs::file_size(from, ec));
        uint32_t const nAnswer = CheckBudgets(s, moved.nBlocks, moved.nEntries, true);
        // The SYS bits are not looked at: a move leaves the storage's total as it is, and
        // CheckBudgets has counted the moved entry once already in its walk.
        if (nAnswer & NAND_CHECK_HOME_NOFILES)
            return NAND_RESULT_MAXFILES;
        if (nAnswer & NAND_CHECK_HOME_NOSPACE)
            return NAND_RESULT_MAXBLOCKS;
    }
    fs::rename(from, to, ec);
    return ec ? FromErrno(ec.value()) : NAND_RESULT_OK;
}

int32_t NANDGetStatus(char const* pPath, NANDStatus* pStatus)
{
    return WithEntry(pPath, [&](Storage&, fs::path const& host, std::string const&) -> int32_t {
        struct stat st;
        if (lstat(host.c_str(), &st) != 0)
            return FromErrno(errno);
        // A null pStatus is allowed and makes the call a test of whether the entry exists.
        if (pStatus) {
            pStatus->ownerId = kOwnerId;
            pStatus->groupId = kGroupId;
            pStatus->attribute = 0;
            pStatus->permission = StoragePermission(st.st_mode);
        }
        return NAND_RESULT_OK;
    });
}

int32_t NANDGetType(char const* pPath, uint8_t* pType)
{
    return WithEntry(pPath, [&](Storage&, fs::path const& host, std::string const&) -> int32_t {
        if (!pType)
            return NAND_RESULT_INVALID;
        std::error_code ec;
        fs::file_status const st = fs::symlink_status(host, ec);
        *pType = fs::is_directory(st) ? NAND_TYPE_DIR : fs::is_regular_file(st) ? NAND_TYPE_FILE : NAND_TYPE_NONE;
        return NAND_RESULT_OK;
    });
}

int32_t NANDReadDir(char const* pPath, char* pNameList, uint32_t* pCount)
{
    return WithEntry(pPath, [&](Storage&, fs::path const& host, std::string const&) -> int32_t {
        std::error_code ec;
        if (!pCount || !fs::is_directory(fs::symlink_status(host, ec)))
            return NAND_RESULT_INVALID;
        std::vector<std::string> names;
        for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code entryEc;
            if (IsStorageEntry(*it, entryEc))
                names.push_back(it->path().filename().native());
        }
        if (ec)
            return FromErrno(ec.value());
        // The host gives its entries in no fixed order; sorting makes the list the same at each
        // call.
        std::sort(names.begin(), names.end());
        // Without a list the call only reports how many names there are, so that the caller can
        // size its buffer.
        if (!pNameList) {
            *pCount = static_cast<uint32_t>(names.size());
            return NAND_RESULT_OK;
        }
        // On entry *pCount is the number of names the caller has room for, on return the number
        // written. The names are packed with their terminators: "ab" and "c" take 5 bytes.
        uint32_t const nListed = std::min<uint32_t>(*pCount, static_cast<uint32_t>(names.size()));
        char* pOut = pNameList;
        for (uint32_t i = 0; i < nListed; ++i) {
            std::memcpy(pOut, names[i].c_str(), names[i].size() + 1);
            pOut += names[i].size() + 1;
        }
        *pCount = nListed;
        return NAND_RESULT_OK;
    });
}

int32_t NANDOpen(char const* pPath, NANDFileInfo* pInfo, uint8_t nMode)
{
    return WithEntry(pPath, [&](Storage& s, fs::path const& host, std::string const&) -> int32_t {
        if (!pInfo || nMode < NAND_ACCESS_READ || nMode > NAND_ACCESS_RW)
            return NAND_RESULT_INVALID;
        struct stat st;
        if (lstat(host.c_str(), &st) != 0)
            return FromErrno(errno);
        if (!S_ISREG(st.st_mode))
            return NAND_RESULT_INVALID;
        // The storage's own permissions, also where the host would let the
        // process through.
        if (((nMode & NAND_ACCESS_READ) && !(st.st_mode & S_IRUSR)) ||
            ((nMode & NAND_ACCESS_WRITE) && !(st.st_mode & S_IWUSR)))
            return NAND_RESULT_ACCESS;
        // Takes the lowest free slot, whose index becomes the handle.
        int32_t nSlot = 0;
        while (nSlot < static_cast<int32_t>(NAND_MAX_OPEN) && s.files[nSlot].fd >= 0)
            ++nSlot;
        if (nSlot == static_cast<int32_t>(NAND_MAX_OPEN))
            return NAND_RESULT_MAXFD;
        int const nFlags = nMode == NAND_ACCESS_RW ? O_RDWR : nMode == NAND_ACCESS_WRITE ? O_WRONLY : O_RDONLY;
        int const fd = open(host.c_str(), nFlags | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return FromErrno(errno);
        OpenFile& f = s.files[nSlot];
        f.fd = fd;
        f.host = host;
        f.nMode = nMode;
        f.bInHome = IsBelowHome(s, host);
        f.nPos = 0;
        pInfo->handle = nSlot;
        return NAND_RESULT_OK;
    });
}

int32_t NANDClose(NANDFileInfo* pInfo)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    OpenFile* pFile = FileOf(s, pInfo);
    if (!pFile)
        return NAND_RESULT_INVALID;
    // What was written reaches the storage before the file is closed, so a
    // file renamed into place after its close is whole there.
    int const nSynced = (pFile->nMode & NAND_ACCESS_WRITE) ? fsync(pFile->fd) : 0;
    // The slot is freed and the handle reset even when the sync or close failed, so the call must
    // not be repeated for the same file.
    int const nClosed = close(pFile->fd);
    *pFile = OpenFile();
    pInfo->handle = -1;
    return nClosed == 0 && nSynced == 0 ? NAND_RESULT_OK : NAND_RESULT_ECC_CRIT;
}

int32_t NANDRead(NANDFileInfo* pInfo, void* pBuffer, uint32_t nLength)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    OpenFile* pFile = FileOf(s, pInfo);
    if (!pFile || !(pFile->nMode & NAND_ACCESS_READ) || !IsTransfer(*pFile, pBuffer, nLength))
        return NAND_RESULT_INVALID;
    uint8_t* pOut = static_cast<uint8_t*>(pBuffer);
    uint32_t nDone = 0;
    while (nDone < nLength) {
        // pread may deliver less than asked, hence the loop. The position moves only after it, so
        // a failed read leaves it where it was.
        ssize_t const n = pread(pFile->fd, pOut + nDone, nLength - nDone, static_cast<off_t>(pFile->nPos) + nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return NAND_RESULT_ECC_CRIT;
        // End of file: the call returns the shorter count, or 0 when it started at the end.
        if (n == 0)
            break;
        nDone += static_cast<uint32_t>(n);
    }
    pFile->nPos += nDone;
    return static_cast<int32_t>(nDone);
}

int32_t NANDWrite(NANDFileInfo* pInfo, void const* pBuffer, uint32_t nLength)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    OpenFile* pFile = FileOf(s, pInfo);
    if (!pFile || !(pFile->nMode & NAND_ACCESS_WRITE) || !IsTransfer(*pFile, pBuffer, nLength))
        return NAND_RESULT_INVALID;
    // Only writes with a valid handle and buffer count. With 2 planned, the first goes through and
    // the second fails before it puts down a byte.
    if (s.nFailCountdown > 0 && --s.nFailCountdown == 0)
        return s.nFailResult;
    struct stat st;
    if (fstat(pFile->fd, &st) != 0)
        return NAND_RESULT_ECC_CRIT;
    uint64_t const nOldSize = static_cast<uint64_t>(st.st_size);
    uint64_t const nNewSize = std::max<uint64_t>(nOldSize, uint64_t{pFile->nPos} + nLength);
    // Only growth into new blocks counts. Overwriting, or filling up the last block, gives 0 and
    // spares the walk over the tree; 32 bytes added to a file of exactly one block give 1.
    uint64_t const nMoreBlocks = BlocksOf(nNewSize) - BlocksOf(nOldSize);
    if (nMoreBlocks > 0 &&
        (CheckBudgets(s, nMoreBlocks, 0, pFile->bInHome) & (NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE)))
        return NAND_RESULT_MAXBLOCKS;
    uint8_t const* pIn = static_cast<uint8_t const*>(pBuffer);
    // A cut inside this write: the bytes before it land, then the storage
    // is gone.
    bool const bCutHere = s.bCutArmed && nLength > s.nCutLeft;
    if (bCutHere)
        nLength = static_cast<uint32_t>(s.nCutLeft);
    else if (s.bCutArmed)
        s.nCutLeft -= nLength;
    uint32_t nDone = 0;
    while (nDone < nLength) {
        ssize_t const n = pwrite(pFile->fd, pIn + nDone, nLength - nDone, static_cast<off_t>(pFile->nPos) + nDone);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written is taken as an error, since the loop would otherwise not end. Bytes
        // already put down stay, but the position does not move.
        if (n <= 0)
            return n < 0 ? FromErrno(errno) : NAND_RESULT_ECC_CRIT;
        nDone += static_cast<uint32_t>(n);
    }
    pFile->nPos += nDone;
    if (bCutHere) {
        s.bCutArmed = false;
        s.bCut = true;
        return NAND_RESULT_FATAL_ERROR;
    }
    return static_cast<int32_t>(nDone);
}

// Tests whether so many blocks and entries would fit in the home directory; an answer of 0 means
// yes. Nothing is reserved.
int32_t NANDCheck(uint32_t nBlocks, uint32_t nEntries, uint32_t* pAnswer)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    if (s.root.empty() || s.bCut)
        return NAND_RESULT_FATAL_ERROR;
    if (!pAnswer)
        return NAND_RESULT_INVALID;
    *pAnswer = CheckBudgets(s, nBlocks, nEntries, true);
    return NAND_RESULT_OK;
}

// Gives what is left in bytes, capped at 32 bits, and in entries. The home directory can grow only
// as far as the tighter of its own and the storage's limit, hence the minimum of both.
int32_t NANDFreeBlocks(uint32_t* pBytes, uint32_t* pEntries)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    if (s.root.empty() || s.bCut)
        return NAND_RESULT_FATAL_ERROR;
    if (!pBytes || !pEntries)
        return NAND_RESULT_INVALID;
    Usage storage, home;
    AddUsage(s.root, storage);
    AddUsage(HomeFolder(s), home);
    // Usage can be above a limit, for instance after NANDHostSetLimits lowered it; then 0 is left
    // instead of a wrapped difference.
    auto const left = [](uint64_t nLimit, uint64_t nUsed) { return nUsed < nLimit ? nLimit - nUsed : 0; };
    uint64_t const nBlocks =
        std::min(left(s.limits.nHomeBlocks, home.nBlocks), left(s.limits.nStorageBlocks, storage.nBlocks));
    uint64_t const nEntries =
        std::min(left(s.limits.nHomeEntries, home.nEntries), left(s.limits.nStorageEntries, storage.nEntries));
    *pBytes = static_cast<uint32_t>(std::min<uint64_t>(nBlocks * NAND_BLOCK_SIZE, 0xFFFFFFFFu));
    *pEntries = static_cast<uint32_t>(nEntries);
    return NAND_RESULT_OK;
}

// ---------------------------------------------------------------------------
// Host set-up and test face

bool NANDHostSetRoot(char const* pHostFolder)
{
    fs::path root;
    // Checked before anything changes, so a bad folder leaves the present root and its open files
    // as they are.
    if (!pHostFolder || !HostCanonicalFolder(pHostFolder, root))
        return false;
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    CloseAll(s);
    s.root = root;
    s.rootText = root.native();
    // Limits, planned failure and cut go back to their defaults, so they have to be set after this
    // call. This is the only place that clears bCut.
    s.limits = NANDHostLimits();
    s.nFailCountdown = 0;
    s.bCutArmed = false;
    s.bCut = false;
    return true;
}

void NANDHostSetLimits(NANDHostLimits const& limits)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    s.limits = limits;
}

// Counts from 1, the next valid write; 0 cancels the plan.
void NANDHostFailWrite(uint32_t nth, int32_t nResult)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    s.nFailCountdown = nth;
    s.nFailResult = nResult;
}

// The cut happens inside a later write, not here. With 0 bytes the next write that is not empty
// puts nothing down and ends the storage.
void NANDHostCutAfter(uint64_t nBytes)
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    s.bCutArmed = true;
    s.nCutLeft = nBytes;
}

// The pointer leads into the storage's own text and holds only until the root is set again. Before
// the root is set the text is empty.
char const* NANDHostGetRoot()
{
    Storage& s = GetStorage();
    std::lock_guard lock(s.mutex);
    return s.rootText.c_str();
}
